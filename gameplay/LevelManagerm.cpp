/*
 * Finds the current level's detail by SessionManager::CurrentLevel; a failed lookup is logged on
 * each call, not once as in LevelManager::getInfo.
 */
#include "gameplay/LevelManagerm.h"

#include <string>

#include "gameplay/SessionManager.h"
#include "platform/core/debug.h"

namespace gameplay {

LevelDetail* LevelManagerm::getCurrentLevel() {
    const int index = SessionManager::CurrentLevel;
    // An index in range can still give null, without an error line, when its entry is unset.
    if (index >= 0 && static_cast<size_t>(index) < levelsInfo.size()) return levelsInfo[static_cast<size_t>(index)].Get();
    platform::Debug::LogError("LevelManagerm: level " + std::to_string(index) + " is outside levelsInfo (" +
                              std::to_string(levelsInfo.size()) + " levels)");
    return nullptr;
}

}  // namespace gameplay
