// The cross-promotion widgets as the game builds them, in a real window, fed
// by a loopback maker's server: the full-screen panel shows the served
// picture with its install and close controls, and the icon shows at its
// main-menu placement and goes with HideIcons. The frames are kept as test
// artefacts (test-artifacts/window/crosspromo_*.png).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/CrossPromoClientController.h"
#include "ads/CrossPromoInterstitial.h"
#include "platform/app/application.h"
#include "platform/net/web_request.h"
#include "scenes/crosspromo_ui.h"
#include "tests/platform/window_fixture.h"
#include "tests/support/http_server.h"
#include "tests/support/promo_art.h"

namespace {

using citybus::test::ColourDistance;
using citybus::test::PixelAt;
using citybus::test::Rgb;
using platform::GameObject;

// Store links are compared whole with this prefix plus a package id, so a change in either part of
// the opened link fails the install check.
constexpr const char* kStore = "https://play.google.com/store/apps/details?id=";

// Fixture that leaves the widgets built and loaded before a test body runs, so tests can use `ad`,
// `icons` and `canvas` without further waiting. Drawing and input go through the window of
// WindowTest, while the served answers come from `server`.
class CrossPromoWindow : public citybus::test::WindowTest {
public:
    // The order matters: the settings name the server and the answers are registered before the
    // scene is built, so requests made from the first frame on already find both. A fatal
    // assertion here makes gtest skip the test body but still run TearDown.
    void SetUp() override {
        WindowTest::SetUp();
        // Application settings are shared by the whole process, so the old ones are kept for
        // TearDown to put back.
        saved_ = platform::Application::settings();
        platform::Settings s;
        s.packageId = "com.citybus.game";
        s.crossPromoServer = server.Address("");
        s.headless = true;  // store pages are recorded, not opened
        platform::Application::Configure(s);

        server.Text("/CrossPromotion/GroupsController.php", "Group2");
        server.Text("/CrossPromotion/EnableController.php", "1");
        // The key has to equal the group name served above, or the list would hold no entry for
        // this player.
        server.Text("/CrossPromotion/MoreApps.json", R"({"Group2":["com.maker.truckrally","com.maker.taxirush"]})");
        // Same order as the served list: index i ties a package id to its icon and its entry in
        // `pictures`. The panel test relies on index 0 being the truckrally picture.
        const std::vector<std::string> ids = {"com.maker.truckrally", "com.maker.taxirush"};
        for (int i = 0; i < 2; ++i) {
            pictures.push_back(citybus::test::PromoPictureJpeg(1280, 720, i));
            server.Text("/CrossPromotion/Icons/" + ids[i] + ".png", citybus::test::PromoIconPng(256, i), 200, "image/png");
            server.Text("/CrossPromotion/Interstitials/" + ids[i] + ".jpg", pictures.back(), 200, "image/jpeg");
        }
        engine.BuildScene("Splash", [&](platform::Scene&) {
            auto* cam = GameObject::Create("Main Camera");
            cam->AddComponent<platform::Camera>()->backgroundColor = {0.05f, 0.08f, 0.15f, 1};
            scenes::BuildCrossPromotion(GameObject::Create("QXAllPlugins"));
        });
        ad = ads::CrossPromoInterstitial::Instance;
        icons = ads::CrossPromoClientController::Instance;
        ASSERT_TRUE(ad && icons);
        canvas = ad->_interstitialPanel->GetComponentInParent<platform::Canvas>();
        // The answers arrive over a real loopback connection, so the loop gives them wall-clock
        // time as well as frames. It ends once both the panel and the icon are ready, or after
        // 2000 rounds, at least 4 seconds of sleeping. The two assertions below then tell which
        // one was late.
        for (int i = 0; i < 2000 && !(ad->isLoaded() && !icons->currentURL.empty()); ++i) {
            Frames(1);
            SDL_Delay(2);
        }
        ASSERT_TRUE(ad->isLoaded());
        ASSERT_FALSE(icons->currentURL.empty());
    }
    void TearDown() override {
        platform::Application::Configure(saved_);
        WindowTest::TearDown();
    }

    /// Window point of a canvas point of the cross-promotion canvases.
    glm::vec2 Window(glm::vec2 canvasPoint) { return desktop->ui().CanvasToWindow(*canvas, canvasPoint); }
    // GetCanvasRect gives a corner and a size in canvas units; half the size is added before
    // converting to window pixels. A widget at x 500 with width 280 gives canvas x 640.
    glm::vec2 CentreOfWidget(const std::string& path) {
        GameObject* go = GameObject::Find(path);
        EXPECT_TRUE(go) << path;
        const platform::Rect r = go->GetComponent<platform::RectTransform>()->GetCanvasRect();
        return Window({r.x + r.width / 2, r.y + r.height / 2});
    }
    // Press and release fall in separate frames, so the interface sees the button go down and then
    // up. The move comes first so that the press already lands at `p`.
    void ClickAt(glm::vec2 p) {
        PushMouseMove(p);
        PushMouseButton(p, true);
        Frames(1);
        PushMouseButton(p, false);
        Frames(1);
    }

