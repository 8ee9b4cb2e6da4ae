// SDL events through SdlInput into InputState and through the ImGui UI into
// buttons, pushed onto SDL's real event queue.
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/window_fixture.h"

namespace {

using citybus::test::WindowTest;
using platform::Input;
using platform::KeyCode;

// One row of the table below. A null `arrange` leaves the scene as BuildScene made it, and the
// last three fields are the totals the fixture's counters must show after one press and one
// release.
struct ClickCase {
    const char* name;
    std::function<void(WindowTest&)> arrange;  // changes to the scene before the click
    glm::vec2 pressOffset, releaseOffset;      // from the button's centre, window points
    int clicks, downs, ups;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure;
// without it the parameter would come out as raw bytes.
void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.name; }

/// A window event (focus, minimising) for the test's window.
void PushWindowEvent(WindowTest& t, Uint8 event) {
    // The braces zero the whole union, so no field left unset carries stack garbage into the
    // queue.
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    // The event names the test's own window by its SDL id, which is how SDL tells events of
    // several windows apart.
    e.window.windowID = SDL_GetWindowID(t.desktop->window().handle());
    t.Push(e);
}


// Joins the fixture to GetParam, so that each ClickCase runs as a test of its own with a fresh
// window, engine and zeroed counters.
class WindowClicks : public WindowTest, public ::testing::WithParamInterface<ClickCase> {};

// Drives the whole path once per case: the events go onto SDL's queue, a frame polls them, and the
// listeners that BuildScene put on the button count what reached it.
TEST_P(WindowClicks, TheTopmostTargetUnderThePointerTakesIt) {
    const ClickCase& c = GetParam();
    BuildScene();
    if (c.arrange) c.arrange(*this);
    Frames(1);
    // Measured after `arrange` and a frame, so the centre belongs to the scene as the case left
    // it. The offsets are then added in window points, not in canvas units.
    const glm::vec2 centre = CentreOf(buttonGo);
    PushMouseMove(centre + c.pressOffset);
    PushMouseButton(centre + c.pressOffset, true);
    Frames(1);
    // No motion event goes ahead of the release. The button event carries its own position, so in
    // the case released elsewhere that alone has to tell the UI that the pointer left.
    PushMouseButton(centre + c.releaseOffset, false);
    Frames(1);
    EXPECT_EQ(clicks, c.clicks);
    EXPECT_EQ(downs, c.downs);
    EXPECT_EQ(ups, c.ups);
}

// A panel over the button, optionally letting the pointer through.
void Cover(WindowTest& t, bool raycastTarget) {
    // A sibling of the button, created after it under the same parent, so it comes later in the
    // canvas and lies on top.
    auto* over = platform::GameObject::Create("Over", t.buttonGo->transform()->parent());
    auto* rt = over->AddComponent<platform::RectTransform>();
    // Stretched over its parent instead of sized, so the cover reaches the button wherever the
    // canvas puts it.
    rt->SetStretch();
    auto* image = over->AddComponent<platform::Image>();
    image->color = {0, 0, 0, 0.3f};
    image->raycastTarget = raycastTarget;
}

// The last argument turns each case's name into the test's suffix, so names must be unique and
// free of spaces and punctuation. Down and up are counted apart from clicks because a press can
// end without one: released elsewhere gives 0 clicks but 1 down and 1 up.
INSTANTIATE_TEST_SUITE_P(
    Window, WindowClicks,
    ::testing::Values(
        ClickCase{"OnTheButton", nullptr, {0, 0}, {0, 0}, 1, 1, 1},
        ClickCase{"OnItsLabelBubblesUp", nullptr, {5, 5}, {5, 5}, 1, 1, 1},
        ClickCase{"BesideIt", nullptr, {-200, 0}, {-200, 0}, 0, 0, 0},
        ClickCase{"ReleasedElsewhereLetsGoWithoutClicking", nullptr, {0, 0}, {-300, -300}, 0, 1, 1},
        ClickCase{"NotInteractable", [](WindowTest& w) { w.button->interactable = false; }, {0, 0}, {0, 0}, 0, 0, 0},
        ClickCase{"CoveredByAPanel", [](WindowTest& w) { Cover(w, true); }, {0, 0}, {0, 0}, 0, 0, 0},
        ClickCase{"CoveredByAPanelThatIsNoTarget", [](WindowTest& w) { Cover(w, false); }, {0, 0}, {0, 0}, 1, 1, 1},
        ClickCase{"ButtonDisabled", [](WindowTest& w) { w.button->SetEnabled(false); }, {0, 0}, {0, 0}, 0, 0, 0},
        ClickCase{"HiddenByACanvasGroupThePointerPassesThrough",
                  [](WindowTest& w) {
                      // The group sits on the button's own object. With nothing else under the
                      // pointer there, a press that passes through must leave all three counters
                      // at 0.
                      auto* g = w.buttonGo->AddComponent<platform::CanvasGroup>();
                      g->alpha = 0;
                      g->blocksRaycasts = false;
                  },
                  {0, 0}, {0, 0}, 0, 0, 0}),
    [](const auto& test) { return std::string(test.param.name); });

// Cancelling must drop the click but keep the release, since a control that acts while held would
// otherwise stay on.
TEST_F(WindowTest, APressThatBecameADragLetsGoWithoutClicking) {
    BuildScene();
    Frames(1);
    const glm::vec2 centre = CentreOf(buttonGo);
    PushMouseButton(centre, true);
    Frames(1);
    // It has to come between the frame that handled the press and the one that handles the
    // release, because it acts on a press already under way.
    platform::UiPointer::CancelClicks();  // a scrolling strip took the pointer
    PushMouseButton(centre, false);
    Frames(1);
    EXPECT_EQ(downs, 1);
    EXPECT_EQ(ups, 1) << "a held control must let go";
    EXPECT_EQ(clicks, 0);
    // A second full press shows that the cancelling ended with the first one. The counters are not
    // reset, so the 1 expected below comes from this press alone.
    PushMouseButton(centre, true);
    Frames(1);
    PushMouseButton(centre, false);
    Frames(1);
    EXPECT_EQ(clicks, 1) << "the next press clicks again";
}

// Game code in Update may rely on a click of the same frame having been handled already; this test
// holds the engine to that order.
TEST_F(WindowTest, ClicksRunBeforeUpdateOfTheFrameThatPolledThem) {
    struct Watcher : platform::Behaviour {
        int* clicks = nullptr;
        // Starts at -1 so that an Update that never ran cannot be taken for one that saw 0 clicks.
        int seenInUpdate = -1;
        void Update() override { seenInUpdate = *clicks; }
    };
    BuildScene();
    auto* w = platform::GameObject::Create("Watcher")->AddComponent<Watcher>();
    // Points at the fixture's counter, which outlives the scene's use of it in this test, and must
    // be set before the first frame because Update dereferences it.
    w->clicks = &clicks;
    Frames(1);
    const glm::vec2 centre = CentreOf(buttonGo);
    PushMouseButton(centre, true);
    PushMouseButton(centre, false);  // down and up within one frame
    Frames(1);
    EXPECT_EQ(clicks, 1);
    // Had the listener run after Update, the watcher would have seen 0 here although `clicks` ends
    // at 1.
    EXPECT_EQ(w->seenInUpdate, 1);
}

// Checks the state flags and the drawn pixels, since a tint could be missing while the flags are
// right.
TEST_F(WindowTest, HoverAndPressTintTheButton) {
    BuildScene();
    Frames(1);
    const glm::vec2 centre = CentreOf(buttonGo);
    PushMouseMove(centre);
    Frames(1);
    EXPECT_TRUE(button->isHovered());
    PushMouseButton(centre, true);
    Frames(1);
    EXPECT_TRUE(button->isPressed());
    const glm::vec2 edge = centre + glm::vec2(-90, 0);  // yellow, clear of the label
    const auto pressed = citybus::test::PixelAt(*Capture(), static_cast<int>(edge.x), static_cast<int>(edge.y));
    // The expected colour is kButtonColor times 0.78: 1.0, 0.85 and 0.1 become 0.78, 0.663 and
    // 0.078, or (199, 169, 20) in bytes. The 8 is the sum over the three channels, room for
    // rounding.
    EXPECT_LE(citybus::test::ColourDistance(pressed, citybus::test::ToRgb({0.78f, 0.663f, 0.078f, 1})), 8);
    PushMouseButton(centre, false);
    // The release comes at the centre and the move away follows it in the same frame, so both
    // flags must be clear after a single Frames call.
    PushMouseMove({10, 400});
    Frames(1);
    EXPECT_FALSE(button->isPressed());
    EXPECT_FALSE(button->isHovered());
    button->interactable = false;
    Frames(1);
    const auto disabled = citybus::test::PixelAt(*Capture(), static_cast<int>(edge.x), static_cast<int>(edge.y));
    // The untinted colour is about (255, 217, 26), a sum near 498. The bound is red plus green,
    // 472, so the disabled button must be visibly darker without its exact tint being fixed here.
    EXPECT_LT(disabled.r + disabled.g + disabled.b,
              citybus::test::ToRgb(citybus::test::kButtonColor).r + citybus::test::ToRgb(citybus::test::kButtonColor).g);
}

// Follows one finger through Began, Moved and Ended, checking at each stage what game code reads
// from Input and, at both ends, what the button's listeners counted.
TEST_F(WindowTest, TouchesPressClickAndReachTheInputState) {
    BuildScene();
    Frames(1);
    const glm::vec2 centre = CentreOf(buttonGo);
    // PushFinger divides by the window's size, as SDL reports fingers in 0 to 1. The id 7 is
    // arbitrary, which makes the renumbering to 0 visible below.
    PushFinger(SDL_FINGERDOWN, 7, centre);
    Frames(1);
    EXPECT_EQ(downs, 1);
    // An assertion that stops the test, because the lines after it read touch 0.
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, platform::TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);  // numbered from 0 as on a phone
    // Screen pixels from the bottom left.
    EXPECT_NEAR(Input::GetTouch(0).position.x, centre.x, 1);
    // Window points count down from the top and Input counts up from the bottom, hence the height
    // minus y.
    EXPECT_NEAR(Input::GetTouch(0).position.y, H() - centre.y, 1);
    PushFinger(SDL_FINGERMOTION, 7, centre + glm::vec2(4, 0));
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, platform::TouchPhase::Moved);
    // Four points from where it went down the finger is still on the button, so this small drift
    // must count as a click.
    PushFinger(SDL_FINGERUP, 7, centre + glm::vec2(4, 0));
    Frames(1);
    // The touch must stay readable in the frame in which it ended, so game code can see the Ended
    // phase before it goes.
    EXPECT_EQ(Input::GetTouch(0).phase, platform::TouchPhase::Ended);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ups, 1);
}

