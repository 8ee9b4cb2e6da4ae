/*
 * Polls on the caller's thread against a steady-clock deadline.
 */
#include "tests/support/wait_for.h"

#include <thread>

namespace citybus::test {

bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds bound) {
    const auto giveUp = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        // Reached only after a failed poll, so a zero bound still tests once.
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace citybus::test
