#pragma once
// Waiting on a state another thread or process brings about, never on a
// sleep of a guessed length.
#include <chrono>
#include <functional>

namespace citybus::test {

/// Polls `condition` every few milliseconds until it holds: true, or false
/// once `bound` has passed. The bound only keeps a broken build from hanging
/// the suite; nothing measures time with it.
bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds bound = std::chrono::seconds(20));

}  // namespace citybus::test