// Each finger must own the control it pressed. With a single shared pointer the second press would
// take the hold from the first.
TEST_F(WindowTest, TwoFingersHoldTwoButtonsAtOnce) {
    BuildScene();
    // Anchor and pivot are the bottom left corner, which puts this button across the canvas from
    // the fixture's own at the bottom right, so the two cannot overlap.
    auto* second = AddWidget("Brake", canvas->transform(), {0, 0}, {150, 90}, {220, 110});
    second->AddComponent<platform::Image>();
    int brakeDowns = 0, brakeUps = 0;
    auto* b2 = second->AddComponent<platform::Button>();
    // These listeners hold references to the locals above, so they must not run once the test body
    // has returned.
    b2->AddPointerDown("Test.Brake(true)", [&] { ++brakeDowns; });
    b2->AddPointerUp("Test.Brake(false)", [&] { ++brakeUps; });
    Frames(1);
    PushFinger(SDL_FINGERDOWN, 1, CentreOf(buttonGo));
    PushFinger(SDL_FINGERDOWN, 2, CentreOf(second));
    Frames(1);
    EXPECT_TRUE(button->isPressed());
    EXPECT_TRUE(b2->isPressed());
    EXPECT_EQ(Input::touchCount(), 2);
    PushFinger(SDL_FINGERUP, 2, CentreOf(second));
    Frames(1);
    // Lifting finger 2 may release only the second button. The first stays pressed and its `ups`
    // stays 0.
    EXPECT_TRUE(button->isPressed());
    EXPECT_EQ(brakeUps, 1);
    EXPECT_EQ(ups, 0);
    EXPECT_EQ(brakeDowns, 1);
}

