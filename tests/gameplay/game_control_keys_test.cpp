// Keys and a game controller press the same on-screen buttons.
#include <functional>

#include <gtest/gtest.h>

#include "frontend/GameSettings.h"
#include "gameplay/GameControlKeys.h"
#include "platform/input/input.h"
#include "platform/prefs/player_prefs.h"
#include "platform/ui/navigation.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/temp_dir.h"

using namespace platform;

namespace {

// Feeds GameControlKeys from a simulated InputState and counts what reaches the four buttons wired
// to it. The pedal and steering buttons add one on pointer down and take one off on pointer up, so
// their counters read 1 while held, 0 when let go and 2 after a double press. The get-in and pause
// counters only grow, one per click. A test changes the input, runs a frame so that the keys
// component can act on it, and then reads the counters.
class ControlKeys : public citybus::test::EngineTest {
protected:
    ControlKeys() { PlayerPrefs::Open(dir.Path()); }
    // The destructor body runs before the members are destroyed, so the store closes while its
    // folder still exists.
    ~ControlKeys() override { PlayerPrefs::Close(); }
    citybus::test::TempDir dir;
    InputState input;
    gameplay::GameControlKeys* keys = nullptr;
    int accel = 0, steerLeft = 0, getIn = 0, pause = 0;

    Button* MakeButton(const char* name) {
        return GameObject::Create(name)->AddComponent<Button>();
    }
    void SetUp() override {
        engine.AddSystem(&input);
        engine.BuildScene("Keys", [&](Scene&) {
            keys = GameObject::Create("Keys")->AddComponent<gameplay::GameControlKeys>();
            Button* a = MakeButton("Accelerate");
            // The text names a game call, but the listener here only counts.
            a->AddPointerDown("GameControl.VehicleAccelForward(1)", [this] { ++accel; });
            a->AddPointerUp("GameControl.VehicleAccelForward(0)", [this] { --accel; });
            keys->accelerate = a;
            Button* l = MakeButton("SteerLeft");
            l->AddPointerDown("GameControl.VehicleSteer(-1)", [this] { ++steerLeft; });
            l->AddPointerUp("GameControl.VehicleSteer(0)", [this] { --steerLeft; });
            keys->steerLeft = l;
            Button* in = MakeButton("GetIn");
            in->AddListener("GameControl.GetInVehicle()", [this] { ++getIn; });
            keys->getIn = in;
            Button* p = MakeButton("Pause");
            p->AddListener("UIManager.BTNclickGamePause()", [this] { ++pause; });
            keys->pause = p;
        });
        // Runs the first frame with no input set, so a test's first key press comes as a change.
        Frames(1);
    }
};

TEST_F(ControlKeys, KeyboardAndControllerHoldTheSamePedal) {
    input.SetKey(KeyCode::W, true);
    Frames(1);
    EXPECT_EQ(accel, 1);
    input.SetGamepadAxis(2, 1.0f);  // right trigger while W is held: no second press
    Frames(1);
    EXPECT_EQ(accel, 1);
    input.SetGamepadAxis(2, 0.0f);  // trigger let go, W still down: still held
    Frames(1);
    EXPECT_EQ(accel, 1);
    // Now neither source holds the pedal. A release for the trigger as well as for the key would
    // leave the counter at -1.
    input.SetKey(KeyCode::W, false);
    Frames(1);
    EXPECT_EQ(accel, 0);

    // Axis 0 is the stick's sideways axis, negative to the left. The button is let go at -0.2
    // already, before the stick is back at 0.
    input.SetGamepadAxis(0, -0.9f);
    Frames(1);
    EXPECT_EQ(steerLeft, 1);
    input.SetGamepadAxis(0, -0.2f);  // inside the dead band
    Frames(1);
    EXPECT_EQ(steerLeft, 0);
}

TEST_F(ControlKeys, TapsClickOncePerPress) {
    struct Case {
        const char* what;
        std::function<void(bool)> press;
        int* counter;
    };
    const Case cases[] = {
        {"E", [this](bool d) { input.SetKey(KeyCode::E, d); }, &getIn},
        {"pad Y", [this](bool d) { input.SetGamepadButton(GamepadButton::Y, d); }, &getIn},
        {"Escape", [this](bool d) { input.SetKey(KeyCode::Escape, d); }, &pause},
        {"pad Start", [this](bool d) { input.SetGamepadButton(GamepadButton::Start, d); }, &pause},
    };
    for (const Case& c : cases) {
        // E and pad Y share one counter, as do Escape and Start, so each row compares with the
        // count before its own press.
        const int before = *c.counter;
        c.press(true);
        // Held over three frames, so a click repeated on every frame would add 3 instead of 1.
        Frames(3);
        c.press(false);
        Frames(1);
        EXPECT_EQ(*c.counter, before + 1) << c.what;
    }
}

TEST_F(ControlKeys, ThePlayersBindingsAndSteeringChoiceApply) {
    using Action = frontend::GameSettings::Action;
    // Bind can refuse a key; stopping here keeps a refusal from looking like a key that does
    // nothing.
    ASSERT_EQ(frontend::GameSettings::Bind(Action::GetInOut, KeyCode::K).outcome, frontend::GameSettings::BindOutcome::Bound);
    ASSERT_EQ(frontend::GameSettings::Bind(Action::Accelerate, KeyCode::I).outcome, frontend::GameSettings::BindOutcome::Bound);
    auto tap = [&](KeyCode k) {
        input.SetKey(k, true);
        Frames(1);
        input.SetKey(k, false);
        Frames(1);
    };
    tap(KeyCode::E);
    EXPECT_EQ(getIn, 0) << "the old key no longer gets in";
    tap(KeyCode::K);
    EXPECT_EQ(getIn, 1);
    // Held by `first`, then by `second` as `first` lets go, then let go: the
    // action stays held until the end.
    auto handOver = [&](const std::function<void(bool)>& first, const std::function<void(bool)>& second,
                        const int& held) {
        // held refers to the counter itself, so each check reads its value after the frame just
        // run.
        first(true);
        Frames(1);
        EXPECT_EQ(held, 1);
        // Both inputs change before the next frame, so no frame sees the action without an input.
        first(false);
        second(true);
        Frames(1);
        EXPECT_EQ(held, 1);
        second(false);
        Frames(1);
        EXPECT_EQ(held, 0);
    };
    // The arrows stay as second keys.
    handOver([&](bool d) { input.SetKey(KeyCode::I, d); }, [&](bool d) { input.SetKey(KeyCode::UpArrow, d); }, accel);

    frontend::GameSettings::SetInvertPadSteering(true);
    // The stick to the right steers left; the pad is not turned round.
    handOver([&](bool d) { input.SetGamepadAxis(0, d ? 0.9f : 0.0f); },
             [&](bool d) { input.SetGamepadButton(GamepadButton::DPadLeft, d); }, steerLeft);
}

TEST_F(ControlKeys, AnOpenMenuScreenKeepsTheKeysButPauseAndResume) {
    // A pause panel open beside the keys' scene.
    GameObject::Create("Navigator")->AddComponent<UiNavigator>();
    GameObject::Create("PausePanel")->AddComponent<NavigationScreen>();
    Frames(1);
    // Without an open screen the keys would reach the buttons as usual and the checks below would
    // mean nothing.
    ASSERT_TRUE(UiNavigator::ScreenOpen());
    for (KeyCode k : {KeyCode::E, KeyCode::Escape}) {
        input.SetKey(k, true);
        Frames(1);
        input.SetKey(k, false);
        Frames(1);
    }
    EXPECT_EQ(getIn, 0) << "E belongs to the menu while it is open";
    // Exactly 1: Escape gets through to the pause button, and only once for the press.
    EXPECT_EQ(pause, 1) << "Escape still pauses and resumes";
}

}  // namespace
