// Screenshots of the real binary rendered on software OpenGL (SDL's offscreen
// driver; no display needed). The PNGs stay in the build folder under
// screenshots/ as test artefacts.
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <gtest/gtest.h>

#include "platform/image/texture.h"
#include "tests/e2e/pictures.h"
#include "tests/e2e/run_binary.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace citybus::test;

// Distinct colours on a coarse grid: a blank or broken frame has one or two.
size_t DistinctColours(const platform::Texture2D& t) {
    std::set<uint32_t> colours;
    for (int y = 0; y < t.Height(); y += 8)
        for (int x = 0; x < t.Width(); x += 8) {
            const uint8_t* p = &t.Pixels()[static_cast<size_t>((y * t.Width() + x) * 4)];
            colours.insert(static_cast<uint32_t>(p[0] >> 3) << 10 | static_cast<uint32_t>(p[1] >> 3) << 5 | (p[2] >> 3));
        }
    return colours.size();
}

// Share of pixels that differ noticeably between two frames.
double ChangedShare(const platform::Texture2D& a, const platform::Texture2D& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return 1;
    size_t changed = 0;
    const size_t pixels = a.Pixels().size() / 4;
    for (size_t i = 0; i < pixels; ++i) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d += std::abs(a.Pixels()[i * 4 + c] - b.Pixels()[i * 4 + c]);
        if (d > 30) ++changed;
    }
    return static_cast<double>(changed) / static_cast<double>(pixels);
}

TEST(Screenshot, MainMenuAndLevelList) {
    TempDir dir;
    const auto out = ArtefactDir();
    const std::string menu = (out / "main_menu.png").string(), list = (out / "level_list.png").string();
    const std::string script = dir.File("shots.txt").string();
    WriteFile(script, "wait 1.5\nscreenshot " + menu +
                                         "\nclick MainMenu/MainPanel/PlayButton\nwait 0.5\nscreenshot " + list + "\n");
    auto r = RunGame({"--headless", "--data-dir", dir.File("data").string(), "--script", script});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    auto m = LoadPng(menu), l = LoadPng(list);
    ASSERT_TRUE(m && l);
    EXPECT_EQ(m->Width(), 1280);
    EXPECT_EQ(m->Height(), 720);
    EXPECT_GT(DistinctColours(*m), 4u) << "the main menu is a flat frame";
    // The title and the Play button stand out from the background.
    const auto background = Mean(*m, {10, 150, 100, 40});
    EXPECT_GT(Distance(Mean(*m, {520, 45, 240, 55}), background), 20) << "no title text";
    EXPECT_GT(Distance(Mean(*m, {470, 230, 340, 80}), background), 60) << "no Play button";
    EXPECT_GT(ChangedShare(*m, *l), 0.05) << "the level list looks like the main menu";
    EXPECT_GT(DistinctColours(*l), 4u);
}

TEST(Screenshot, GameplayHudWhileDrivingAndTheLevelCompletePanel) {
    TempDir dir;
    const auto out = ArtefactDir();
    const std::string early = (out / "gameplay_driving_1.png").string(), later = (out / "gameplay_driving_2.png").string();
    const std::string drive = dir.File("drive.txt").string();
    WriteFile(drive, "frames 2\nclick HUD/ObjectivePanel/CloseButton\nhold HUD/ControllerUI/Accelerate down\n"
                                    "wait 1\nscreenshot " + early + "\nwait 1.5\nscreenshot " + later + "\n");
    auto r = RunGame({"--headless", "--level", "0", "--data-dir", dir.File("drive").string(), "--script", drive});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto a = LoadPng(early), b = LoadPng(later);
    ASSERT_TRUE(a && b);
    EXPECT_GT(DistinctColours(*a), 8u) << "a flat or broken gameplay frame";
    // The pause button (top right) stands out from the sky and the city.
    EXPECT_GT(Distance(Mean(*a, {1200, 22, 50, 50}), Mean(*a, {560, 5, 40, 20})), 40) << "no HUD over the view";
    EXPECT_GT(ChangedShare(*a, *b), 0.05) << "the picture does not change as the bus moves";

    const std::string complete = (out / "level_complete.png").string();
    const std::string play = dir.File("play.txt").string();
    WriteFile(play, "autoplay on\nwait 40\nscreenshot " + complete + "\ntree\n");
    auto done = RunGame({"--headless", "--level", "0", "--data-dir", dir.File("play").string(), "--script", play});
    ASSERT_EQ(done.exitCode, 0) << done.err;
    ASSERT_NE(done.out.find("HUD/LevelCompletePanel ["), std::string::npos) << "the bot did not finish level 0";
    auto c = LoadPng(complete);
    ASSERT_TRUE(c);
    // The panel's title and the reward stand out from the darkened scene.
    EXPECT_GT(Distance(Mean(*c, {460, 190, 360, 40}), Mean(*c, {20, 680, 60, 30})), 40) << "no complete panel";
    EXPECT_GT(Distance(Mean(*c, {500, 432, 280, 76}), Mean(*c, {20, 680, 60, 30})), 60) << "no next button";
}

}  // namespace
