#pragma once
// A headless engine stepping fixed frames, with the log captured.
#include <gtest/gtest.h>

#include "platform/core/debug.h"
#include "platform/core/engine.h"

namespace citybus::test {

class EngineTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60.0;

    /// Runs frames until `seconds` of frame time have passed.
    void RunSeconds(double seconds, double dt = kFrame) {
        const int frames = static_cast<int>(seconds / dt + 0.5);
        engine.RunFrames(frames, dt);
    }
    void Frames(int n, double dt = kFrame) { engine.RunFrames(n, dt); }

    platform::ScopedLogCapture log;
    platform::Engine engine;
};

}  // namespace citybus::test
