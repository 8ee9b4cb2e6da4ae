#include "frontend/rewardsByVideos.h"

#include <algorithm>
#include <limits>

#include "frontend/CashPanelController.h"
#include "frontend/ManagerCalls.h"
#include "frontend/cashBundlesManager.h"
#include "platform/core/debug.h"
#include "platform/prefs/player_prefs.h"

namespace frontend {
namespace {

using platform::PlayerPrefs;

constexpr const char* kFirstTime = "first_time_198452";
constexpr const char* kClaimed = "claimer1";
constexpr const char* kVideoEvent = "watch_video_for_cash_bundle";
// Presence markers are written with 10.
constexpr std::int32_t kMarker = 10;
constexpr std::int32_t kOffer1Videos = 3;
constexpr std::int32_t kOffer2Videos = 6;

std::string WatchText(std::int32_t videos) { return "WATCH " + std::to_string(videos) + " VIDEOS"; }

// The cash offer `i` pays, from the cash panel's manager; false (logged when
// the manager is missing) when there is none to pay.
bool OfferReward(const std::string& owner, std::int32_t i, std::int32_t& reward) {
    cashBundlesManager* manager = cashBundlesManager::instance.Get();
    if (!manager) {
        platform::Debug::LogError("rewardsByVideos on '" + owner + "': no cash panel manager; offer " + std::to_string(i) +
                                  " not granted");
        return false;
    }
    return manager->RewardFor(i, reward);
}

}  // namespace

void rewardsByVideos::OnEnable() { refreshOffers(); }

// A label that is absent or unset is skipped, so a panel set up with only two labels still
// refreshes.
void rewardsByVideos::SetText(size_t index, const std::string& text) {
    if (index < texts_.size() && texts_[index]) texts_[index]->text = text;
}

void rewardsByVideos::oneTimeOnly() {
    // The marker decides, not the counter, so reopening the panel never puts a partly watched
    // offer 1 back to 3.
    if (PlayerPrefs::HasKey(kFirstTime)) return;
    PlayerPrefs::SetInt(kFirstTime, kMarker);
    PlayerPrefs::SetInt(CounterKey(1), kOffer1Videos);
}

void rewardsByVideos::refreshOffers() {
    // Has to come before the reads: on a fresh store offer 1's counter would otherwise read 0 and
    // the label would say "WATCH 0 VIDEOS".
    oneTimeOnly();
    const std::int32_t offer1 = PlayerPrefs::GetInt(CounterKey(1), 0);
    arrayIntVids = {1, offer1, 0};
    const bool claimed = PlayerPrefs::HasKey(kClaimed);
    SetText(0, claimed ? "CLAIMED" : "CLAIM");
    // Interactable again only after the store was wiped (the menu's
    // development switch), as the claim then is open again.
    if (!buttons.empty() && buttons[0])
        if (auto* claim = buttons[0]->GetComponent<platform::Button>()) claim->interactable = !claimed;
    SetText(1, WatchText(offer1));
    // Offer 2 pays when its counter reaches 0 after a video: at least one
    // more video is always needed.
    const std::int32_t offer2 = std::max<std::int32_t>(1, PlayerPrefs::GetInt(CounterKey(2), 0));
    // An absent counter reads 0, is raised to 1 and shows "WATCH 1 VIDEO"; once that video has
    // paid, the stored 6 shows "WATCH 6 VIDEOS".
    SetText(2, offer2 == 1 ? "WATCH 1 VIDEO" : WatchText(offer2));
}

void rewardsByVideos::functionVideo(std::int32_t i) {
    // Checked before any video: a player must not watch one for nothing.
    std::int32_t reward = 0;
    if (!OfferReward(gameObject()->name, i, reward)) return;
    if (i == 0) {
        if (!PlayerPrefs::HasKey(kClaimed)) resumeFromVideo(0);
        return;
    }
    watchVideoTime(i);
}

void rewardsByVideos::watchVideoTime(std::int32_t i) {
    calls::LogEvent(std::string(kVideoEvent));
    // The callback holds a Ref instead of a bare this, because the panel may be destroyed before
    // the ad reports back; the result is then dropped.
    calls::ShowRewardedVideo(ads::PlaceholderName::RewardedLocation1,
                             [self = platform::Ref<rewardsByVideos>(this), i](const std::string& adState,
                                                                              const std::string&) {
                                 if (self) self->OnRewardedVideo(i, adState);
                             });
}

void rewardsByVideos::OnRewardedVideo(std::int32_t i, const std::string& adState) {
    if (adState == calls::kRewardComplete) resumeFromVideo(i);
}

void rewardsByVideos::resumeFromVideo(std::int32_t i) {
    std::int32_t reward = 0;
    if (!OfferReward(gameObject()->name, i, reward)) return;

    // The counter, the offer's reset and its cash are one change: another
    // instance's video in between is counted, and a failed write pays nothing
    // without also keeping the counter.
    bool granted = false;
    PlayerPrefs::Update([&] {
        const std::int64_t left = std::int64_t{PlayerPrefs::GetInt(CounterKey(i), 0)} - 1;
        const std::int32_t remaining =
            static_cast<std::int32_t>(std::max<std::int64_t>(left, std::numeric_limits<std::int32_t>::min()));
        PlayerPrefs::SetInt(CounterKey(i), remaining);
        if (i == 0) {
            PlayerPrefs::SetInt(kClaimed, kMarker);
            granted = true;
        } else if (i == 1 && remaining <= 0) {
            PlayerPrefs::SetInt(CounterKey(1), kOffer1Videos);
            granted = true;
        } else if (i == 2 && remaining <= 0) {
            PlayerPrefs::SetInt(CounterKey(2), kOffer2Videos);
            granted = true;
        }
        if (granted) cashBundlesManager::addCash(reward);
    });
    if (granted) {
        if (auto* panel = GetComponent<CashPanelController>()) panel->giveReward_VIDEOS(i);
        else
            platform::Debug::LogError("rewardsByVideos on '" + gameObject()->name +
                                      "': no CashPanelController beside it; confirmation not shown");
    }
    refreshOffers();
}

}  // namespace frontend
