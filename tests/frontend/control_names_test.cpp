// What the texts call a control: the key as bound, the controller's button,
// the on-screen button, by the device the player used last.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "frontend/ControlNames.h"
#include "frontend/GameSettings.h"
#include "platform/input/input.h"
#include "platform/prefs/player_prefs.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using frontend::ControlNames;
using frontend::GameSettings;
using Device = ControlNames::Device;
using platform::KeyCode;

// GoogleTest builds a new fixture for each test, so each one gets its own temporary folder, and
// what one test stores does not reach the next.
class ControlNamesTest : public citybus::test::EngineTest {
protected:
    ControlNamesTest() { platform::PlayerPrefs::Open(dir.Path()); }
    // The destructor's body runs before the members are destroyed, so the store is closed while
    // its folder still exists.
    ~ControlNamesTest() override { platform::PlayerPrefs::Close(); }
    citybus::test::TempDir dir;
};

TEST_F(ControlNamesTest, TokensBecomeTheControlsOfEachDevice) {
    struct Case {
        const char* text;
        const char* keyboard;
        const char* gamepad;
        const char* touch;
    };
    const Case cases[] = {
        {"Hold {ACCELERATE} to drive and steer with {STEERLEFT} and {STEERRIGHT}.",
         "Hold W to drive and steer with A and D.", "Hold RT to drive and steer with stick \xE2\x86\x90 and stick \xE2\x86\x92.",
         "Hold GO to drive and steer with < and >."},
        {"Press {PUNCH}, then {CATCHTHROW} twice.", "Press F, then G twice.", "Press B, then LB twice.",
         "Press PUNCH, then CATCH twice."},
        {"{GETINOUT} gets in; {PAUSE} pauses.", "E gets in; Escape pauses.", "Y gets in; Start pauses.",
         "IN / OUT gets in; II pauses."},
        {"{SHIFT} {HANDBRAKE} {CAMERA} {JUMP}", "Shift Space C J", "RB X Back A", "SHIFT P CAM JUMP"},
        // Hold has no controller button left.
        {"{HOLD}", "H", "\xE2\x80\x94", "HOLD"},
        // What is not a token stays as written.
        {"{PUNHC} {punch} {} { PUNCH} {PUNCH", "{PUNHC} {punch} {} { PUNCH} {PUNCH", "{PUNHC} {punch} {} { PUNCH} {PUNCH",
         "{PUNHC} {punch} {} { PUNCH} {PUNCH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The same text goes through Fill once per device, so what surrounds the tokens must come
        // out unchanged each time.
        EXPECT_EQ(ControlNames::Fill(c.text, Device::Keyboard), c.keyboard);
        EXPECT_EQ(ControlNames::Fill(c.text, Device::Gamepad), c.gamepad);
        EXPECT_EQ(ControlNames::Fill(c.text, Device::Touch), c.touch);
    }
    // The unknown tokens come back in the order of the text. "{punch}" is not among them, although
    // Fill leaves it as written too: only the upper-case ones that name no control are reported.
    EXPECT_EQ(ControlNames::UnknownTokens("{PUNHC} {PUNCH} {punch} {PAUSE} {JUMPP}"),
              (std::vector<std::string>{"{PUNHC}", "{JUMPP}"}));

    // The keyboard's names are the bindings of the moment.
    ASSERT_EQ(GameSettings::Bind(GameSettings::Action::Punch, KeyCode::K).outcome, GameSettings::BindOutcome::Bound);
    // Punch was F in the table above and is K right after the binding, so Fill looks the key up at
    // each call.
    EXPECT_EQ(ControlNames::Fill("Press {PUNCH}.", Device::Keyboard), "Press K.");
}

TEST_F(ControlNamesTest, TheDeviceInUseIsTheOneTouchedLast) {
    platform::InputState input;
    // The engine keeps using this local object until it is removed at the end of the test, which
    // has to happen before `input` goes out of scope.
    engine.AddSystem(&input);
    EXPECT_EQ(ControlNames::InUse(), Device::Keyboard) << "before any input";
    struct Step {
        const char* what;
        std::function<void()> act;
        Device expected;
    };
    // The order matters, as each step moves away from the device before it. Nothing is released: W
    // is still down when the pad button is pressed and the answer is the gamepad, so the latest
    // input decides and not what is held. The mouse comes after the gamepad so that the return to
    // the keyboard's names is visible.
    const Step steps[] = {
        {"a touch", [&] { input.TouchDown(0, {5, 5}); }, Device::Touch},
        {"a key", [&] { input.SetKey(KeyCode::W, true); }, Device::Keyboard},
        {"a pad button", [&] { input.SetGamepadButton(platform::GamepadButton::A, true); }, Device::Gamepad},
        {"the mouse drives nothing: the keys' names", [&] { input.MoveMouse({40, 40}); }, Device::Keyboard},
    };
    for (const Step& s : steps) {
        s.act();
        Frames(1);
        EXPECT_EQ(ControlNames::InUse(), s.expected) << s.what;
    }
    engine.RemoveSystem(&input);
}

}  // namespace
