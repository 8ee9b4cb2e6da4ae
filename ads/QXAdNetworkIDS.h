#pragma once
// The account and unit identifiers of every network, as the mediation
// document's "AdIDs" gives them. An identifier the document leaves out is
// absent (nullopt), which is not the empty text.
#include <optional>
#include <string>

namespace ads {

struct QXAdNetworkIDS {
    std::optional<std::string> _admobAppID;           ///< "AdmobAppID"
    std::optional<std::string> _admobBannerID;        ///< "AdmobBannerID"
    std::optional<std::string> _admobInterstitialID;  ///< "AdmobInterstitialID"
    std::optional<std::string> _admobRewardedID;      ///< "AdmobRewardedID"
    std::optional<std::string> _unityAppID;           ///< "UnityAppID"
    std::optional<std::string> _fbBannerID;           ///< "FBBannerID"
    std::optional<std::string> _fbInterID;            ///< "FBInterID"
    std::optional<std::string> _fbRewardedID;         ///< "FBRewardedID"
    std::optional<std::string> _ISAPPID;              ///< "ISAPPID"

    bool operator==(const QXAdNetworkIDS&) const = default;
};

/// True when `id` is absent or the empty text: the identifier is missing.
inline bool IsMissing(const std::optional<std::string>& id) { return !id || id->empty(); }

}  // namespace ads
