#pragma once
// A record of gameplay widgets kept by the main menu's shared content; no
// operation reads or writes it.
#include "platform/core/game_object.h"
#include "platform/core/object.h"

namespace gameplay {

struct GameplayUI {
    platform::Ref<platform::GameObject> gameplayPanel;
    platform::Ref<platform::GameObject> pausePanel;
    platform::Ref<platform::GameObject> totalCoinsText;
    platform::Ref<platform::GameObject> trackCompletePanel;
    platform::Ref<platform::GameObject> trackCompleteRewardText;
    platform::Ref<platform::GameObject> lvlCmpBestText;
    platform::Ref<platform::GameObject> lvlCmpCurrentText;
    platform::Ref<platform::GameObject> trackFailPanel;
    platform::Ref<platform::GameObject> lvlFailBestText;
    platform::Ref<platform::GameObject> watchVideoPanel;
};

}  // namespace gameplay
