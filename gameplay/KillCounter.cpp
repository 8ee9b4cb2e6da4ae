/*
 * Shows the kill count only on a kill level that has enemies, rewriting it each frame after the
 * Updates have run. Kills are clamped to the total, so 6 of 5 reads "5 / 5".
 */
#include "gameplay/KillCounter.h"

#include <algorithm>
#include <string>

#include "gameplay/Level.h"
#include "gameplay/SessionManager.h"
#include "platform/core/game_object.h"

namespace gameplay {

void KillCounter::LateUpdate() {
    Level* level = Level::instance.Get();
    const bool kill = level && level->KillEnemy && SessionManager::TotalEnemy > 0;
    if (platform::GameObject* d = display.Get(); d && d->activeSelf() != kill) d->SetActive(kill);
    if (!kill) return;
    const int total = SessionManager::TotalEnemy;
    const int down = std::clamp(SessionManager::killedEnemy, 0, total);
    if (platform::Text* t = value.Get()) t->text = std::to_string(down) + " / " + std::to_string(total);
}

}  // namespace gameplay
