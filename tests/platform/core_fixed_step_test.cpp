// Fixed steps from the frame time: scaled, at most maxFixedStepsPerFrame a
// frame, a part step carried into the next frame, and the rest of a frame
// that outruns the cap dropped rather than caught up later.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/scene.h"

using namespace platform;

namespace {

class StepCounter : public Behaviour {
public:
    int steps = 0;
    void FixedUpdate() override { ++steps; }
};

class SystemStepCounter : public EngineSystem {
public:
    int steps = 0;
    void OnFixedStep(Engine&, float) override { ++steps; }
};

TEST(CoreFixedStep, StepsPerFrameFollowScaledTimeUpToTheCapAndCarryOnlyAPartStep) {
    // Fixed step 0.02 s, cap 8. `next` is a second frame at the same scale:
    // its steps show what the first frame carried over.
    struct Row {
        const char* what;
        float timeScale;
        double frame;
        int steps;
        double next;
        int nextSteps;
    };
    const Row rows[] = {
        {"one step, nothing left", 1, 0.02, 1, 0.01, 0},
        {"a part step is carried", 1, 0.03, 1, 0.01, 1},
        {"a short frame steps later", 1, 0.01, 0, 0.01, 1},
        {"scaled time doubles the steps", 2, 0.03, 3, 0.005, 0},
        {"a slow scale carries part steps", 0.5, 0.03, 0, 0.02, 1},
        {"no step and no carry at scale 0", 0, 1.0, 0, 0.5, 0},
        {"the cap, with a part step carried", 1, 0.17, 8, 0.01, 1},
        {"past the cap the rest is dropped", 1, 0.18, 8, 0.01, 0},
        {"a long frame is not caught up", 1, 1.0, 8, 0.01, 0},
        {"a fast scale hits the cap too", 4, 0.05, 8, 0.005, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Engine engine;
        SystemStepCounter system;
        engine.AddSystem(&system);
        StepCounter* counter = nullptr;
        engine.BuildScene("S", [&](Scene&) { counter = GameObject::Create("Counter")->AddComponent<StepCounter>(); });
        Time::SetTimeScale(row.timeScale);

        engine.Tick(row.frame);
        EXPECT_EQ(counter->steps, row.steps);
        EXPECT_EQ(system.steps, row.steps) << "systems step with the behaviours";
        engine.Tick(row.next);
        EXPECT_EQ(counter->steps - row.steps, row.nextSteps);
        EXPECT_EQ(system.steps, counter->steps);
        engine.RemoveSystem(&system);
    }
}

}  // namespace
