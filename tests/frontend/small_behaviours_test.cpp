// The splash, the self-closing panel and the frame counter.
#include <gtest/gtest.h>

#include "frontend/FScript/SplashScreen.h"
#include "frontend/fps3.h"
#include "frontend/scriptToClose.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"
#include "tests/support/engine_fixture.h"

namespace {

using citybus::test::EngineTest;

// Gives the splash an empty main menu to load and pins the time scale to 1 on both sides of a
// test. The scale is global, and tests here change it.
class SmallBehaviours : public EngineTest {
protected:
    SmallBehaviours() {
        engine.RegisterScene("MainMenu", [](platform::Scene&) {});
        platform::Time::SetTimeScale(1);
    }
    ~SmallBehaviours() override { platform::Time::SetTimeScale(1); }
};

TEST_F(SmallBehaviours, TheSplashLoadsItsNextSceneAfterItsWaitInGameTime) {
    engine.BuildScene("Splash", [](platform::Scene&) {
        platform::GameObject::Create("Splash")->AddComponent<frontend::FScript::SplashScreen>()->changeAfter = 1;
    });
    // The two runs straddle the wait of 1 second: 0.95 is too early, and 0.95 + 0.1 = 1.05 is past
    // it.
    RunSeconds(0.95);
    EXPECT_EQ(platform::SceneManager::GetActiveScene().name(), "Splash");
    RunSeconds(0.1);
    EXPECT_EQ(platform::SceneManager::GetActiveScene().name(), "MainMenu");
}

TEST_F(SmallBehaviours, ScriptToCloseRearmsItsTimerOnEveryActivation) {
    frontend::scriptToClose* toast = nullptr;
    engine.BuildScene("Menu", [&](platform::Scene&) {
        // Created inactive, so the next check sees the timer's initial value, before any
        // activation has reset it.
        toast = platform::GameObject::CreateInactive("Toast")->AddComponent<frontend::scriptToClose>();
    });
    EXPECT_EQ(toast->currentTime, 1.0f);
    // A scale other than 1 makes it visible that activation also sets game time back to normal
    // speed.
    platform::Time::SetTimeScale(0.5f);
    toast->gameObject()->SetActive(true);
    EXPECT_EQ(platform::Time::timeScale(), 1.0f);
    EXPECT_EQ(toast->currentTime, 0.0f);

    // Stops short of the 2.49 seconds. If the timer were not reset by the toggle below, the 2.4
    // seconds that follow would bring it to 4.4 and the panel would be closed. With the reset it
    // is open at 2.4 and closed at 2.6.
    RunSeconds(2.0);
    ASSERT_TRUE(toast->gameObject()->activeSelf());
    toast->gameObject()->SetActive(false);
    toast->gameObject()->SetActive(true);  // a fresh 2.49 s
    RunSeconds(2.4);
    EXPECT_TRUE(toast->gameObject()->activeSelf());
    RunSeconds(0.2);
    EXPECT_FALSE(toast->gameObject()->activeSelf());

    toast->gameObject()->SetActive(true);
    // Closes the panel at once, without waiting for the timer.
    toast->closeFunction();
    EXPECT_FALSE(toast->gameObject()->activeSelf());
}

TEST_F(SmallBehaviours, TheFrameCounterShowsPauseWhileGameTimeIsNotAtNormalSpeed) {
    platform::NullUiBackend ui;
    // The backend makes the labels drawn in a frame available through FrameLabels().
    engine.AddSystem(&ui);
    frontend::fps3* counter = nullptr;
    engine.BuildScene("Menu", [&](platform::Scene&) {
        counter = platform::GameObject::Create("FPSCounter")->AddComponent<frontend::fps3>();
    });
    struct Case {
        float scale;
        const char* label;
    };
    // In sequence: a paused counter stays paused however long the pause,
    // and picks up again once the scale is back to 1.
    const Case cases[] = {{1, "FPS :60"}, {0, "Pause"}, {0.5f, "Pause"}, {1, "FPS :60"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        platform::Time::SetTimeScale(c.scale);
        RunSeconds(3);
        EXPECT_EQ(counter->label, c.label);
        ASSERT_FALSE(platform::GUI::FrameLabels().empty());
        EXPECT_EQ(platform::GUI::FrameLabels().back().text, c.label);
        EXPECT_EQ(platform::GUI::FrameLabels().back().depth, 2);
    }
    // The backend lives on this test's stack while the engine belongs to the fixture, so it has to
    // be taken out before it goes out of scope.
    engine.RemoveSystem(&ui);
}

}  // namespace