// A mouse serves as a single finger: the left button starts, moves and ends a touch, while plain
// motion and the right button start none.
TEST_F(WindowTest, MouseFeedsPositionButtonsAndATouch) {
    BuildScene();
    PushMouseMove({100, 50});
    Frames(1);
    // Compared exactly, as whole window points survive the flip: a y of 50 becomes the height
    // minus 50.
    EXPECT_EQ(Input::mousePosition(), glm::vec2(100, H() - 50));
    EXPECT_EQ(Input::touchCount(), 0);
    PushMouseButton({100, 50}, true);
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    ASSERT_EQ(Input::touchCount(), 1);  // camera swipes read touches
    EXPECT_EQ(Input::GetTouch(0).phase, platform::TouchPhase::Began);
    PushMouseMove({140, 50});
    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, platform::TouchPhase::Moved);
    // The pointer went from x 100 to x 140 at the same height, so the delta is (40, 0) for this
    // one frame.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(40, 0));
    PushMouseButton({140, 50}, false);
    // Left up and right down share a frame, which shows that the buttons are tracked apart and
    // that the right one does not prolong the left one's touch.
    PushMouseButton({140, 50}, true, SDL_BUTTON_RIGHT);
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_TRUE(Input::GetMouseButton(1));
    EXPECT_EQ(Input::GetTouch(0).phase, platform::TouchPhase::Ended);
    // One more frame clears the ended touch, although the right button is still held down.
    Frames(1);
    EXPECT_EQ(Input::touchCount(), 0);  // the right button is no touch
}

