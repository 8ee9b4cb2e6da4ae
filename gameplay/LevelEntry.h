#pragma once
// The values of a level's entry in the level list (`LevelManager::levels`)
// apart from its scene objects. The level file reader fills the same struct,
// so that building the list copies them in one assignment.
#include <string>

namespace gameplay {

struct LevelEntry {
    /// Designer's label; not used by code.
    std::string Name;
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
    float CutsceneTime = 0;
    bool PlayOnLast = false;
};

}  // namespace gameplay
