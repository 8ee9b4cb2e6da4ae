#pragma once
// The driver bot: plays the current level with the player's own controls.
// It sees what a player sees — the guidance arrow and what it points at,
// the HUD (task rows, which buttons are shown, the objective panel), the
// street map and the traffic around it — and acts only through the
// controls bridge and the HUD's buttons: pedals and steering, get in and
// out, punch, catch and throw. It never moves anything itself and never
// writes the session.
//
// It picks one activity: close the objective panel, do a task the HUD
// still lists (leave and take vehicles, strike traffic, punch or catch and
// throw pedestrians), hunt the people the arrow points at, or follow the
// arrow: walk to a vehicle, drive the route on the lane map and stop in the
// bay. Choosing, its timers and its hands all run on the physics step, never
// on the frame, so the frame rate does not change how it plays; only the
// panels that stop game time (objective, pause) are answered per frame.
#include <memory>
#include <string>
#include <vector>

#include "gameplay/GameControl.h"
#include "gameplay/UIManager.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/vehicles/character.h"
#include "platform/vehicles/pedestrian.h"
#include "platform/vehicles/road_network.h"
#include "platform/vehicles/vehicle.h"

namespace gameplay {

class DriverBot : public platform::Behaviour {
public:
    // The player's hands, eyes and map.
    platform::Ref<GameControl> control;
    platform::Ref<UIManager> hud;
    /// The player's own body (it rides inside the vehicle while seated).
    platform::Ref<platform::vehicles::WalkingCharacter> self;
    std::shared_ptr<platform::vehicles::RoadNetwork> map;

    /// m/s on open road, per kind of vehicle the bot is driving.
    float busCruise = 14;
    float carCruise = 16;
    float bikeCruise = 15;
    /// Metres: how far the bot looks for traffic and people.
    float sightRange = 140;

    /// What the bot is doing now ("drive", "park", "walk to vehicle", ...).
    const std::string& activity() const { return activity_; }

    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDisable() override;

    /// A path on the map: points to pass, and for each the signal group of a
    /// stop line there (-1 for none).
    struct Path {
        std::vector<glm::vec3> points;
        std::vector<int> signals;
        size_t next = 0;
        bool empty() const { return points.empty(); }
    };

private:
    enum class Mode { Idle, Objective, Drive, Board, Leave, Strike, Punch, Catch, Hunt };

    // Reading the screen.
    bool LevelOver() const;
    bool Seated() const;
    bool ParkingBarShown() const;
    bool GetInShown() const;
    bool HoldingSomeone() const;
    platform::vehicles::Vehicle* MyVehicle() const;
    glm::vec3 Me() const;
    unsigned RemainingTasks() const;

    // Choosing, once per physics step.
    void Think(float dt);
    void Decide();
    void SetMode(Mode mode, const std::string& what);

    // Doing.
    void Walk(float dt);
    void WalkTo(const glm::vec3& goal, float arrive, bool run = true);
    void FaceAndStop(const glm::vec3& point);
    void PlanWalk(const glm::vec3& goal);
    void Release();
    void PressGetIn();
    void PressGetOut();
    void BoardNearest(float dt, bool allowLastLeft);

    // Driving (DriverBotDriving.cpp), phase by phase: steer along the path,
    // the speed the bay, the signals and the traffic ahead allow, the pedals.
    struct DriveView;
    void PlanDrive(const glm::vec3& goal, bool stopAtGoal);
    void Drive(float dt);
    float SteerOnPath(const DriveView& at, float& alpha);
    float BaySpeed(const DriveView& at, float want, bool& backUp, float dt);
    float SignalSpeed(const DriveView& at, float want) const;
    float TrafficSpeed(const DriveView& at, float want, float dt);
    void Pedals(const DriveView& at, float want, float steer, bool backUp, float dt);

    // On foot among traffic and people (DriverBotPeople.cpp).
    struct Seen;
    /// Seated: stop and get out (true); on foot: let go of the handbrake.
    bool StepOut();
    void StrikeTraffic(float dt);
    std::vector<Seen> SeeTraffic(unsigned want) const;
    /// How far the hit zone ahead of the bot is from a vehicle's body.
    float HitReach(const platform::vehicles::Vehicle& v) const;
    void Strike(const platform::vehicles::Vehicle& v);
    bool ApproachStanding(const std::vector<Seen>& seen, float dt);
    bool Intercept(const std::vector<Seen>& seen, float dt);
    void KeepStation(const std::vector<Seen>& seen, float dt);
    void ChooseStation(const std::vector<Seen>& seen);
    void HandlePeople(float dt, bool catching, bool hunting);
    platform::GameObject* ChoosePrey(float dt, bool hunting);

    Mode mode_ = Mode::Idle;
    std::string activity_ = "idle";

    // Driving.
    Path drivePath_;
    glm::vec3 driveGoal_{1e9f};
    bool stopAtGoal_ = false;
    float replanTimer_ = 0;
    float stuckTime_ = 0;
    float reverseTime_ = 0;
    float blockedTime_ = 0;
    // Going round a vehicle that does not move: seconds left, and the side
    // (-1 left, +1 right) a lane over.
    float overtakeTime_ = 0;
    float overtakeSide_ = -1;
    static constexpr float kLaneWidth = 3.5f;
    static constexpr float kOvertakeAfter = 8;
    static constexpr float kOvertakeSeconds = 7;
    float reverseSteer_ = 0;
    float parkWait_ = 0;

    // Walking.
    Path walkPath_;
    glm::vec3 walkGoal_{1e9f};
    float walkArrive_ = 1;
    bool walkRun_ = true;
    bool walking_ = false;
    float walkReplan_ = 0;
    float walkStuck_ = 0;

    // Vehicles and people.
    platform::Ref<platform::vehicles::Vehicle> lastLeft_;
    platform::Ref<platform::vehicles::Vehicle> boarding_;
    platform::Ref<platform::GameObject> quarry_;
    float quarryTime_ = 0;
    // The last one given up on (out of reach 20 s: a car or a tree in the
    // way), passed over when choosing the next.
    platform::Ref<platform::GameObject> givenUp_;
    glm::vec3 station_{0};
    glm::vec3 stationDir_{0, 0, 1};
    bool hasStation_ = false;
    float stationTimer_ = 0;
    // Seconds waited at the station with nothing to act on, and stations
    // given up (avoided when choosing the next).
    float stationIdle_ = 0;
    std::vector<glm::vec3> spentStations_;
    static constexpr float kStationPatience = 20;
    bool wasSeated_ = false;
    // Seconds until the get-in and get-out buttons answer again: the
    // controls' 3 s lock, and a little more for its frame-timed end.
    float lockLeft_ = 0;
    static constexpr float kSeatLockSeconds = 3.1f;
    bool leftByChoice_ = false;
    bool hunting_ = false;
    float buttonCooldown_ = 0;
    float holdTime_ = 0;
    float decideTimer_ = 0;
    static constexpr float kDecideSeconds = 0.25f;
    // Seconds (real time: game time stands still) spent reading the objective.
    float readTime_ = 0;
    static constexpr float kReadSeconds = 0.3f;
    platform::Ref<platform::Transform> lastTarget_;
};

}  // namespace gameplay