// Two SDL keys may lead to one game key, so this is a list of pairs and not a one-to-one map.
struct KeyCase {
    SDL_Keycode sdl;
    KeyCode key;
};

TEST_F(WindowTest, GameKeysArriveDownHeldAndUp) {
    // Right shift shares a game key with left shift, and the back key shares one with Escape. The
    // loop releases each key before pressing the next, so shared keys never overlap here.
    const KeyCase keys[] = {
        {SDLK_UP, KeyCode::UpArrow},    {SDLK_DOWN, KeyCode::DownArrow}, {SDLK_LEFT, KeyCode::LeftArrow},
        {SDLK_RIGHT, KeyCode::RightArrow}, {SDLK_w, KeyCode::W},         {SDLK_a, KeyCode::A},
        {SDLK_s, KeyCode::S},           {SDLK_d, KeyCode::D},            {SDLK_SPACE, KeyCode::Space},
        {SDLK_LSHIFT, KeyCode::LeftShift}, {SDLK_RSHIFT, KeyCode::LeftShift}, {SDLK_e, KeyCode::E},
        {SDLK_f, KeyCode::F},           {SDLK_g, KeyCode::G},            {SDLK_j, KeyCode::J},
        {SDLK_h, KeyCode::H},           {SDLK_c, KeyCode::C},            {SDLK_ESCAPE, KeyCode::Escape},
        {SDLK_AC_BACK, KeyCode::Escape}, {SDLK_RETURN, KeyCode::Return},
    };
    for (const KeyCase& k : keys) {
        // Names the key in any failure inside the loop, where the line number alone would not tell
        // which pair it was.
        SCOPED_TRACE(SDL_GetKeyName(k.sdl));
        PushKey(k.sdl, true);
        Frames(1);
        EXPECT_TRUE(Input::GetKeyDown(k.key));
        // A frame without new events: the down edge must last one frame only, while the held state
        // goes on.
        Frames(1);
        EXPECT_FALSE(Input::GetKeyDown(k.key));
        EXPECT_TRUE(Input::GetKey(k.key));
        PushKey(k.sdl, false);
        Frames(1);
        EXPECT_TRUE(Input::GetKeyUp(k.key));
        EXPECT_FALSE(Input::GetKey(k.key));
    }
    // A key outside the table maps to None and not to some neighbouring key.
    EXPECT_EQ(platform::SdlInput::KeyFor(SDLK_CAPSLOCK), KeyCode::None);
}

// The key-up event is never pushed, as another window would receive it. Without a release on focus
// loss the bus would go on driving.
TEST_F(WindowTest, LosingFocusReleasesHeldKeys) {
    PushKey(SDLK_w, true);
    Frames(1);
    // Without this check the final expectation would also hold if the key had never arrived.
    ASSERT_TRUE(Input::GetKey(KeyCode::W));
    PushWindowEvent(*this, SDL_WINDOWEVENT_FOCUS_LOST);
    Frames(1);
    EXPECT_FALSE(Input::GetKey(KeyCode::W));
}

// The application's pause and resume notifications follow the window: paused
// while it has lost the focus or is minimised, whichever came first, and
// resumed once it has both back.
struct PauseLog : platform::Behaviour {
    std::vector<std::string> seen;
    // One entry per call, so a notification sent twice shows up as an extra string.
    void OnApplicationPause(bool paused) override { seen.push_back(paused ? "pause" : "resume"); }
};

