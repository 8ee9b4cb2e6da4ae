#pragma once
// The cash panel's own controls: its confirmation popup (what a grant
// paid) and its rewarded-video button for 100 cash. Sits on the cash panel
// overlay beside the rewards panel (rewardsByVideos).
#include <cstdint>
#include <string>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

namespace frontend {

class CashPanelController : public platform::Behaviour {
public:
    /// The confirmation popup.
    platform::Ref<platform::GameObject> panelConfirmation;
    /// The panel's dimming overlay; hidden while a confirmation shows (the
    /// popup dims on its own).
    platform::Ref<platform::GameObject> blackOut;
    /// The confirmation's text.
    platform::Ref<platform::Text> confirmCash;

    /// The confirmation of rewards-panel offer `v`: "100 CASH !" for 0,
    /// "1000 CASH !" for 1, the configured amount for 2 ("2000 CASH !").
    void giveReward_VIDEOS(std::int32_t v);
    /// The confirmation with `msg`.
    void popup_dg(const std::string& msg);
    /// A rewarded video at RewardedLocation1 for 100 cash; no confirmation.
    void watchVideo();
    /// The grant of watchVideo.
    void giveReward_ofVideo();
    /// The confirmation's OK: hides it and brings the dimming back; a
    /// confirmation that opened without the offers closes the overlay too.
    void closeConfirmation();

private:
    void ShowConfirmation();
};

}  // namespace frontend
