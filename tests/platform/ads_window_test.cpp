// The ad sandbox and the native popup in a real window: a banner drawn at its
// place and size, the full-screen test ad covering the game and closed with
// the mouse, and the modal alert dialog. The frames are kept as test
// artefacts (test-artifacts/window/ads_*.png).
#include <string>

#include <gtest/gtest.h>

#include "platform/adclients/ad_sandbox.h"
#include "platform/adclients/admob.h"
#include "platform/android/java_bridge.h"
#include "platform/audio/audio.h"
#include "platform/image/texture.h"
#include "tests/platform/window_fixture.h"

namespace {

using citybus::test::ColourDistance;
using citybus::test::PixelAt;
using citybus::test::Rgb;
using platform::adclients::AdFormat;
using platform::adclients::AdNetwork;
using platform::adclients::AdSandbox;

class AdsWindow : public citybus::test::WindowTest {
public:
    void SetUp() override {
        WindowTest::SetUp();
        AdSandbox::Configure(platform::adclients::SandboxConfig::Default());
        BuildScene();
        Frames(2);
    }
    void TearDown() override {
        platform::AudioListener::SetPause(false);
        WindowTest::TearDown();
    }
    void Save(const platform::Texture2D& frame, const std::string& name) {
        std::string error;
        ASSERT_TRUE(platform::EncodePng(frame, citybus::test::ArtifactPath(name), &error)) << error;
    }
    /// Window point of a canvas point (1280 x 720 reference, origin bottom left).
    glm::vec2 At(glm::vec2 canvasPoint) { return desktop->ui().CanvasToWindow(*canvas, canvasPoint); }
    Rgb Pixel(const platform::Texture2D& frame, glm::vec2 canvasPoint) {
        const glm::vec2 w = At(canvasPoint);
        return PixelAt(frame, static_cast<int>(w.x), static_cast<int>(w.y));
    }
    void ClickAt(glm::vec2 canvasPoint) {
        const glm::vec2 p = At(canvasPoint);
        PushMouseMove(p);
        PushMouseButton(p, true);
        Frames(1);
        PushMouseButton(p, false);
        Frames(1);
    }
};

TEST_F(AdsWindow, ABannerSitsAtItsPlaceAndTheFullScreenAdCoversTheGameUntilClosed) {
    platform::adclients::admob::BannerView banner("unit/banner", platform::adclients::admob::AdSize::Banner(),
                                                  platform::adclients::admob::AdPosition::Top);
    banner.LoadAd({});
    Frames(40);
    auto frame = Capture();
    ASSERT_TRUE(frame);
    Save(*frame, "ads_banner.png");
    const Rgb bannerLight{245, 245, 247};  // the banner's light background
    // 480 x 75 canvas units at the top centre.
    EXPECT_LE(ColourDistance(Pixel(*frame, {640, 715}), bannerLight), 30);
    EXPECT_LE(ColourDistance(Pixel(*frame, {410, 650}), bannerLight), 30);
    EXPECT_GT(ColourDistance(Pixel(*frame, {390, 715}), bannerLight), 60) << "left of the banner";
    EXPECT_GT(ColourDistance(Pixel(*frame, {405, 630}), bannerLight), 60) << "below the banner";

    int closed = 0;
    AdSandbox::ShowHandlers h;
    h.closed = [&](bool) { ++closed; };
    ASSERT_TRUE(AdSandbox::Current()->Show(AdNetwork::AdMob, AdFormat::Interstitial, "unit/inter", h, "x"));
    Frames(3);
    frame = Capture();
    Save(*frame, "ads_fullscreen.png");
    // The scene's button and the banner are under it.
    EXPECT_LE(ColourDistance(Pixel(*frame, {1020, 145}), {15, 15, 20}), 20);
    EXPECT_LE(ColourDistance(Pixel(*frame, {640, 715}), {15, 15, 20}), 20);
    ClickAt({1020, 145});  // the game's button takes no click under the ad
    EXPECT_EQ(clicks, 0);
    ClickAt({1280 - 24 - 42, 720 - 24 - 42});  // the close control
    EXPECT_FALSE(AdSandbox::Current()->IsShowing());
    Frames(2);
    EXPECT_EQ(closed, 1);
    frame = Capture();
    EXPECT_LE(ColourDistance(Pixel(*frame, {640, 715}), bannerLight), 30) << "the banner is back";
}

TEST_F(AdsWindow, TheNativeAlertIsAModalDialogWithItsMessageAndOk) {
    using platform::android::JavaBridge;
    using platform::android::JavaClass;
    using platform::android::JavaObject;
    const JavaObject context =
        JavaClass(JavaBridge::kPlayerClass).GetStaticObject("currentActivity").CallObject("getApplicationContext");
    JavaObject::New(JavaBridge::kPopupClass).Call("showAlertBox", {context, std::string("Rewarded video not available, Try again later.")});
    Frames(3);
    auto frame = Capture();
    ASSERT_TRUE(frame);
    Save(*frame, "ads_alert.png");
    const Rgb white{247, 247, 250};
    EXPECT_LE(ColourDistance(Pixel(*frame, {340, 300}), white), 12) << "the dialog's box";
    // Outside the box the game shows through, darker.
    const Rgb dimmedButton = Pixel(*frame, {1020, 145});
    EXPECT_LT(dimmedButton.r + dimmedButton.g, 255 + 216 - 100);
    ClickAt({1020, 145});
    EXPECT_EQ(clicks, 0) << "modal";
    ClickAt({640 + 320 - 20 - 75, 360 - 105 + 16 + 32});  // OK
    Frames(1);
    frame = Capture();
    EXPECT_GT(ColourDistance(Pixel(*frame, {340, 300}), white), 100) << "dismissed";
    ClickAt({1020, 145});
    EXPECT_EQ(clicks, 1);
}

}  // namespace
