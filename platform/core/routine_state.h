#pragma once
// Scheduler-side record of one started routine: its chain of frames (the
// root first, the innermost awaited routine last).
#include <coroutine>
#include <cstdint>
#include <vector>

namespace platform {
class Engine;
class Behaviour;
namespace detail {

struct RoutineState {
    Engine* engine = nullptr;
    Behaviour* owner = nullptr;
    uint32_t slot = 0;
    uint32_t generation = 0;
    std::vector<std::coroutine_handle<>> frames;
    std::coroutine_handle<> top;  // frames.back(), kept apart for the hot resume path
    bool inUse = false;
    bool running = false;
    bool done = false;
    bool failed = false;
    bool stopRequested = false;
};

}  // namespace detail
}  // namespace platform
