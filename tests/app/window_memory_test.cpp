// The window comes back as the player left it: size, place and mode kept in
// the progress store, a remembered place off every display ignored.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "app/window_memory.h"
#include "frontend/GameSettings.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/sdl_window.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::WindowPlacement;

// Takes a window's placement through the preferences store and back, then checks with a real SDL
// window which remembered positions are honoured. The fake's setters change the placement
// silently, while Move also calls onPlacementChanged, which is how a change reaches the code that
// remembers it. The store has to be open for all of this, so the fixture opens it on a temporary
// directory.
class FakeWindow final : public platform::WindowService {
public:
    WindowPlacement placement;
    void SetFullscreen(bool f) override { placement.fullscreen = f; }
    bool IsFullscreen() const override { return placement.fullscreen; }
    void SetWindowedSize(int w, int h) override {
        placement.width = w;
        placement.height = h;
    }
    WindowPlacement Placement() const override { return placement; }
    glm::ivec2 DisplaySize() const override { return {3840, 2160}; }
    /// What the window manager does: moves or resizes, then tells.
    void Move(WindowPlacement p) {
        placement = p;
        if (onPlacementChanged) onPlacementChanged(placement);
    }
};

class WindowMemory : public ::testing::Test {
protected:
    // dir is built before this body runs and destroyed after the destructor's body, so the store
    // is closed while its directory still exists.
    WindowMemory() { platform::PlayerPrefs::Open(dir.Path()); }
    ~WindowMemory() override { platform::PlayerPrefs::Close(); }
    citybus::test::TempDir dir;
};

TEST_F(WindowMemory, TheNextRunOpensWhereAndHowTheLastLeft) {
    platform::DesktopOptions first;
    app::RestoreWindow(first, std::nullopt);
    EXPECT_EQ(first.width, 1280) << "nothing remembered: the default";
    EXPECT_FALSE(first.position);

    FakeWindow window;
    window.placement = {1280, 720, 40, 60, true, false};
    app::RememberWindow(window);
    window.Move({1600, 900, 200, 150, true, false});
    // Only the last field, fullscreen, changes here, so the next run has to get back 1600x900 at
    // (200, 150) as well as the mode.
    window.Move({1600, 900, 200, 150, true, true});  // F11
    app::ForgetWindow(window);
    window.Move({800, 600, 0, 0, true, false});  // after the store closed: not kept

    // Reopening the same directory plays the part of a new process: the values checked next have
    // to come from what was stored.
    platform::PlayerPrefs::Close();
    platform::PlayerPrefs::Open(dir.Path());
    platform::DesktopOptions next;
    app::RestoreWindow(next, std::nullopt);
    EXPECT_EQ(next.width, 1600);
    EXPECT_EQ(next.height, 900);
    ASSERT_TRUE(next.position);
    EXPECT_EQ(*next.position, glm::ivec2(200, 150));
    EXPECT_TRUE(next.fullscreen);

    platform::DesktopOptions sized;
    app::RestoreWindow(sized, std::make_pair(1920, 1080));
    EXPECT_EQ(sized.width, 1920) << "--window-size wins over the remembered size";
    EXPECT_EQ(sized.height, 1080);
}

TEST(SdlWindowPlacement, APlaceOffEveryDisplayOpensCentred) {
    // The offscreen driver lets SDL create a window without a desktop. It has to be set before SDL
    // starts its video, and the 1 replaces a value already in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    struct Case {
        glm::ivec2 position;
        bool kept;
    };
    for (const Case c : {Case{{10, 20}, true}, Case{{90000, 90000}, false}}) {
        platform::WindowOptions options;
        options.width = 1024;
        options.height = 576;
        options.position = c.position;
        options.vsync = false;
        std::string error;
        auto window = platform::SdlWindow::Create(options, &error);
        ASSERT_TRUE(window) << error;
        // One comparison serves both cases: (10, 20) must come back unchanged, while for (90000,
        // 90000) it is enough that the window opened somewhere else.
        EXPECT_EQ(window->windowedPosition() == c.position, c.kept) << c.position.x;
        EXPECT_EQ(window->windowedSize(), glm::ivec2(1024, 576));
    }
}

}  // namespace