TEST_F(WindowTest, FocusAndMinimisingPauseAndResumeTheApplicationOnce) {
    struct Case {
        const char* name;
        std::vector<Uint8> events;
        std::vector<std::string> expected;
    };
    // The third row, step by step: minimising pauses, restoring resumes because the focus was
    // never lost, and losing it then pauses again. In the second row minimising adds nothing, as
    // the lost focus has already paused it.
    const Case cases[] = {
        {"focus lost and regained", {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED}, {"pause", "resume"}},
        {"minimised and restored",
         {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED},
         {"pause", "resume"}},
        {"restored but still without focus", {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED,
                                              SDL_WINDOWEVENT_FOCUS_LOST}, {"pause", "resume", "pause"}},
        {"repeated focus loss", {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_LOST}, {"pause"}},
        {"focus gained while running", {SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_SHOWN}, {}},
    };
    PauseLog* pauses = nullptr;
    engine.BuildScene("Pause", [&](platform::Scene&) {
        pauses = platform::GameObject::Create("Log")->AddComponent<PauseLog>();
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the "resume" that the reset after the previous case may have logged, as it does
        // after the repeated focus loss.
        pauses->seen.clear();
        // A case's events are all polled by one frame, so each change must be reported in order
        // and not only the state at the end of the frame.
        for (Uint8 event : c.events) PushWindowEvent(*this, event);
        Frames(1);
        EXPECT_EQ(pauses->seen, c.expected);
        // Back to focused and shown for the next case.
        for (Uint8 event : {SDL_WINDOWEVENT_RESTORED, SDL_WINDOWEVENT_FOCUS_GAINED}) PushWindowEvent(*this, event);
        Frames(1);
    }
}

TEST_F(WindowTest, F11TogglesFullscreen) {
    ASSERT_FALSE(desktop->window().IsFullscreen());
    PushKey(SDLK_F11, true);
    // Down and up in one frame must switch once: had the release toggled too, the window would be
    // back where it started.
    PushKey(SDLK_F11, false);
    Frames(1);
    EXPECT_TRUE(desktop->window().IsFullscreen());
    PushKey(SDLK_F11, true);
    Frames(1);
    EXPECT_FALSE(desktop->window().IsFullscreen());
}

TEST_F(WindowTest, ClosingTheWindowAsksToQuit) {
    int quits = 0;
    // The callback holds a reference to the local counter, so it belongs to this test's desktop
    // only, which the fixture makes anew for each test.
    desktop->input().onQuit = [&] { ++quits; };
    SDL_Event e{};
    e.type = SDL_QUIT;
    Push(e);
    Frames(1);
    EXPECT_EQ(quits, 1);
}

// Attaches a virtual pad to SDL, so the usual device and polling path is exercised without
// hardware.
TEST_F(WindowTest, GameControllerSticksTriggersAndButtons) {
    // SDL drops controller input while no window has keyboard focus, and
    // nothing focuses a window on the offscreen driver.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // A failed assertion returns from the test early; the destructor still resets the hint then,
    // so it does not carry over into later tests.
    struct ResetHint {
        ~ResetHint() { SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS); }
    } resetHint;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    // As many axes and buttons as SDL's controller enums have, so that the enum values can serve
    // as virtual indexes below.
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Test Pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    // The virtual axis and button setters need an open joystick handle, so the test keeps one of
    // its own beside whatever the input code opens.
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    ASSERT_TRUE(pad) << SDL_GetError();
    Frames(2);
    ASSERT_EQ(desktop->input().controllerCount(), 1);

    // Each stick axis is at full travel, so the vector (1, 1) is about 1.414 long and is cut back
    // to length 1: 1 / 1.414 = 0.707 on both. SDL's y grows downwards, so -32768 has to arrive as
    // positive.
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed up
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX, 2000);   // inside the dead zone
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    Frames(1);
    EXPECT_NEAR(Input::GetGamepadAxis(0), 0.707f, 0.01f);  // full diagonal, radial
    EXPECT_NEAR(Input::GetGamepadAxis(1), 0.707f, 0.01f);
    // 2000 of 32767 is about 0.06 of full travel. It must read as exactly 0, or a worn stick would
    // creep.
    EXPECT_EQ(Input::GetGamepadAxis(4), 0.0f);
    EXPECT_NEAR(Input::GetGamepadAxis(2), 1.0f, 0.01f);
    EXPECT_TRUE(Input::GetGamepadButtonDown(platform::GamepadButton::A));

    // The test's own handle is closed before the device is detached, so it is not left open on a
    // pad that is gone.
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
    Frames(2);
    // Unplugging must also clear the values: stick and button A were still held when the pad went,
    // and no release was sent.
    EXPECT_EQ(desktop->input().controllerCount(), 0);
    EXPECT_EQ(Input::GetGamepadAxis(0), 0.0f);
    EXPECT_FALSE(Input::GetGamepadButton(platform::GamepadButton::A));
}

}  // namespace
