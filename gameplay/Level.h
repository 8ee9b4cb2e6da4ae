#pragma once
// One level of the gameplay scene, on its root object: its legs, tasks,
// tutorial cues and enemies. Creating it (activating the root) resets the
// session and places the first leg; its first frame fills the HUD task rows;
// every frame it refreshes the rows, runs the leg's dialogue and applies the
// completion rules.
//
// Scene references are trusted to be set, but a missing one or an index past
// an array logs one error line naming the level and the field, and the step
// that needs it is skipped.
#include <array>
#include <string>
#include <vector>

#include "gameplay/ConfigReport.h"
#include "gameplay/Tasktype.h"
#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/transform.h"
#include "platform/ui/ui.h"

namespace gameplay {

class Level : public platform::Behaviour {
public:
    /// One leg: drive `Player` through the children of `Prntcheckpoints` to
    /// `ParkingPoint`.
    struct CarsData {
        /// Designer's label; not used by code.
        std::string Name;
        /// The leg's vehicle; the first leg's is moved onto its start point.
        platform::Ref<platform::GameObject> Player;
        /// Starting pose; its children are the poses of `extrathings`.
        platform::Ref<platform::GameObject> StartingPoint;
        platform::Ref<platform::GameObject> ParkingPoint;
        /// Parent of the ordered checkpoints; may be absent (no route).
        platform::Ref<platform::Transform> Prntcheckpoints;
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
        platform::Ref<platform::Transform> Cutscene;
        /// Move extrathings[i] onto child i of `StartingPoint` at level start.
        bool useMoveExtrathings = false;
        std::vector<platform::Ref<platform::GameObject>> extrathings;
    };

    /// The level currently active; set when its object is created.
    static inline platform::Ref<Level> instance;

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

    platform::Ref<platform::GameObject> Tutorial;
    // Tutorial cue objects; any may be absent.
    platform::Ref<platform::GameObject> Indications;
    platform::Ref<platform::GameObject> Indications2;
    platform::Ref<platform::GameObject> IndicationKick;
    platform::Ref<platform::GameObject> IndicationCatch;
    platform::Ref<platform::GameObject> IndicationPunch;
    platform::Ref<platform::GameObject> IndicationSnatch;

    /// The legs, in order.
    std::vector<CarsData> levelthing;
    /// Parking marker, moved onto the current leg's parking point.
    platform::Ref<platform::GameObject> ParkingSprite;
    bool useUpperStands = false;
    platform::Ref<platform::GameObject> UpperStand;
    /// Kill level: completes when every enemy is killed.
    bool KillEnemy = false;
    /// In the order the arrow points at them.
    std::vector<platform::Ref<platform::Transform>> Enemies;
    /// Per leg, the vehicle the arrow points at while the route is hidden.
    std::vector<platform::Ref<platform::Transform>> CVehicle;

    /// Next dialogue line of the current leg.
    int noObjs = 0;
    /// A dialogue line is on screen; cleared when the objective panel closes.
    static inline bool objconv = false;
    /// Portrait of the next dialogue line: true for the user, false the boss.
    bool userpic = true;

    /// levelthing[SessionManager::VehicleNo], or nullptr (one error line)
    /// when VehicleNo is outside levelthing. Callers only read it.
    CarsData* getlevelThings();
    /// Prepares the next leg once VehicleNo has been advanced.
    void SetNextPOsitions();
    /// Shows the current leg's cutscene for its CutsCenetime seconds.
    platform::Routine CutscenePlay();
    /// Shows the catch cue 3 seconds (scaled) after a pedestrian is caught.
    platform::Routine HoldButtonIndication();
    /// Counts one unit of `task`, capped at the level's target: the
    /// completion notice fires once, when the counter reaches the target, and
    /// a target of 0 keeps the counter at 0.
    void CountTask(Tasktype task);

    void Awake() override;
    void Start() override;
    void Update() override;

    /// Logs "Level <n>: <message>" as an error the first time this level
    /// meets `message`; later repeats are dropped.
    void ConfigError(const std::string& message);

private:
    void PlaceFirstLeg();
    void MoveExtraThings(const CarsData& leg);
    void FillTaskRows();
    void RunDialogue();
    void ApplyCompletionRules();

    int levelIndex_ = 0;
    ConfigReport report_;
    // Current-count texts of the six rows, in the Tasktype order, and the
    // value each shows, so that a frame with no change writes nothing.
    std::array<platform::Ref<platform::Text>, 6> countTexts_;
    std::array<int, 6> shownCounts_{};
};

}  // namespace gameplay
