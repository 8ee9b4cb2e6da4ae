#pragma once
// The list of levels of the gameplay scene; activates the one to play.
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"

namespace gameplay {

class LevelManager : public platform::Behaviour {
public:
    /// One level as the scene describes it.
    struct levels {
        /// Designer's label; not used by code.
        std::string Name;
        /// Root object of the level; activated at scene start.
        platform::Ref<platform::GameObject> level;
        /// The level has a countdown of `time` seconds.
        bool useTime = false;
        float time = 0;
        /// Show `Objective` in the objective panel when the level starts.
        bool useObjective = false;
        std::string Objective;
        /// The level has a closing cutscene, shown at level complete when
        /// `PlayOnLast` is set; the complete routine then waits `CutsceneTime`
        /// seconds instead of its usual wait.
        bool HaveCutscene = false;
        platform::Ref<platform::GameObject> Cutscene;
        float CutsceneTime = 0;
        bool PlayOnLast = false;
    };

    /// Indexed by level number.
    std::vector<levels> LevelData;

    /// LevelData[SessionManager::CurrentLevel], or nullptr (with one error
    /// line per manager) when CurrentLevel is outside LevelData.
    levels* getInfo();

    void Awake() override;

private:
    bool reportedBadIndex_ = false;
};

}  // namespace gameplay
