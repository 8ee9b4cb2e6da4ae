#pragma once
// The networks a mediation list may name. The values are fixed; the member
// names are what the manager's log lines print ("ADMOB", "QXADS").
#include <cstdint>

#include "ads/QXConstants.h"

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

/// The network's text in a mediation document ("Admob"); null for NONE and
/// any value outside the enumeration.
constexpr const char* DocumentText(AdNetworkName network) {
    switch (network) {
        case AdNetworkName::ADMOB: return QXConstants::KEY_Admob;
        case AdNetworkName::UNITY: return QXConstants::KEY_Unity;
        case AdNetworkName::QXADS: return QXConstants::KEY_QXAds;
        case AdNetworkName::APPLOVIN: return QXConstants::KEY_Applovin;
        case AdNetworkName::FACEBOOK: return QXConstants::KEY_Facebook;
        case AdNetworkName::IRONSOURCE: return QXConstants::KEY_IronSource;
        default: return nullptr;
    }
}

}  // namespace ads
