// The game as a desktop player meets it, through the real binary: the HUD
// at two window sizes (rendered offscreen), the menu's keyboard focus, the
// level list scrolled both ways, and a terminal that stays quiet. The PNGs
// stay in the build folder under screenshots/.
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "platform/image/texture.h"
#include "platform/prefs/player_prefs.h"
#include "tests/e2e/pictures.h"
#include "tests/e2e/run_binary.h"
#include "tests/support/temp_dir.h"

namespace {

using citybus::test::ArtefactDir;
using citybus::test::LoadPng;

using citybus::test::RunGame;

using Rgb = std::array<int, 3>;

// Pixels in the region (fractions of the picture, from the top left) within
// `tolerance` of `colour`, summed over the channels.
int CountNear(const platform::Texture2D& t, Rgb colour, int tolerance, float x0, float y0, float x1, float y1) {
    int n = 0;
    for (int y = static_cast<int>(y0 * t.Height()); y < static_cast<int>(y1 * t.Height()); ++y)
        for (int x = static_cast<int>(x0 * t.Width()); x < static_cast<int>(x1 * t.Width()); ++x) {
            const uint8_t* p = &t.Pixels()[static_cast<size_t>((y * t.Width() + x) * 4)];
            if (std::abs(p[0] - colour[0]) + std::abs(p[1] - colour[1]) + std::abs(p[2] - colour[2]) <= tolerance) ++n;
        }
    return n;
}

// A data folder with its progress store set up by `fill`.
std::string DataDir(citybus::test::TempDir& dir, const std::string& name, const std::function<void()>& fill) {
    const std::string path = dir.File(name).string();
    platform::PlayerPrefs::Open(path);
    fill();
    platform::PlayerPrefs::Close();
    return path;
}

constexpr Rgb kMarkerYellow{255, 217, 25};  // the guidance marker's arrow
constexpr Rgb kStreetGrey{120, 128, 140};   // the minimap's streets
constexpr Rgb kFocusGold{255, 217, 38};     // the keyboard focus frame

TEST(DesktopScreens, TheHudShowsTheMapAndTheEdgeMarkerAtBothSizes) {
    citybus::test::TempDir dir;
    const std::string data = DataDir(dir, "data", [] { platform::PlayerPrefs::SetInt("ONSCREENCONTROLS", 1); });
    for (const char* size : {"1280x720", "1920x1080"}) {
        SCOPED_TRACE(size);
        const std::string shot = (ArtefactDir() / (std::string("hud_") + size + ".png")).string();
        const std::string script = dir.File(std::string("hud_") + size + ".txt").string();
        // Backing away from the first gate with the wheels turned right
        // swings the nose left: the gate ends off to the right.
        citybus::test::WriteFile(script, "frames 2\nclick HUD/ObjectivePanel/CloseButton\n"
                                         "hold HUD/ControllerUI/Reverse down\nhold HUD/ControllerUI/SteerRight down\n"
                                         "wait 4\nscreenshot " + shot + "\n");
        // Frames of 1/30 s: the same drive in half the pictures.
        auto r = RunGame({"--headless", "--level", "0", "--window-size", size, "--dt", "0.0333333", "--data-dir", data,
                          "--script", script});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        auto t = LoadPng(shot);
        ASSERT_TRUE(t);
        EXPECT_EQ(std::to_string(t->Width()) + "x" + std::to_string(t->Height()), size);
        // The map in the top right corner shows its streets.
        const int streets = CountNear(*t, kStreetGrey, 24, 0.83f, 0.14f, 0.99f, 0.42f);
        EXPECT_GT(streets, t->Width() * t->Height() / 200) << "no street grid on the minimap";
        // The marker waits at the right of the open view, not in the middle.
        const int right = CountNear(*t, kMarkerYellow, 40, 0.74f, 0.2f, 0.88f, 0.7f);
        // Above the bus, whose paint is yellow too.
        const int middle = CountNear(*t, kMarkerYellow, 40, 0.3f, 0.2f, 0.7f, 0.55f);
        EXPECT_GT(right, t->Width() / 8) << "no guidance marker at the edge";
        EXPECT_LT(middle, right);
    }
}

TEST(DesktopScreens, TheMainMenuDrawsTheKeyboardFocus) {
    citybus::test::TempDir dir;
    const std::string before = (ArtefactDir() / "main_menu_mouse.png").string();
    const std::string after = (ArtefactDir() / "main_menu_focus.png").string();
    const std::string script = dir.File("focus.txt").string();
    citybus::test::WriteFile(script, "wait 1.5\nscreenshot " + before + "\nkey Down tap\nframes 2\nkey Down tap\nframes 2\nscreenshot " +
                                         after + "\n");
    auto r = RunGame({"--headless", "--data-dir", dir.File("data").string(), "--script", script});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto a = LoadPng(before), b = LoadPng(after);
    ASSERT_TRUE(a && b);
    // Nobody used the keyboard yet: no frame. Then the frame sits round
    // GARAGE (the first press shows it on PLAY, the second moves it down).
    const float garage[] = {280.0f / 1280, 356.0f / 720, 620.0f / 1280, 444.0f / 720};
    EXPECT_LT(CountNear(*a, kFocusGold, 40, garage[0] - 0.01f, garage[1], garage[2] + 0.01f, garage[3]), 20);
    EXPECT_GT(CountNear(*b, kFocusGold, 40, garage[0] - 0.01f, garage[1], garage[2] + 0.01f, garage[3]), 600);
    EXPECT_LT(CountNear(*b, kFocusGold, 40, 0.35f, 0.29f, 0.65f, 0.45f), 40) << "PLAY lost the frame";
}

TEST(DesktopScreens, TheLevelListScrollsToTheLastLevelAndBackToTheFirst) {
    citybus::test::TempDir dir;
    const std::string data = DataDir(dir, "data", [] { platform::PlayerPrefs::SetInt("CUNLOCKEDLEVELS", 19); });
    const std::string last = (ArtefactDir() / "level_list_last.png").string();
    const std::string first = (ArtefactDir() / "level_list_first.png").string();
    // Play shows the test interstitial first (2 s).
    std::string text = "wait 1.5\nclick MainMenu/MainPanel/PlayButton\nwait 3\nscreenshot " + last + "\n";
    for (int i = 0; i < 20; ++i) text += "key Left tap\n";
    text += "frames 2\nscreenshot " + first + "\ntree\n";
    const std::string script = dir.File("list.txt").string();
    citybus::test::WriteFile(script, text);
    auto r = RunGame({"--headless", "--data-dir", data, "--script", script});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto l = LoadPng(last), f = LoadPng(first);
    ASSERT_TRUE(l && f);
    // Open tiles are pale blue: the strip's last tile at the right, then the
    // first at the left with the focus frame round it.
    auto white = [](const platform::Texture2D& t, float x0, float x1) { return CountNear(t, {205, 225, 250}, 70, x0, 0.40f, x1, 0.56f); };
    EXPECT_GT(white(*l, 0.80f, 0.90f), 2000) << "level 20 is not at the right of the list";
    EXPECT_GT(white(*f, 0.05f, 0.15f), 2000) << "level 1 is not at the left of the list";
    EXPECT_GT(CountNear(*f, kFocusGold, 40, 0.02f, 0.36f, 0.19f, 0.64f), 400) << "no focus on level 1";
    EXPECT_NE(r.out.find("LevelsGrid/Level20 "), std::string::npos) << "the last level has a tile";
}

TEST(DesktopTerminal, ShowsWarningsAndErrorsOnlyUnlessVerbose) {
    citybus::test::TempDir dir;
    const std::string data = dir.File("data").string();
    auto quiet = citybus::test::RunGameQuiet({"--headless", "--level", "0", "--seconds", "2", "--data-dir", data});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.err.find("I "), std::string::npos) << quiet.err;
    const std::string log = citybus::test::ReadFile(data + "/citybus.log");
    EXPECT_NE(log.find(" I TotalVehicleInLevel:1"), std::string::npos) << "the log file keeps everything:\n" << log;

    auto loud = citybus::test::RunGameQuiet({"--headless", "--level", "0", "--seconds", "2", "--data-dir", data, "--verbose"});
    ASSERT_EQ(loud.exitCode, 0) << loud.err;
    EXPECT_NE(loud.err.find("I TotalVehicleInLevel:1"), std::string::npos) << loud.err;
}

}  // namespace
