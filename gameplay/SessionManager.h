#pragma once
// The process-wide record of the level being played. Only CurrentLevel means
// anything from one level to the next; everything else is reset when a level
// starts (Level::Awake).
namespace gameplay {

class SessionManager {
public:
    /// Index (0-based) of the level to play; set by the front end and the
    /// next-level button.
    static inline int CurrentLevel = 0;
    /// Index of the current leg in Level::levelthing.
    static inline int VehicleNo = 0;
    static inline int TotolVehicleInLevel = 0;
    /// True while the level runs and no level end has been latched.
    static inline bool GameStart = false;
    /// Whole seconds left on a timed level.
    static inline int timeI = 0;
    /// Set when the last leg is parked or the last enemy killed.
    static inline bool GameComplete = false;
    /// Highest level index: levels are numbered 0 to 19.
    static inline int TotalLevels = 19;
    /// Index of the next checkpoint child of the current leg.
    static inline int Checkpoint = 0;
    static inline int TotalEnemy = 0;
    static inline int killedEnemy = 10;
    /// PublicType of the pedestrian most recently caught; -1 before the first.
    static inline int publicHold = -1;
    static inline int hitbik = 0;
    static inline int hitcar = 0;
    static inline int hitBus = 0;
    static inline int publicpunch = 0;
    static inline int publicCatch = 0;
    static inline int CarSnatch = 0;

    /// The level-start reset: every counter and latch back to its start
    /// value, CurrentLevel kept.
    static void ResetLevelProgress();
};

}  // namespace gameplay
