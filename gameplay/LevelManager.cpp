/*
 * Activates one level's root object when the manager awakes, choosing it by
 * SessionManager::CurrentLevel, which therefore has to be set before then. A bad index or an empty
 * level reference ends in an error line with no object activated.
 */
#include "gameplay/LevelManager.h"

#include "gameplay/SessionManager.h"
#include "platform/core/debug.h"

namespace gameplay {

LevelManager::levels* LevelManager::getInfo() {
    const int index = SessionManager::CurrentLevel;
    // The sign is tested before the cast because -1 as a size_t would be a huge number. The result
    // points into LevelData, so it goes stale if the vector reallocates.
    if (index >= 0 && static_cast<size_t>(index) < LevelData.size()) return &LevelData[static_cast<size_t>(index)];
    if (!reportedBadIndex_) {
        reportedBadIndex_ = true;
        platform::Debug::LogError("Level " + std::to_string(index) + ": CurrentLevel is outside LevelData (" +
                                  std::to_string(LevelData.size()) + " levels); no level is played");
    }
    return nullptr;
}

void LevelManager::Awake() {
    levels* info = getInfo();
    if (!info) return;
    if (!info->level) {
        platform::Debug::LogError("Level " + std::to_string(SessionManager::CurrentLevel) +
                                  ": level object is missing; no level is played");
        return;
    }
    info->level->SetActive(true);
}

}  // namespace gameplay
