#pragma once
// The main menu panel: Play (which opens the level list), help, and a free
// cash grant.
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"

namespace frontend {

class SharedContent;

class MainMenuController : public platform::Behaviour {
public:
    platform::Ref<SharedContent> sharedContent;
    /// The help panel.
    platform::Ref<platform::GameObject> tuttorialPanel;
    /// Cash added by wathcVideo; truncated to whole cash.
    float watchVideoReward = 100;
    /// Development switch: delete every stored key when the menu starts.
    bool clearPlayerPrefs = false;

    /// Music, cross-promotion icons, and straight on to the level list when
    /// the player left a level through its next-level button.
    void Start() override;

    /// The Play button: opens the level list.
    void openVehicalSelection();
    void openTuttorialPanel();
    void closeTuttorialPanel();
    /// Adds watchVideoReward to the wallet; shows no video.
    void wathcVideo();
};

}  // namespace frontend
