#pragma once
// The values a designer sets on a `Level`: which controls a tutorial shows,
// which tasks the level asks for and how many of each, and the colour of a
// finished task row. One set of fields: `Level` carries them, and the level
// file reader fills the same struct, so that building a level copies them
// in one assignment.
#include "platform/core/color.h"

namespace gameplay {

struct LevelSettings {
    // Tutorial: only the controls named by the five flags are shown, the
    // `Tutorial` object is shown and the extra objects stay where they are.
    bool UseTutorial = false;
    bool VehicleDriveActive = false;
    bool jump = false;
    /// Also selects the third combined completion rule.
    bool CatchPublic = false;
    /// When false, a counted vehicle hit turns the guidance arrow on.
    bool Carhit = false;
    bool punchpublic = false;

    // The tasks the level asks for (cleared as the rules complete them) and
    // their target counts.
    bool usehitBike = false;
    bool usehitCar = false;
    bool usehitBus = false;
    bool usepublicPunch = false;
    bool usepublicCatch = false;
    bool useSnatchCar = false;
    int carhits = 0;
    int bikehits = 0;
    int bushits = 0;
    int publicpunch = 0;
    int publicCatch = 0;
    int Snatching = 0;

    /// Colour of a HUD task row whose target is reached.
    platform::Color _ColorHitCompletion{0.25f, 0.85f, 0.3f, 1};
};

}  // namespace gameplay
