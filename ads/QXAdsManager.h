#pragma once
// The ads manager as far as the front end reaches it: the registered
// instance and interstitials by placeholder. Mediation and the networks are
// not wired yet, so a request shows nothing.
#include <vector>

#include "ads/PlaceholderName.h"
#include "platform/core/component.h"
#include "platform/core/object.h"

namespace ads {

class QXAdsManager : public platform::Behaviour {
public:
    /// The manager in use: when none is stored, the first live one in the
    /// loaded scenes is stored and kept across loads. Null when there is none.
    static QXAdsManager* Instance();

    /// Asks for an interstitial at `placeholderName`; nothing is reported back.
    void ShowInterstitial(PlaceholderName placeholderName);
    /// Placeholders asked for so far, oldest first.
    const std::vector<PlaceholderName>& interstitialRequests() const { return interstitialRequests_; }

private:
    static inline platform::Ref<QXAdsManager> _instance;
    std::vector<PlaceholderName> interstitialRequests_;
};

}  // namespace ads
