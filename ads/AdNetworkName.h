#pragma once
// The networks a mediation list may name. The values are fixed; the member
// names are what the manager's log lines print ("ADMOB", "QXADS").
#include <cstdint>

namespace ads {

enum class AdNetworkName : std::int32_t {
    NONE = -1,
    ADMOB = 0,       ///< "Admob": Google AdMob
    UNITY = 1,       ///< "Unity": Unity Ads
    QXADS = 2,       ///< "QXAds": the maker's cross-promotion interstitial
    APPLOVIN = 3,    ///< "Applovin": accepted in a document; nothing serves it
    FACEBOOK = 4,    ///< "Facebook": Audience Network
    IRONSOURCE = 5,  ///< "IronSource": ironSource
};

/// The member's name; "NONE" for any value outside the enumeration.
constexpr const char* EnumName(AdNetworkName network) {
    switch (network) {
        case AdNetworkName::ADMOB: return "ADMOB";
        case AdNetworkName::UNITY: return "UNITY";
        case AdNetworkName::QXADS: return "QXADS";
        case AdNetworkName::APPLOVIN: return "APPLOVIN";
        case AdNetworkName::FACEBOOK: return "FACEBOOK";
        case AdNetworkName::IRONSOURCE: return "IRONSOURCE";
        default: return "NONE";
    }
}

}  // namespace ads
