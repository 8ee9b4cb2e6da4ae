/*
 * Shows and closes the popup that tells the player what was paid, and pays cash for a watched
 * video. The popup and the dimming overlay swap: opening the one hides the other, and closing it
 * brings the dimming back. The popup methods only display text; cash is added solely on the video
 * path, through cashBundlesManager.
 */
#include "frontend/CashPanelController.h"

#include "frontend/ManagerCalls.h"
#include "frontend/cashBundlesManager.h"
#include "platform/core/debug.h"
#include "platform/core/transform.h"

namespace frontend {
namespace {

// Paid on both video paths; the popup's "100 CASH !" is a separate literal and does not follow
// this value.
constexpr std::int32_t kVideoReward = 100;

}  // namespace

void CashPanelController::ShowConfirmation() {
    if (blackOut) blackOut->SetActive(false);
    if (panelConfirmation) panelConfirmation->SetActive(true);
    else
        platform::Debug::LogError("CashPanelController on '" + gameObject()->name +
                                  "': panelConfirmation is not set; confirmation not shown");
}

void CashPanelController::popup_dg(const std::string& msg) {
    ShowConfirmation();
    if (confirmCash) confirmCash->text = msg;
}

void CashPanelController::giveReward_VIDEOS(std::int32_t v) {
    ShowConfirmation();
    if (!confirmCash) return;
    if (v == 1) {
        confirmCash->text = "1000 CASH !";
    } else if (v == 0) {
        confirmCash->text = "100 CASH !";
    } else if (v == 2) {
        // Offer 2 has no text of its own: it says what it paid.
        std::int32_t reward = 0;
        // The text is set only when the manager exists and knows an amount for this offer.
        if (cashBundlesManager::instance && cashBundlesManager::instance->RewardFor(v, reward))
            confirmCash->text = std::to_string(reward) + " CASH !";
    }
}

void CashPanelController::watchVideo() {
    calls::LogEvent(analytics::QXAnalyticsEvent::WatchVideoEarnCoins);
    calls::ShowRewardedVideo(ads::PlaceholderName::RewardedLocation1,
                             [self = platform::Ref<CashPanelController>(this)](const std::string& adState,
                                                                               const std::string&) {
                                 // Other ad states pay nothing, so a video that was not completed
                                 // ends here.
                                 if (adState != calls::kRewardComplete) return;
                                 // Earned is earned, even if the panel went meanwhile.
                                 if (self) self->giveReward_ofVideo();
                                 else cashBundlesManager::addCash(kVideoReward);
                             });
}

void CashPanelController::giveReward_ofVideo() { cashBundlesManager::addCash(kVideoReward); }

void CashPanelController::closeConfirmation() {
    if (panelConfirmation) panelConfirmation->SetActive(false);
    if (blackOut) blackOut->SetActive(true);
    cashBundlesManager* manager = cashBundlesManager::instance.Get();
    if (!manager || !manager->canvasGameobject) return;
    // The canvas's first child tells how the popup was opened: if that page is inactive, nothing
    // is left to return to and the whole overlay is hidden.
    platform::Transform* page = manager->canvasGameobject->transform()->GetChild(0);
    if (page && !page->gameObject()->activeSelf()) manager->hideCashBundle();
}

}  // namespace frontend
