#pragma once
// The values of one leg of a level (`Level::CarsData`) apart from its scene
// objects. The level file reader fills the same struct, so that building a
// leg copies them in one assignment.
#include <string>
#include <vector>

namespace gameplay {

struct LegSettings {
    /// Designer's label; not used by code.
    std::string Name;
    /// Show `Objectives` one line at a time as a dialogue. Line 0 is also
    /// the pause panel's text.
    bool useObjBefore = false;
    std::vector<std::string> Objectives;
    /// The leg has a cutscene shown for `CutsCenetime` seconds, at level
    /// start or, with `playCutscenelast`, when the leg starts after the
    /// previous one is parked.
    bool useCutscene = false;
    float CutsCenetime = 0;
    bool playCutscenelast = false;
    /// Move the leg's extra objects onto the children of its start point at
    /// level start.
    bool useMoveExtrathings = false;
};

}  // namespace gameplay
