// Keyboard and gamepad navigation of menu screens, the canvas groups that
// fade and gate parts of the UI, and the input state behind them (the last
// device used, the first key down, the wheel).
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/ui/navigation.h"
#include "tests/support/engine_fixture.h"

namespace {

using namespace platform;

// Builds small menu scenes in code, feeds them simulated key, pad and mouse input, and checks
// which button has the focus and which were clicked. The fixture hands `input` to the engine
// before a test builds its scene. A test then changes the input state and runs frames, because the
// navigator reacts only as frames pass. Scenes with a UiNavigator store it in `nav`, where Focus()
// reads it, while layout tests ask a NavigationScreen for its order directly and need no
// navigator. The InputState tests at the end use an engine of their own and read the results
// through the static Input calls.
class Navigation : public citybus::test::EngineTest {
protected:
    InputState input;
    UiNavigator* nav = nullptr;
    // Presses counted by button name. Looking up a button that was never clicked adds it with 0,
    // so tests can compare with 0 directly.
    std::map<std::string, int> clicks;

    void SetUp() override { engine.AddSystem(&input); }

    // Inside this class the method's name hides the component type of the same name, hence the
    // qualified platform::Canvas below.
    GameObject* Canvas() {
        GameObject* root = GameObject::Create("Canvas");
        root->AddComponent<RectTransform>();
        root->AddComponent<platform::Canvas>();
        return root;
    }
    // A button whose centre is at (x, y) on a 1280 x 720 canvas.
    Button* MakeButton(GameObject* parent, const std::string& name, float x, float y, glm::vec2 size = {200, 60}) {
        GameObject* go = GameObject::Create(name, parent->transform());
        auto* rt = go->AddComponent<RectTransform>();
        // Both anchors sit in the parent's lower left corner, so y grows upwards and (x, y) are
        // canvas coordinates only while the parent fills the canvas, as the stretched panels do.
        rt->anchorMin = rt->anchorMax = {0, 0};
        rt->anchoredPosition = {x, y};
        rt->sizeDelta = size;
        go->AddComponent<Image>();
        auto* b = go->AddComponent<Button>();
        // The name is captured by value: the parameter is a reference that may be gone by the time
        // the button is clicked.
        b->AddListener(name, [this, name] { ++clicks[name]; });
        return b;
    }
    // With `active` false the panel is created inactive rather than switched off afterwards, so a
    // popup is never open during the build.
    GameObject* Panel(GameObject* parent, const std::string& name, bool active = true) {
        GameObject* go = active ? GameObject::Create(name, parent->transform())
                                : GameObject::CreateInactive(name, parent->transform());
        go->AddComponent<RectTransform>()->SetStretch();
        return go;
    }
    static std::vector<std::string> Names(const std::vector<Button*>& buttons) {
        std::vector<std::string> out;
        for (Button* b : buttons) out.push_back(b->gameObject()->name);
        return out;
    }
    std::string Focus() const {
        Button* b = nav ? nav->selected() : nullptr;
        return b ? b->gameObject()->name : "<none>";
    }
    /// Down for a frame, then up for a frame.
    void Press(const std::function<void(bool)>& set) {
        set(true);
        // The frame between down and up is what makes the press visible; tests that need both
        // within one frame call `input` themselves.
        Frames(1);
        set(false);
        Frames(1);
    }
    void Tap(KeyCode key) { Press([&](bool down) { input.SetKey(key, down); }); }
    void Pad(GamepadButton b) { Press([&](bool down) { input.SetGamepadButton(b, down); }); }
};

// A page of five buttons: a heading row of two (slightly uneven, as
// hand-placed buttons are), a wide one, and a bottom row of back and next.
struct Page {
    NavigationScreen* screen;
    Button *a, *b, *wide, *back, *next;
};

TEST_F(Navigation, ReadingOrderAndDirectionsFollowTheLayout) {
    Page p{};
    engine.BuildScene("Menu", [&](Scene&) {
        GameObject* page = Panel(Canvas(), "Page");
        p.screen = page->AddComponent<NavigationScreen>();
        // B is made before A, and Next before Back, so creation order cannot pass for reading
        // order. A and B differ by 4 units in height (502 and 498) and must still count as one
        // row, read from the left.
        p.b = MakeButton(page, "B", 900, 498);
        p.a = MakeButton(page, "A", 380, 502);
        p.wide = MakeButton(page, "Wide", 640, 360, {700, 80});
        p.next = MakeButton(page, "Next", 1100, 80);
        p.back = MakeButton(page, "Back", 160, 80);
    });
    EXPECT_EQ(Names(p.screen->FocusOrder()), (std::vector<std::string>{"A", "B", "Wide", "Back", "Next"}));

    struct Move {
        Button* from;
        NavDirection dir;
        const char* to;  // nullptr: nothing that way
    };
    // For Next going up, Wide is 280 units above and 460 to the side, B 418 above and only 200 to
    // the side; Wide must win. For B going right, Next is 200 to the right but 418 below, so it
    // does not count as lying that way.
    const Move moves[] = {
        {p.a, NavDirection::Right, "B"},      {p.b, NavDirection::Left, "A"},
        {p.a, NavDirection::Down, "Wide"},    {p.b, NavDirection::Down, "Wide"},
        // The wide button right above is nearer than B, further up but more
        // in line with NEXT's centre.
        {p.next, NavDirection::Up, "Wide"},   {p.back, NavDirection::Up, "Wide"},
        {p.back, NavDirection::Right, "Next"}, {p.a, NavDirection::Up, nullptr},
        {p.next, NavDirection::Right, nullptr}, {p.back, NavDirection::Down, nullptr},
        {p.b, NavDirection::Right, nullptr},  // NEXT lies far more below than to the right
        {p.wide, NavDirection::Right, nullptr},
    };
    for (const Move& m : moves) {
        Button* got = UiNavigator::Neighbour(*p.screen, *m.from, m.dir);
        EXPECT_EQ(got ? got->gameObject()->name : "<none>", m.to ? m.to : "<none>")
            << m.from->gameObject()->name << " " << static_cast<int>(m.dir);
    }
}

TEST_F(Navigation, OnlyButtonsThatCanBePressedTakeTheFocus) {
    NavigationScreen* screen = nullptr;
    engine.BuildScene("Menu", [&](Scene&) {
        GameObject* page = Panel(Canvas(), "Page");
        screen = page->AddComponent<NavigationScreen>();
        MakeButton(page, "Plain", 100, 600);
        // From here each button is ruled out for one reason of its own: its own flag, an inactive
        // object, a group faded to 0, a group that gates it.
        MakeButton(page, "Locked", 300, 600)->interactable = false;
        MakeButton(page, "Off", 500, 600)->gameObject()->SetActive(false);
        MakeButton(page, "Faded", 700, 600)->gameObject()->AddComponent<CanvasGroup>()->alpha = 0;
        MakeButton(page, "Gated", 900, 600)->gameObject()->AddComponent<CanvasGroup>()->interactable = false;
        // A popup inside the page is a screen of its own.
        GameObject* popup = Panel(page, "Popup");
        popup->AddComponent<NavigationScreen>();
        MakeButton(popup, "InPopup", 640, 300);
    });
    EXPECT_EQ(Names(screen->FocusOrder()), std::vector<std::string>{"Plain"});
    // This brings back the buttons that are seen but cannot be pressed. Off and Faded stay out
    // because they are not visible, and InPopup because it belongs to the popup's own screen.
    screen->includeDisabled = true;
    EXPECT_EQ(Names(screen->FocusOrder()), (std::vector<std::string>{"Plain", "Locked", "Gated"}));
}

TEST_F(Navigation, KeysAndTheGamepadMoveClickAndGoBackOnTheTopmostScreen) {
    NavigationScreen* page = nullptr;
    GameObject* popup = nullptr;
    engine.BuildScene("Menu", [&](Scene&) {
        GameObject* canvas = Canvas();
        nav = canvas->AddComponent<UiNavigator>();
        GameObject* pageGo = Panel(canvas, "Page");
        page = pageGo->AddComponent<NavigationScreen>();
        Button* play = MakeButton(pageGo, "Play", 640, 500);
        MakeButton(pageGo, "Help", 380, 300);
        MakeButton(pageGo, "Options", 900, 300);
        page->firstSelected = play;
        popup = Panel(canvas, "Popup", false);
        auto* popupScreen = popup->AddComponent<NavigationScreen>();
        Button* no = MakeButton(popup, "No", 500, 200);
        MakeButton(popup, "Yes", 780, 200);
        popupScreen->firstSelected = no;
        popupScreen->backButton = no;
        // A second listener beside the counting one from MakeButton: a click on No must both count
        // and close the popup.
        no->AddListener("close", [&popup] { popup->SetActive(false); });
    });
    Frames(1);
    EXPECT_EQ(Focus(), "Play");
    EXPECT_FALSE(nav->focusVisible()) << "nobody used the keyboard yet";

    Tap(KeyCode::DownArrow);  // the first press shows the focus where it is
    EXPECT_TRUE(nav->focusVisible());
    EXPECT_TRUE(nav->selected()->isSelected());
    EXPECT_EQ(Focus(), "Play");
    // Help and Options are equally far from Play, 200 below and 260 to either side. The tie must
    // go to Help, the first of them in reading order.
    Tap(KeyCode::DownArrow);
    EXPECT_EQ(Focus(), "Help");
    Tap(KeyCode::RightArrow);
    EXPECT_EQ(Focus(), "Options");
    Tap(KeyCode::Tab);
    EXPECT_EQ(Focus(), "Play") << "Tab wraps round";
    // Shift is held across the whole Tab press. From Play, the first in the order, going back
    // wraps to Options, the last.
    input.SetKey(KeyCode::LeftShift, true);
    Tap(KeyCode::Tab);
    input.SetKey(KeyCode::LeftShift, false);
    EXPECT_EQ(Focus(), "Options") << "Shift+Tab goes back";
    Pad(GamepadButton::DPadLeft);
    EXPECT_EQ(Focus(), "Help");
    // Return and the pad's A both press the focused button, which gives Help its two clicks.
    Tap(KeyCode::Return);
    Pad(GamepadButton::A);
    EXPECT_EQ(clicks["Help"], 2);

    // A popup over the page takes the keys, from its own first button.
    popup->SetActive(true);
    // The popup became active outside a frame; the navigator needs one to move the focus to the
    // new top screen.
    Frames(1);
    EXPECT_EQ(nav->ActiveScreen(), popup->GetComponent<NavigationScreen>());
    EXPECT_EQ(Focus(), "No");
    EXPECT_FALSE(page->FocusOrder().front()->isSelected());
    // Moves the focus off No first, so that the click counted below can only come from the back
    // button and not from the focused one.
    Tap(KeyCode::RightArrow);
    EXPECT_EQ(Focus(), "Yes");
    Tap(KeyCode::Backspace);  // back presses the popup's back button, whatever has the focus
    EXPECT_EQ(clicks["No"], 1);
    EXPECT_FALSE(popup->activeSelf());
    Frames(1);
    EXPECT_EQ(Focus(), "Play") << "back on the page, from its first button";
    // The page has the focus on Play and no back button set, so a click here would mean that back
    // fell through to the focused button.
    Pad(GamepadButton::B);
    EXPECT_EQ(clicks["Play"], 0) << "a screen without a back button ignores back";

    // The mouse hides the frame; the focus stays where it was.
    input.MoveMouse({10, 10});
    Frames(1);
    EXPECT_FALSE(nav->focusVisible());
    EXPECT_FALSE(nav->selected()->isSelected());
}

TEST_F(Navigation, AHeldDirectionRepeatsWhileTheGameIsPaused) {
    engine.BuildScene("Menu", [&](Scene&) {
        GameObject* canvas = Canvas();
        nav = canvas->AddComponent<UiNavigator>();
        GameObject* page = Panel(canvas, "Page");
        page->AddComponent<NavigationScreen>();
        // Centres run from 80 to 1130 in steps of 150, so each step to the right is exactly one
        // button and the number in the name tells how many steps were taken.
        for (int i = 0; i < 8; ++i) MakeButton(page, "B" + std::to_string(i), 80 + i * 150, 360, {120, 60});
    });
    // With game time stopped, the repeat below can only work if it is timed by unscaled time.
    Time::SetTimeScale(0);
    Tap(KeyCode::RightArrow);  // shows the focus on B0
    // Two quick presses, the release and the second press between the same
    // two frames: two steps.
    input.SetKey(KeyCode::RightArrow, true);
    Frames(1);
    input.SetKey(KeyCode::RightArrow, false);
    // This release and press leave the key down at both frames, just as if it had been held. Only
    // by noting the events in between can the second step, from B1 to B2, be seen.
    input.SetKey(KeyCode::RightArrow, true);
    Frames(1);
    input.SetKey(KeyCode::RightArrow, false);
    Frames(1);
    EXPECT_EQ(Focus(), "B2");
    Tap(KeyCode::LeftArrow);
    Tap(KeyCode::LeftArrow);
    // The repeat counts below start from B0, so the test stops here if the focus is elsewhere.
    ASSERT_EQ(Focus(), "B0");
    input.SetKey(KeyCode::RightArrow, true);
    Frames(1);
    EXPECT_EQ(Focus(), "B1");
    RunSeconds(0.4);
    EXPECT_EQ(Focus(), "B1") << "no repeat before the delay";
    RunSeconds(0.3);  // 0.45 s delay, then every 0.12 s
    // About 0.7 s after the press, repeats have come at 0.45, 0.57 and 0.69 s, taking B1 to B4;
    // the next is due at 0.81 s.
    EXPECT_EQ(Focus(), "B4");
    input.SetKey(KeyCode::RightArrow, false);
    // Longer than the delay, so a repeat that outlived the release would show.
    RunSeconds(0.5);
    EXPECT_EQ(Focus(), "B4");
    Time::SetTimeScale(1);
}

TEST_F(Navigation, NoScreenOpenLeavesTheKeysToTheGame) {
    GameObject* pause = nullptr;
    engine.BuildScene("Play", [&](Scene&) {
        GameObject* canvas = Canvas();
        nav = canvas->AddComponent<UiNavigator>();
        MakeButton(canvas, "Brake", 100, 100);  // a control of the HUD, no screen
        pause = Panel(canvas, "Pause", false);
        pause->AddComponent<NavigationScreen>();
        MakeButton(pause, "Resume", 640, 360);
    });
    Tap(KeyCode::Return);
    // The only screen sits on the inactive Pause panel, so Return has no screen to act on and
    // Brake is not clicked.
    EXPECT_FALSE(UiNavigator::ScreenOpen());
    EXPECT_EQ(Focus(), "<none>");
    EXPECT_EQ(clicks["Brake"], 0);
    pause->SetActive(true);
    Frames(1);
    EXPECT_TRUE(UiNavigator::ScreenOpen());
    // Pause names no first button; the focus falls on the only one it has.
    EXPECT_EQ(Focus(), "Resume");
}

TEST_F(Navigation, CanvasGroupsFadeAndGateTheirSubtree) {
    Button* inner = nullptr;
    CanvasGroup *outer = nullptr, *middle = nullptr;
    engine.BuildScene("Groups", [&](Scene&) {
        GameObject* canvas = Canvas();
        GameObject* a = Panel(canvas, "A");
        outer = a->AddComponent<CanvasGroup>();
        GameObject* b = Panel(a, "B");
        middle = b->AddComponent<CanvasGroup>();
        inner = MakeButton(b, "Inner", 100, 100);
    });
    outer->alpha = 0.5f;
    middle->alpha = 0.5f;
    // Alphas multiply up the parents: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(CanvasGroup::AlphaOf(*inner->gameObject()), 0.25f);
    // Half faded is still clickable; fading alone does not gate a button.
    EXPECT_TRUE(inner->Click());
    middle->interactable = false;
    EXPECT_FALSE(inner->IsClickable());
    EXPECT_FALSE(inner->Click()) << "a gated button is not pressed by code either";
    // `middle` still has interactable false here, so what opens the button again is the group
    // being disabled.
    middle->SetEnabled(false);
    EXPECT_TRUE(inner->IsClickable()) << "a disabled group gates nothing";
    outer->blocksRaycasts = false;
    // The flag is on `outer`, two levels above the button, so the check must climb past the
    // disabled `middle`.
    EXPECT_FALSE(CanvasGroup::RaycastsReach(*inner->gameObject()));
    EXPECT_TRUE(inner->IsClickable()) << "letting the pointer through is not gating";
}

TEST(InputState, RemembersTheDeviceUsedLast) {
    Engine engine;
    InputState input;
    engine.AddSystem(&input);
    EXPECT_EQ(Input::lastDevice(), InputDevice::None);
    struct Step {
        const char* what;
        std::function<void()> act;
        InputDevice expected;
    };
    // The order matters, since each step starts from the device the one before left. The key goes
    // up after the mouse has moved, so a release wrongly counted would show as Keyboard. The stick
    // goes by size and not sign: 0.2 is too little, -0.9 is enough.
    const Step steps[] = {
        {"key down", [&] { input.SetKey(KeyCode::W, true); }, InputDevice::Keyboard},
        {"mouse move", [&] { input.MoveMouse({20, 30}); }, InputDevice::Mouse},
        {"key up is no choice", [&] { input.SetKey(KeyCode::W, false); }, InputDevice::Mouse},
        {"touch", [&] { input.TouchDown(0, {5, 5}); }, InputDevice::Touch},
        {"a resting stick", [&] { input.SetGamepadAxis(0, 0.2f); }, InputDevice::Touch},
        {"a pushed stick", [&] { input.SetGamepadAxis(0, -0.9f); }, InputDevice::Gamepad},
        {"the mouse as a finger", [&] { input.TouchDown(1, {9, 9}, InputDevice::Mouse); }, InputDevice::Mouse},
        {"pad button", [&] { input.SetGamepadButton(GamepadButton::A, true); }, InputDevice::Gamepad},
        {"wheel", [&] { input.AddScroll({0, 1}); }, InputDevice::Mouse},
    };
    for (const Step& s : steps) {
        s.act();
        // The device is read after a frame, once the engine has run the input system over the new
        // events.
        engine.RunFrames(1, 1.0 / 60);
        EXPECT_EQ(Input::lastDevice(), s.expected) << s.what;
    }
}

TEST(InputState, FirstKeyDownAndTheWheelLastOneFrame) {
    Engine engine;
    InputState input;
    engine.AddSystem(&input);
    input.SetKey(KeyCode::G, true);
    input.AddScroll({0, 1});
    input.AddScroll({0, 2});
    engine.RunFrames(1, 1.0 / 60);
    EXPECT_EQ(Input::anyKeyDown(), KeyCode::G);
    // Both scrolls came before the same frame and add up: 1 + 2 = 3.
    EXPECT_EQ(Input::mouseScrollDelta(), glm::vec2(0, 3));
    // Nothing new is fed in, so this frame must clear the first key and the wheel although G was
    // never released.
    engine.RunFrames(1, 1.0 / 60);
    EXPECT_EQ(Input::anyKeyDown(), KeyCode::None) << "still held, no longer new";
    EXPECT_EQ(Input::mouseScrollDelta(), glm::vec2(0, 0));
    EXPECT_EQ(KeyFromName("7"), KeyCode::Alpha7);
    EXPECT_EQ(KeyLabel(KeyCode::Alpha7), "7");
    // Turning a key into its name and back must give the same key.
    EXPECT_EQ(KeyFromName(KeyName(KeyCode::PageDown)), KeyCode::PageDown);
}

}  // namespace