    citybus::test::LoopbackServer server;
    // The JPEG bytes exactly as served, kept so that a test can decode them again for comparison.
    std::vector<std::string> pictures;
    platform::Ref<ads::CrossPromoInterstitial> ad;
    platform::Ref<ads::CrossPromoClientController> icons;

private:
    platform::Settings saved_;
};

TEST_F(CrossPromoWindow, TheFullScreenPanelShowsTheServedPicture) {
    ad->showInterstitial();
    Frames(3);
    auto frame = Capture();
    ASSERT_TRUE(frame);
    std::string error;
    ASSERT_TRUE(platform::EncodePng(*frame, citybus::test::ArtifactPath("crosspromo_interstitial.png"), &error)) << error;

    // Away from the controls, the window shows the served picture itself.
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(pictures[0].data()), pictures[0].size());
    // Decoding the same JPEG puts the compression losses on both sides of the comparison, leaving
    // the tolerance of 24 for scaling and drawing.
    const auto served = platform::LoadImage(bytes).texture;
    ASSERT_TRUE(served);
    // The grid has 9 rows and 27 columns, 243 points in all, so more than 218 of them must match.
    int matching = 0, looked = 0;
    for (int y = 260; y < 440; y += 20)
        for (int x = 100; x < 1180; x += 40) {
            // Picture rows count down from the top while canvas y counts up from the bottom: row
            // 260 is canvas y 460.
            const glm::vec2 w = Window({static_cast<float>(x), static_cast<float>(720 - y)});
            ++looked;
            if (ColourDistance(PixelAt(*frame, static_cast<int>(w.x), static_cast<int>(w.y)),
                               PixelAt(*served, x, y)) <= 24)
                ++matching;
        }
    EXPECT_GT(matching, looked * 9 / 10);

    // The install pill is green, and pressing it opens the store page.
    const glm::vec2 install = CentreOfWidget("QXAllPlugins/CrossPromoInterstitial/InterstitialPanel/InstallButton");
    const Rgb pill = PixelAt(*frame, static_cast<int>(install.x) - 120, static_cast<int>(install.y));
    EXPECT_TRUE(pill.g > 140 && pill.g > pill.r * 2) << pill.r << "," << pill.g << "," << pill.b;
    // The list of opened pages belongs to the process and may hold entries from earlier tests, so
    // the growth is checked and not the total.
    const auto opened = platform::Application::openedUrls().size();
    ClickAt(install);
    ASSERT_EQ(platform::Application::openedUrls().size(), opened + 1);
    EXPECT_EQ(platform::Application::openedUrls().back(), std::string(kStore) + "com.maker.truckrally");

    // The close control takes the panel away.
    ClickAt(CentreOfWidget("QXAllPlugins/CrossPromoInterstitial/InterstitialPanel/CloseButton"));
    EXPECT_FALSE(ad->_interstitialPanel->activeSelf());
}

TEST_F(CrossPromoWindow, TheIconShowsAtItsMenuPlacementAndGoesWithHideIcons) {
    icons->ShowIcons(ads::ScreeName::MainMenu);
    Frames(60);  // past the pop of "IconAnim"
    auto shown = Capture();
    ASSERT_TRUE(platform::EncodePng(*shown, citybus::test::ArtifactPath("crosspromo_icon.png")));
    const ads::CrossPromoModel menu = scenes::CrossPromoPlacements()[0];
    // The placement's y is an offset from the top edge of the 720-unit canvas, negative downwards:
    // -100 would give canvas y 620.
    const glm::vec2 centre = Window({menu.iconPosition.x, 720 + menu.iconPosition.y});
    // Counts strongly red pixels in a square reaching `half` pixels to every side of `c`. The same
    // count serves for the icon shown and hidden.
    auto badgeRed = [](const platform::Texture2D& t, glm::vec2 c, float half) {
        int n = 0;
        for (int y = static_cast<int>(c.y - half); y < c.y + half; ++y)
            for (int x = static_cast<int>(c.x - half); x < c.x + half; ++x) {
                const Rgb p = PixelAt(t, x, y);
                if (p.r > 180 && p.g < 80 && p.b < 90) ++n;
            }
        return n;
    };
    // Icon width in window pixels times 0.6, not 0.5, so the square reaches a tenth of the width
    // past each side and includes a badge that overhangs the card. A 100-pixel icon gives a
    // 120-pixel square.
    const float half = menu.iconSize.x * canvas->ScaleFactor() * 0.6f;
    EXPECT_GT(badgeRed(*shown, centre, half), 50) << "the red AD badge";
    // The icon's own picture fills the card's middle.
    const Rgb middle = PixelAt(*shown, static_cast<int>(centre.x), static_cast<int>(centre.y - half * 0.5f));
    // 13, 20, 38 is the camera's background colour in bytes: 0.05, 0.08 and 0.15 times 255,
    // rounded.
    EXPECT_GT(ColourDistance(middle, {13, 20, 38}), 100) << "not the background";

    // Tapping the icon opens the store page of the icon on show.
    const auto opened = platform::Application::openedUrls().size();
    ClickAt(centre);
    ASSERT_EQ(platform::Application::openedUrls().size(), opened + 1);
    EXPECT_EQ(platform::Application::openedUrls().back(), icons->currentURL);

    // The same square and centre are measured again after one frame, so the icon must be gone at
    // once, without a fade, and the background must show in its place.
    icons->HideIcons();
    Frames(1);
    auto hidden = Capture();
    EXPECT_EQ(badgeRed(*hidden, centre, half), 0) << "neither the badge nor its label stays";
    EXPECT_LE(ColourDistance(PixelAt(*hidden, static_cast<int>(centre.x), static_cast<int>(centre.y)), {13, 20, 38}), 12);
}

}  // namespace
