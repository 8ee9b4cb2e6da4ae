/*
 * Clears the per-level counters and latches; TotalEnemy, TotolVehicleInLevel and TotalLevels keep
 * their values, as CurrentLevel does.
 */
#include "gameplay/SessionManager.h"

namespace gameplay {

void SessionManager::ResetLevelProgress() {
    killedEnemy = 0;
    VehicleNo = 0;
    GameStart = false;
    timeI = 0;
    GameComplete = false;
    Checkpoint = 0;
    // -1 because 0 already means PublicType::boy.
    publicHold = -1;
    hitbik = 0;
    hitcar = 0;
    hitBus = 0;
    publicpunch = 0;
    publicCatch = 0;
    CarSnatch = 0;
}

}  // namespace gameplay
