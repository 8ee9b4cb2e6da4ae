// Keys and a game controller press the same on-screen buttons.
#include <functional>

#include <gtest/gtest.h>

#include "gameplay/GameControlKeys.h"
#include "platform/input/input.h"
#include "tests/support/engine_fixture.h"

using namespace platform;

namespace {

class ControlKeys : public citybus::test::EngineTest {
protected:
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
    input.SetKey(KeyCode::W, false);
    Frames(1);
    EXPECT_EQ(accel, 0);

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
        const int before = *c.counter;
        c.press(true);
        Frames(3);
        c.press(false);
        Frames(1);
        EXPECT_EQ(*c.counter, before + 1) << c.what;
    }
}

}  // namespace
