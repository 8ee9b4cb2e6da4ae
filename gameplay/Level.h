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
#include "gameplay/LegSettings.h"
#include "gameplay/LevelSettings.h"
#include "gameplay/Tasktype.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/transform.h"
#include "platform/ui/ui.h"

namespace gameplay {

// The tutorial flags, tasks and targets are the fields of LevelSettings.
class Level : public platform::Behaviour, public LevelSettings {
public:
    /// One leg: drive `Player` through the children of `Prntcheckpoints` to
    /// `ParkingPoint`.
    struct CarsData : LegSettings {
        /// The leg's vehicle; the first leg's is moved onto its start point.
        platform::Ref<platform::GameObject> Player;
        /// Starting pose; its children are the poses of `extrathings`.
        platform::Ref<platform::GameObject> StartingPoint;
        platform::Ref<platform::GameObject> ParkingPoint;
        /// Parent of the ordered checkpoints; may be absent (no route).
        platform::Ref<platform::Transform> Prntcheckpoints;
        /// The leg's cutscene (see useCutscene).
        platform::Ref<platform::Transform> Cutscene;
        /// With `useMoveExtrathings`, extrathings[i] goes onto child i of
        /// `StartingPoint` at level start.
        std::vector<platform::Ref<platform::GameObject>> extrathings;
    };

    /// The level currently active; set when its object is created.
    static inline platform::Ref<Level> instance;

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
