#pragma once
// The ads manager as far as the front end reaches it: the registered
// instance, interstitials and rewarded videos by placeholder. Mediation and
// the networks are not wired yet, so a request shows nothing and no reward is
// ever reported.
#include <functional>
#include <string>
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

    /// Reward callback: `adState` is "incentivized_result_complete" when the
    /// reward is earned. Callers bind it so that it is safe to call after
    /// their object is gone: it stays stored after it ran.
    using OnRewardedComplete = std::function<void(const std::string& adState, const std::string& adTag)>;
    /// Asks for a rewarded video at `placeholderName`; `rewardedcallback`
    /// replaces the stored one and runs if and when a network reports a reward.
    void ShowRewardedVideo(PlaceholderName placeholderName, OnRewardedComplete rewardedcallback);
    /// Reward callback of the latest ShowRewardedVideo; empty before the first.
    OnRewardedComplete tmpOnRewardedComplete;
    /// Rewarded placeholders asked for so far, oldest first.
    const std::vector<PlaceholderName>& rewardedRequests() const { return rewardedRequests_; }

private:
    static inline platform::Ref<QXAdsManager> _instance;
    std::vector<PlaceholderName> interstitialRequests_;
    std::vector<PlaceholderName> rewardedRequests_;
};

}  // namespace ads
