#pragma once
// A level's route and speed settings. When it becomes active it announces
// whether the level uses traffic signals and whether traffic ends the game;
// the announcements are static, so listeners outlive the level objects and
// must unsubscribe themselves.
#include <string>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"

namespace gameplay {

class LevelDetail : public platform::Behaviour {
public:
    /// Listeners of the two announcements.
    using TrafficSignalEve = platform::Delegate<>;
    using TrafficGameover = platform::Delegate<>;

    std::string description;
    float time = 0;
    /// -1 for none.
    int locationGMIndex = -1;
    bool trafficSignals = true;
    bool gameoverWithTraffic = false;
    platform::Ref<platform::Transform> busStartPos;
    platform::Ref<platform::Transform> destination;
    float maxSpeed = 50;
    float happySpeedLimit = 45;
    bool haveLvlStartCutScene = false;
    float lvlStartCutSceneTime = 0;
    platform::Ref<platform::GameObject> lvlStartCutScene;
    bool haveLvlEndCutScene = false;
    float lvlEndCutSceneTime = 0;
    platform::Ref<platform::GameObject> lvlEndCutScene;

    /// A level with traffic signals has started.
    static inline platform::Event<> onTrafficSignalEve;
    /// A level where traffic ends the game has started.
    static inline platform::Event<> onTrafficGameover;

    void OnEnable() override;
};

}  // namespace gameplay
