#pragma once
// A cash display: a label showing the wallet balance ("CTOTALCASH"),
// usually beside a plus button that opens the cash panel. Displays register
// in one process-wide list; after every grant of the cash panel manager all
// registered displays refresh at once, so a grant made on one screen shows
// on every display in view.
//
// Label texts: a plain refresh writes the balance and one space ("1200 ");
// the animated one writes the new balance at once, then, 2.7 s of game time
// later, counts up from the previous amount in 20 steps of 0.025 s
// ("900$", "905$" ... "995$", "1000$").
//
// A registered display also follows the balance that other code writes
// straight to the store (level rewards, purchases, the menus' video
// rewards): when it finds the stored balance differs from the one it last
// showed, it refreshes itself, counting up for a rise.
//
// A display leaves the list when it is destroyed (with its scene), so a
// refresh never reaches a destroyed display. A display whose object is
// inactive gets the new balance without the count-up.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/ui.h"

namespace frontend {

class cashPlusButton : public platform::Behaviour {
public:
    /// Registered displays, process-wide, oldest first.
    static inline std::vector<platform::Ref<cashPlusButton>> instances;

    /// When set, the display does not register itself: grants leave it as it is.
    bool dontAddInRefreshList = false;
    /// The balance label.
    platform::Ref<platform::Text> cashText;
    /// Confirmation text after this display's rewarded video; "100 cash!"
    /// once a grant found it empty.
    std::string message_to_show;
    /// A popup this display can close.
    platform::Ref<platform::GameObject> popup_confirmation;

    /// refreshCash(`val`) on every registered display that still exists
    /// and has a label.
    static void refreshSt(std::int32_t val);
    /// Drops destroyed entries; appends `obj` when absent (log line "added!").
    static void addInList(cashPlusButton* obj);

    /// 1: animated refresh; any other value: plain refresh.
    void refreshCash(std::int32_t val);
    /// The count-up from `prevCash` to `newCash`.
    platform::Routine incWithAnim(std::int32_t prevCash, std::int32_t newCash);
    /// The plus button: opens the cash panel.
    void zCashBundles();
    /// A rewarded video at RewardedLocation1 for 100 cash.
    void zWatchVideo();
    /// The grant of zWatchVideo: 100 cash and its confirmation message.
    void giveReward();
    /// Hides popup_confirmation, if set.
    void panelOff();

    /// Registers (unless dontAddInRefreshList), then a plain refresh of
    /// every registered display.
    void Awake() override;
    /// Follows the stored balance (registered displays only).
    void Update() override;
    /// Leaves the list.
    void OnDestroy() override;
    /// Clears the list and logs "quit".
    void OnApplicationQuit() override;

private:
    void SetLabel(const std::string& text);
    void OnRewardedVideo(const std::string& adState);
    bool Registered() const;

    /// The balance this display last refreshed to; empty before the first.
    std::optional<std::int32_t> shown_;
    /// The store's revision when the balance was last compared.
    std::uint64_t seenRevision_ = 0;
};

}  // namespace frontend
