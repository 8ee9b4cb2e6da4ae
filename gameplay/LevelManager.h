#pragma once
// The list of levels of the gameplay scene; activates the one to play.
#include <vector>

#include "gameplay/LevelEntry.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"

namespace gameplay {

class LevelManager : public platform::Behaviour {
public:
    /// One level as the scene describes it.
    struct levels : LevelEntry {
        /// Root object of the level; activated at scene start.
        platform::Ref<platform::GameObject> level;
        /// The closing cutscene (see HaveCutscene).
        platform::Ref<platform::GameObject> Cutscene;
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
