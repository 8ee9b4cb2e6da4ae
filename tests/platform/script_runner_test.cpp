/*
 * Runs short text scripts against a small scene of HUD buttons and checks the clicks, key states,
 * waits, log messages and object listing that result. Control passes back and forth: Step carries
 * out commands until one needs time and returns how many frames to run, the caller runs them and
 * calls Step again, and 0 means the script is finished. A failing command marks the run as failed
 * but does not end it. The last test stands apart and checks which addresses may be handed to a
 * browser.
 */
#include <chrono>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/app/application.h"
#include "platform/app/script_runner.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "tests/support/engine_fixture.h"

using namespace platform;

namespace {

class ScriptRunnerTest : public citybus::test::EngineTest {
protected:
    // Counters raised by the listeners below. held goes up on pointer down and down on pointer up,
    // so 1 means the pedal is still pressed.
    int pauses = 0, levels = 0, held = 0;
    Button* pause = nullptr;
    Button* locked = nullptr;
    GameObject* hidden = nullptr;
    InputState input;

    void SetUp() override {
        engine.AddSystem(&input);
        engine.BuildScene("S", [&](Scene&) {
            auto* canvas = GameObject::Create("HUD");
            canvas->AddComponent<Canvas>();
            pause = GameObject::Create("PauseButton", canvas->transform())->AddComponent<Button>();
            pause->AddListener("UIManager.PauseBtn()", [this] { ++pauses; });
            locked = GameObject::Create("Level3", canvas->transform())->AddComponent<Button>();
            locked->AddListener("LevelSelection.LevelClicked(3)", [this] { ++levels; });
            // The listener stays bound, so a click that got through by mistake would show in
            // levels.
            locked->interactable = false;
            auto* open = GameObject::Create("Level1", canvas->transform())->AddComponent<Button>();
            open->AddListener("LevelSelection.LevelClicked(1)", [this] { ++levels; });
            auto* pedal = GameObject::Create("Pedal", canvas->transform())->AddComponent<Button>();
            pedal->AddPointerDown("GameControl.AccelDown()", [this] { ++held; });
            pedal->AddPointerUp("GameControl.AccelUp()", [this] { --held; });
            hidden = GameObject::Create("Hidden", canvas->transform());
            hidden->AddComponent<Button>()->AddListener("UIManager.ResumeBtn()", [] {});
            hidden->SetActive(false);
        });
    }

