/*
 * Keeps one integer per level in the preferences store; a missing key or a value other than 1
 * reads as not completed.
 */
#include "frontend/LevelRecords.h"

#include <string>

#include "platform/prefs/player_prefs.h"

namespace frontend {
namespace {
std::string Key(std::int32_t level) { return "CLEVELDONE" + std::to_string(level); }
}  // namespace

bool LevelRecords::IsCompleted(std::int32_t level) { return platform::PlayerPrefs::GetInt(Key(level), 0) == 1; }

void LevelRecords::MarkCompleted(std::int32_t level) {
    if (!IsCompleted(level)) platform::PlayerPrefs::SetInt(Key(level), 1);
}

}  // namespace frontend
