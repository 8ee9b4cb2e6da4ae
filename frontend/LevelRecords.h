#pragma once
// Which levels the player has completed, beside the unlock counter: a
// level unlocked by a rewarded video is open but not completed. Stored as
// "CLEVELDONE" + level index = 1 in the progress store.
#include <cstdint>

namespace frontend {

class LevelRecords {
public:
    static bool IsCompleted(std::int32_t level);
    static void MarkCompleted(std::int32_t level);
    /// Cash a level pays when completed: its index x 50 + 200.
    static std::int32_t Reward(std::int32_t level) { return level * 50 + 200; }
};

}  // namespace frontend