    /// Runs the whole script against the engine, as the app's loop does.
    ScriptRunner Run(const std::string& text) {
        // The returned runner still points at this function's local stream, so callers ask it for
        // results and do not step it further.
        ScriptRunner runner;
        std::ostringstream out;
        runner.out = &out;
        runner.Parse(text);
        // The bound keeps a script that does not finish from hanging the test.
        for (int guard = 0; guard < 10000; ++guard) {
            const int frames = runner.Step(engine, kFrame);
            if (frames == 0) break;
            Frames(frames);
        }
        tree = out.str();
        return runner;
    }
    std::string tree;
};

TEST_F(ScriptRunnerTest, ClicksByPathAndByOperation) {
    // An operation may be named without its parentheses, as the second click shows. With an
    // argument it picks out one button: (1) reaches Level1, not the locked Level3.
    ScriptRunner r = Run(
        "# comment line\n"
        "click HUD/PauseButton\n"
        "click @UIManager.PauseBtn\n"
        "click @LevelSelection.LevelClicked(1)\n"
        "hold HUD/Pedal down\n");
    EXPECT_FALSE(r.Failed());
    EXPECT_EQ(pauses, 2);
    EXPECT_EQ(levels, 1);
    // Only the press was scripted, so no release has brought the count back to 0.
    EXPECT_EQ(held, 1);
}

TEST_F(ScriptRunnerTest, MissingInactiveOrLockedButtonsFailTheRunAndItGoesOn) {
    struct Case {
        const char* line;
        const char* logged;
    };
    const Case cases[] = {
        {"click HUD/Nope", "no active button at HUD/Nope"},
        {"click HUD/Hidden", "no active button at HUD/Hidden"},
        {"click HUD/Level3", "is not interactable"},
        {"click @LevelSelection.LevelClicked(3)", "no active, interactable button is bound to"},
        {"key NoSuchKey tap", "unknown key"},
        {"autoplay on", "autoplay is not available"},
        {"flyaway", "unknown command"},
    };
    // Each bad line is followed by a good click, so seven cases must leave pauses at 7. The log is
    // cleared so that a message from an earlier case cannot satisfy this one.
    for (const Case& c : cases) {
        log->Clear();
        ScriptRunner r = Run(std::string(c.line) + "\nclick HUD/PauseButton\n");
        EXPECT_TRUE(r.Failed()) << c.line;
        EXPECT_TRUE(log->Contains(c.logged)) << c.line;
    }
    EXPECT_EQ(pauses, static_cast<int>(std::size(cases))) << "later commands still run";
}

TEST_F(ScriptRunnerTest, WaitRunsFramesAndKeyTapLastsOneFrame) {
    const int64_t before = Time::frameCount();
    ScriptRunner r = Run("wait 0.5\nsleep 0.25\nframes 3\nkey Escape down\n");
    EXPECT_FALSE(r.Failed());
    // At 60 frames a second the wait gives 30 frames, the sleep 15 and the frames command 3, which
    // makes 48; the key command adds none.
    EXPECT_EQ(Time::frameCount() - before, 48) << "a sleep runs the frames of a wait, paced by the app";
    Frames(1);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    Frames(1);
    // GetKeyDown reports only the frame in which the key went down, while GetKey stays true as
    // long as it is held.
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
}

// In a window a frame lasts what it lasts; the app tells each Step the time
// the next frame advances the game by.
TEST_F(ScriptRunnerTest, AWaitLastsItsSecondsOfFrameTimeWhateverTheFrameRate) {
    struct Case {
        const char* name;
        double (*dt)(int frame);  // the frame time of each frame
        double maxDt;
    };
    const Case cases[] = {
        {"headless, the fixed step", [](int) { return kFrame; }, kFrame},
        {"a window at 13 fps", [](int) { return 1.0 / 13; }, 1.0 / 13},
        {"a window at 144 fps", [](int) { return 1.0 / 144; }, 1.0 / 144},
        {"a window that slows down after its first frames", [](int f) { return f < 3 ? kFrame : 1.0 / 13; }, 1.0 / 13},
        {"a window whose frames come unevenly", [](int f) { return f % 3 == 0 ? 0.1 : 0.004; }, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* verb : {"wait", "sleep"}) {
            ScriptRunner r;
            r.Parse(std::string(verb) + " 5\n");
            double gameTime = 0;
            int frame = 0;
            // Step is told the length of the coming frame only, so the length is looked up anew
            // each time. The limit on frames ends the loop if a wait does not finish.
            for (int n; frame < 100000 && (n = r.Step(engine, c.dt(frame))) > 0;) {
                for (int i = 0; i < n; ++i, ++frame) {
                    const double dt = c.dt(frame);
                    engine.Tick(dt);
                    gameTime += dt;
                }
            }
            EXPECT_GE(gameTime, 5 - 1e-9) << verb;
            // A wait may overshoot by less than one longest frame. In the window that slows down,
            // three frames give 0.05 s and 65 more give 5 s, so it ends at 5.05 s. A count of 300
            // frames fixed at the start would have run for almost 23 s. The lower bound allows for
            // rounding in the sum.
            EXPECT_LT(gameTime, 5 + c.maxDt) << verb << " ran " << frame << " frames";
        }
    }
}

TEST_F(ScriptRunnerTest, WaitForRunsFramesUntilTheObjectIsActiveAndFailsWhenItNeverComes) {
    ScriptRunner r;
    r.Parse("waitfor HUD/Hidden\nclick HUD/PauseButton\n");
    int frames = 0;
    for (int step = 0; step < 100; ++step) {
        if (step == 5) hidden->SetActive(true);  // as a download would bring it
        const int n = r.Step(engine, kFrame);
        if (n == 0) break;
        frames += n;
        Frames(n);
    }
    EXPECT_FALSE(r.Failed());
    // Steps 0 to 4 ask for one frame each. At step 5 the object is active, and the click runs in
    // that same Step without asking for another frame.
    EXPECT_EQ(frames, 5);
    EXPECT_EQ(pauses, 1) << "the next command runs once it is there";

    hidden->SetActive(false);
    ScriptRunner never;
    never.waitForSeconds = 0.02;
    never.Parse("waitfor HUD/Hidden\nclick HUD/PauseButton\n");
    for (int step = 0; step < 10000; ++step) {
        const int n = never.Step(engine, kFrame);
        if (n == 0) break;
        Frames(n);
        // Lets real time pass along with the frames, so the limit of 0.02 s is reached long before
        // the 10,000 steps run out.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(never.Failed());
    EXPECT_TRUE(log->Contains("nothing active at HUD/Hidden"));
    // One click came from the first script and one from this script, after its waitfor gave up.
    EXPECT_EQ(pauses, 2) << "and the run goes on";
}

TEST_F(ScriptRunnerTest, TreeListsActiveObjectsWithComponentsAndBindings) {
    Run("tree\n");
    EXPECT_NE(tree.find("HUD/PauseButton [Untagged] Transform,Button {interactable; UIManager.PauseBtn()}"),
              std::string::npos)
        << tree;
    EXPECT_NE(tree.find("HUD/Level3 [Untagged] Transform,Button {not interactable"), std::string::npos);
    EXPECT_EQ(tree.find("HUD/Hidden"), std::string::npos) << "inactive objects are not listed";
}

TEST_F(ScriptRunnerTest, TreeQuotesEachLabelsCurrentTextAfterTheComponents) {
    struct Case {
        std::string text, printed;
    };
    const Case cases[] = {
        {"1200 ", R"("1200 ")"},
        {"", R"("")"},
        {"SAY \"HI\"\\", R"("SAY \"HI\"\\")"},
        {"TWO\nLINES\t", R"("TWO\nLINES\t")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        pause->gameObject()->AddComponent<Text>()->text = c.text;
        Run("tree\n");
        // The line break after the label ensures that nothing else follows it, and that quotes,
        // backslashes, tabs and line breaks in the text are escaped so that the entry stays on one
        // line.
        EXPECT_NE(tree.find("HUD/PauseButton [Untagged] Transform,Button,Text {interactable; UIManager.PauseBtn()} " +
                            c.printed + "\n"),
                  std::string::npos)
            << tree;
        // The label must be gone before the next case adds its own, or the button would carry two
        // Text components and the expected line would not match.
        platform::Object::Destroy(pause->gameObject()->GetComponent<Text>());
        Frames(1);
    }
}

TEST(ApplicationUrls, OnlyWebAndStoreAddressesReachTheBrowser) {
    struct Case {
        std::string url;
        std::string expected;  // empty: refused
    };
    // A store link is rewritten to its web address, and only with a usable package id: an empty id
    // or one with other characters refuses the whole link; it is not trimmed to fit. A space
    // refuses a web address too.
    const Case cases[] = {
        {"https://example.org/privacy", "https://example.org/privacy"},
        {"http://example.org", "http://example.org"},
        {"market://details?id=com.citybus.game", "https://play.google.com/store/apps/details?id=com.citybus.game"},
        {"market://details?id=com.x;rm -rf", ""},
        {"market://details?id=", ""},
        {"file:///etc/passwd", ""},
        {"javascript:alert(1)", ""},
        {"--help", ""},
        {"https://example.org/a b", ""},
    };
    for (const Case& c : cases) {
        auto got = Application::BrowserAddressFor(c.url);
        // A refusal comes back as an empty optional, which value_or turns into the empty string
        // used in the table.
        EXPECT_EQ(got.value_or(""), c.expected) << c.url;
    }
}

}  // namespace
