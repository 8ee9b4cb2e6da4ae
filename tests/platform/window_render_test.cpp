// The GL renderer and the ImGui UI in a real window, read back as pixels.
#include <functional>
#include <set>

#include "platform/image/painter.h"
#include "tests/platform/window_fixture.h"
#include "tests/support/png_file.h"

// Mesa's software rasteriser, and the session bus SDL talks to on X11,
// keep allocations until the process ends.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this function up by its unmangled name, hence the C linkage above. Each
    // newline-separated entry drops leak reports whose stack has a matching module or function, so
    // an entry that is too broad would hide leaks of the program itself.
    return "leak:swrast_dri.so\nleak:libLLVM\nleak:libEGL_mesa\nleak:libGLX_mesa\nleak:libglapi\nleak:libdbus-1\n";
}

namespace {

using citybus::test::ArtifactPath;
using citybus::test::CountNear;
using citybus::test::IsRed;
using citybus::test::kButtonColor;
using citybus::test::kPanelColor;
using citybus::test::kSky;
using citybus::test::PixelAt;
using citybus::test::LoadPng;
using citybus::test::Rgb;
using citybus::test::ToRgb;
using citybus::test::WindowTest;

// Samples every seventh pixel: four bytes per pixel times seven. In a 1280 wide frame a row holds
// 182 steps and 6 pixels over, so the sampled columns shift from row to row instead of forming
// fixed stripes. Alpha is left out of the packed key.
int DistinctColours(const platform::Texture2D& t) {
    std::set<uint32_t> colours;
    for (size_t i = 0; i < t.Pixels().size(); i += 4 * 7)
        colours.insert(static_cast<uint32_t>(t.Pixels()[i]) << 16 | t.Pixels()[i + 1] << 8 | t.Pixels()[i + 2]);
    return static_cast<int>(colours.size());
}

// Walks the size of the first picture, so the second must be at least as large. Differences up to
// 30 do not count, which keeps small shading changes out of the result.
int CountDiffering(const platform::Texture2D& a, const platform::Texture2D& b) {
    int n = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (citybus::test::ColourDistance(PixelAt(a, x, y), PixelAt(b, x, y)) > 30) ++n;
    return n;
}

// Mean x of the red pixels, or -1 without any.
double RedCentroidX(const platform::Texture2D& t) {
    double sum = 0;
    int n = 0;
    // Every second pixel in both directions is a quarter of the work, and the mean of a solid
    // patch hardly moves.
    for (int y = 0; y < t.Height(); y += 2)
        for (int x = 0; x < t.Width(); x += 2)
            if (IsRed(PixelAt(t, x, y))) {
                sum += x;
                ++n;
            }
    // Real means are zero or more, so -1 cannot be mistaken for a position; callers have to check
    // for it before comparing sides.
    return n ? sum / n : -1;
}

// Checks shared by the offscreen and the X11 runs: a whole frame, the 3D
// view under the UI, and text that shows.
void ExpectSceneAndUi(const platform::Texture2D& frame, glm::vec2 boxPoint, glm::vec2 panelPoint,
                      platform::Rect titleRect) {
    // A cleared but otherwise empty frame gives one colour here, so this tells "nothing was drawn"
    // apart from "drawn in the wrong place" below.
    EXPECT_GT(DistinctColours(frame), 20) << "the frame is (nearly) one flat colour";
    const Rgb box = PixelAt(frame, static_cast<int>(boxPoint.x), static_cast<int>(boxPoint.y));
    EXPECT_TRUE(IsRed(box)) << "box pixel " << box.r << "," << box.g << "," << box.b;
    const Rgb panel = PixelAt(frame, static_cast<int>(panelPoint.x), static_cast<int>(panelPoint.y));
    EXPECT_LE(citybus::test::ColourDistance(panel, ToRgb(kPanelColor)), 6);
    // The title sits on the sky: its glyphs are the pixels that are not sky.
    const int x0 = static_cast<int>(titleRect.x), y0 = static_cast<int>(titleRect.y);
    // The far edges are exclusive, as the area computed from them shows: a rectangle at x 100 with
    // width 200 covers columns 100 to 299.
    const int x1 = x0 + static_cast<int>(titleRect.width), y1 = y0 + static_cast<int>(titleRect.height);
    const int area = (x1 - x0) * (y1 - y0);
    const int sky = CountNear(frame, ToRgb(kSky), 12, x0, y0, x1, y1);
    const int white = CountNear(frame, {255, 255, 255}, 30, x0, y0, x1, y1);
    // Both limits scale with the rectangle. For 200 by 40 pixels the area is 8000, so more than
    // 400 pixels must differ from the sky and more than 200 must be near white; the second limit
    // is lower because blended glyph edges are neither colour.
    EXPECT_GT(area - sky, area / 20) << "the text region looks like the sky";
    EXPECT_GT(white, area / 40) << "no white glyphs in the text region";
}

// Canvas y grows upwards and window y downwards, so the upper left corner is at r.y + r.height on
// the canvas. Converting two opposite corners, rather than one corner and a size, also brings in
// the canvas scale and yields a positive height.
platform::Rect WindowRectOf(platform::GameObject* go, platform::ImGuiUi& ui, platform::Canvas& c) {
    const platform::Rect r = go->GetComponent<platform::RectTransform>()->GetCanvasRect();
    const glm::vec2 topLeft = ui.CanvasToWindow(c, {r.x, r.y + r.height});
    const glm::vec2 bottomRight = ui.CanvasToWindow(c, {r.x + r.width, r.y});
    return {topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
}

TEST_F(WindowTest, SceneAndUiAreDrawnAndWrittenAsPng) {
    BuildScene();
    Frames(3);
    const auto path = ArtifactPath("scene.png");
    // The checks below read the file back from disk, so they cover the PNG writing as well as the
    // drawing.
    ASSERT_TRUE(desktop->Screenshot(path.string()));
    auto frame = LoadPng(path);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->Width(), 1280);
    EXPECT_EQ(frame->Height(), 720);
    EXPECT_EQ(desktop->window().videoDriver(), "offscreen");
    const glm::vec2 panelCentre = CentreOf(panel);
    ExpectSceneAndUi(*frame, ScreenOf(box->transform()->position()), panelCentre,
                     WindowRectOf(title, desktop->ui(), *canvas));
    // The button and the ground are there too.
    const glm::vec2 b = CentreOf(buttonGo) + glm::vec2(-80, 0);  // left of its label
    EXPECT_LE(citybus::test::ColourDistance(PixelAt(*frame, static_cast<int>(b.x), static_cast<int>(b.y)),
                                            ToRgb(kButtonColor)),
              6);
    // The middle of the bottom edge, 30 pixels up, shows the ground in this scene. Green is
    // compared with the other channels instead of a fixed colour, so lighting may change its
    // brightness.
    const Rgb ground = PixelAt(*frame, W() / 2, H() - 30);
    EXPECT_GT(ground.g, ground.r);
    EXPECT_GT(ground.g, ground.b);
    EXPECT_TRUE(boxRenderer->isVisible());
    // The box and the ground, one draw each. Anything added to the shared scene with a renderer in
    // view changes this count.
    EXPECT_EQ(desktop->renderer().lastDrawCount(), 2);
}

TEST_F(WindowTest, MovingTheBoxChangesThePicture) {
    BuildScene();
    Frames(2);
    auto before = Capture();
    // Taken before the move, because the projected point follows the box's current position;
    // afterwards the old place could no longer be asked for this way.
    const glm::vec2 oldPoint = ScreenOf(box->transform()->position());
    box->transform()->SetPosition({-5, 1, 4});
    Frames(1);
    ASSERT_TRUE(desktop->Screenshot(ArtifactPath("box-moved.png").string()));
    auto after = Capture();
    // The box changes pixels both where it was and where it now is, so a real move gives a large
    // count, while a stale frame gives about none.
    EXPECT_GT(CountDiffering(*before, *after), 2000);
    const glm::vec2 newPoint = ScreenOf(box->transform()->position());
    EXPECT_TRUE(IsRed(PixelAt(*after, static_cast<int>(newPoint.x), static_cast<int>(newPoint.y))));
    EXPECT_FALSE(IsRed(PixelAt(*after, static_cast<int>(oldPoint.x), static_cast<int>(oldPoint.y))));
}

// Needs no window or GL: it checks the projection arithmetic alone, so a failure here points to
// the matrices and not to the renderer when the side tests below fail too.
TEST(CameraProjection, PointsKeepTheirSidesThroughTheMatrices) {
    platform::Engine engine;
    platform::Camera* cam = nullptr;
    engine.BuildScene("Projection", [&](platform::Scene&) {
        cam = platform::GameObject::Create("Camera")->AddComponent<platform::Camera>();
    });
    // At the origin looking along +Z with +Y up.
    const glm::vec3 right = cam->WorldToViewportPoint({2, 0, 10}, 16.0f / 9);
    const glm::vec3 up = cam->WorldToViewportPoint({0, 2, 10}, 16.0f / 9);
    const glm::vec3 ahead = cam->WorldToViewportPoint({0, 0, 10}, 16.0f / 9);
    // Viewport coordinates have their centre at 0.5, with x growing to the right and y upwards; z
    // is the distance ahead of the camera in world units and turns negative behind it.
    EXPECT_GT(right.x, 0.5f);
    EXPECT_NEAR(right.y, 0.5f, 1e-4f);
    EXPECT_GT(up.y, 0.5f);
    EXPECT_NEAR(ahead.x, 0.5f, 1e-4f);
    EXPECT_NEAR(ahead.z, 10, 1e-3f);
    EXPECT_LT(cam->WorldToViewportPoint({0, 0, -10}, 16.0f / 9).z, 0);
    // The unit cube around (2, 0, 10), a point shown above to project right of centre. The next
    // cube is around (0, 0, -10): straight behind, where a test without regard to depth could take
    // it for centred.
    EXPECT_TRUE(cam->BoxInView({1.5f, -0.5f, 9.5f}, {2.5f, 0.5f, 10.5f}, 16.0f / 9));
    EXPECT_FALSE(cam->BoxInView({-0.5f, -0.5f, -10.5f}, {0.5f, 0.5f, -9.5f}, 16.0f / 9));
    // Turned round, the camera's right is the world's -X.
    cam->transform()->SetEulerAngles({0, 180, 0});
    // After the half turn (2, 0, -10) lies 10 units ahead and 2 units to the camera's left, so it
    // must land in the left half.
    EXPECT_LT(cam->WorldToViewportPoint({2, 0, -10}, 16.0f / 9).x, 0.5f);
}

// One camera heading and box position, with the half of the picture where the box has to appear.
struct SideCase {
    const char* name;
    float cameraYaw;  // degrees about +Y
    glm::vec3 boxAt;
    bool onTheRight;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing case is printed as raw bytes.
void PrintTo(const SideCase& c, std::ostream* os) { *os << c.name; }


class WindowSides : public WindowTest, public ::testing::WithParamInterface<SideCase> {};

TEST_P(WindowSides, PointsAppearOnTheSideTheyAreOn) {
    const SideCase& c = GetParam();
    BuildScene();
    // Camera and box share the height 1 in every case, so the box is offset sideways and not
    // vertically.
    camera->transform()->SetPosition({0, 1, 0});
    camera->transform()->SetEulerAngles({0, c.cameraYaw, 0});
    box->transform()->SetPosition(c.boxAt);
    box->transform()->SetLocalScale({0.5f, 0.5f, 0.5f});
    Frames(1);
    auto frame = Capture();
    const double x = RedCentroidX(*frame);
    // Must be fatal and come first: the -1 for "no red at all" would otherwise satisfy the
    // left-hand check below.
    ASSERT_GE(x, 0) << "the box is not in the picture";
    // The middle fifth of the picture counts for neither side. At a width of 1280 the mean must be
    // above 768 or below 512, so a box near the centre fails both ways.
    if (c.onTheRight) EXPECT_GT(x, W() * 0.6);
    else EXPECT_LT(x, W() * 0.4);
}

// The last case traced: a yaw of 90 turns the view from +Z to +X and the camera's right from +X to
// -Z, so a box at (8, 1, -3) is 8 ahead and 3 to the right. The case names become part of the test
// names, so they must be unique and keep to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Window, WindowSides,
                         ::testing::Values(SideCase{"PlusXAheadIsRight", 0, {3, 1, 8}, true},
                                           SideCase{"MinusXAheadIsLeft", 0, {-3, 1, 8}, false},
                                           SideCase{"PlusXBehindIsLeftWhenTurned", 180, {3, 1, -8}, false},
                                           SideCase{"MinusZIsRightWhenFacingPlusX", 90, {8, 1, -3}, true}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(WindowTest, OnlyEnabledRenderersOnActiveObjectsInViewAreDrawn) {
    BuildScene();
    Frames(1);
    ASSERT_EQ(desktop->renderer().lastDrawCount(), 2);
    // Kept from the first frame, while the box is in place, to look at the same pixel once its
    // renderer is off.
    const glm::vec2 p = ScreenOf(box->transform()->position());

    boxRenderer->enabled = false;
    Frames(1);
    EXPECT_FALSE(boxRenderer->isVisible());
    EXPECT_FALSE(IsRed(PixelAt(*Capture(), static_cast<int>(p.x), static_cast<int>(p.y))));

    // The renderer is switched back on before the object goes inactive, so each step has a single
    // reason for the box to vanish. Leaving it off would let the later checks pass without testing
    // anything.
    boxRenderer->enabled = true;
    box->SetActive(false);
    Frames(1);
    EXPECT_FALSE(boxRenderer->isVisible());
    EXPECT_EQ(desktop->renderer().lastDrawCount(), 1);

    box->SetActive(true);
    box->transform()->SetPosition({0, 1, -30});  // behind the camera
    Frames(1);
    EXPECT_FALSE(boxRenderer->isVisible());
    EXPECT_EQ(desktop->renderer().lastDrawCount(), 1);
}

// A change to the shared material and a test of the resulting pixel against the pixel before the
// change.
struct LookCase {
    const char* name;
    std::function<void(platform::Material&)> set;
    std::function<bool(Rgb lit, Rgb seen)> expect;  // `lit` is the plain red box
};
void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }


class WindowMaterials : public WindowTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(WindowMaterials, MaterialChangesShowOnEveryRendererSharingIt) {
    BuildScene();
    // A second box sharing the material: a shared change reaches both.
    auto* twin = platform::GameObject::Create("Twin");
    // Three units to the side, so the twin neither hides the first box nor is hidden at the
    // sampled points.
    twin->transform()->SetPosition({-3, 1, 0});
    auto* tr = twin->AddComponent<platform::MeshRenderer>();
    tr->mesh = boxRenderer->mesh;
    tr->sharedMaterial = boxRenderer->sharedMaterial;
    Frames(1);
    const glm::vec2 p = ScreenOf(box->transform()->position());
    const glm::vec2 q = ScreenOf(twin->transform()->position());
    auto before = Capture();
    // The first box gives the reference for both boxes; the twin is compared with it too, not with
    // its own earlier pixel.
    const Rgb lit = PixelAt(*before, static_cast<int>(p.x), static_cast<int>(p.y));
    // The material is changed in place and through one renderer's pointer. Assigning a new
    // material here would leave the twin with the old one.
    GetParam().set(*boxRenderer->sharedMaterial);
    Frames(1);
    auto after = Capture();
    const Rgb seen = PixelAt(*after, static_cast<int>(p.x), static_cast<int>(p.y));
    const Rgb twinSeen = PixelAt(*after, static_cast<int>(q.x), static_cast<int>(q.y));
    EXPECT_TRUE(GetParam().expect(lit, seen)) << "lit " << lit.r << "," << lit.g << "," << lit.b << " seen "
                                              << seen.r << "," << seen.g << "," << seen.b;
    EXPECT_TRUE(GetParam().expect(lit, twinSeen));
}

// Two by two pixels of four bytes each, red, green, blue, alpha: 16 bytes, opaque. With one colour
// throughout, texture coordinates and filtering cannot affect the result.
std::shared_ptr<platform::Texture2D> SolidBlue() {
    std::vector<uint8_t> px;
    for (int i = 0; i < 4; ++i) px.insert(px.end(), {0, 0, 255, 255});
    return std::make_shared<platform::Texture2D>(2, 2, px);
}

INSTANTIATE_TEST_SUITE_P(
    Window, WindowMaterials,
    ::testing::Values(
        LookCase{"EmissionBrightens",
                 [](platform::Material& m) { m.emissionColor = {0.0f, 0.8f, 0.0f, 1}; },
                 [](Rgb lit, Rgb seen) { return seen.g > lit.g + 150; }},
        LookCase{"UnlitShowsTheExactColour",
                 [](platform::Material& m) {
                     // Without lighting the output is the colour itself, in bytes: 0.2, 0.4 and
                     // 0.6 times 255 are 51, 102 and 153, the values expected below.
                     m.unlit = true;
                     m.color = {0.2f, 0.4f, 0.6f, 1};
                 },
                 [](Rgb, Rgb seen) { return citybus::test::ColourDistance(seen, {51, 102, 153}) <= 6; }},
        LookCase{"TextureIsMultiplied",
                 [](platform::Material& m) {
                     // The texture is multiplied by the colour, so the box's red has to go first:
                     // red times blue is black, and the blue check would fail.
                     m.color = platform::Color::White();
                     m.mainTexture = SolidBlue();
                 },
                 [](Rgb, Rgb seen) { return seen.b > seen.r + 40 && seen.b > seen.g + 40; }}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(WindowTest, TransparentZonesBlendOverOpaqueGeometry) {
    // The zone is made before the ground: drawing order must not depend on it.
    platform::MeshRenderer* zone = nullptr;
    BuildScene([&] {
        auto* go = platform::GameObject::Create("Zone");
        go->transform()->SetPosition({0, 0.05f, -4});
        zone = go->AddComponent<platform::MeshRenderer>();
        zone->mesh = platform::Mesh::Plane({3, 3});
        zone->sharedMaterial = platform::Material::Create("Zone", {0, 0, 1, 0.5f});
    });
    // Nothing here sets the flag; the material was only given an alpha of 0.5. If it were not
    // marked transparent, the blending checks would have no meaning, so the test stops.
    ASSERT_TRUE(zone->sharedMaterial->transparent);
    const glm::vec2 p = ScreenOf({0, 0.05f, -4});
    // The same pixel is read without and with the zone, which makes the bare ground the reference
    // whatever its lit colour is.
    zone->enabled = false;
    Frames(1);
    const Rgb ground = PixelAt(*Capture(), static_cast<int>(p.x), static_cast<int>(p.y));
    zone->enabled = true;
    Frames(1);
    const Rgb seen = PixelAt(*Capture(), static_cast<int>(p.x), static_cast<int>(p.y));
    // Half blue, half the grass under it.
    EXPECT_GT(seen.b, ground.b + 60);
    // The two green limits shut out both wrong pictures: an opaque zone would leave almost no
    // green, an invisible one all of it. A ground green of 120, for example, halves to about 60,
    // which is above 30 and below 90.
    EXPECT_GT(seen.g, 30);
    EXPECT_LT(seen.g, ground.g - 30);
}

// A fill setting with one point that must show the panel colour and one that must not. Both points
// have y growing downwards, so 0.75 is in the lower half.
struct FillCase {
    const char* name;
    platform::Image::FillMethod method;
    float amount;
    glm::vec2 filled;  // fractions of the image from its top left
    glm::vec2 empty;
};
void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }


class WindowFills : public WindowTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(WindowFills, FilledImagesShowTheirShare) {
    const FillCase& c = GetParam();
    BuildScene();
    auto* image = panel->GetComponent<platform::Image>();
    image->type = platform::Image::Type::Filled;
    image->fillMethod = c.method;
    image->fillAmount = c.amount;
    Frames(1);
    auto frame = Capture();
    // The rectangle of the whole widget, which does not shrink with the fill amount, so the
    // fractions stay tied to the full image.
    const platform::Rect r = WindowRectOf(panel, desktop->ui(), *canvas);
    auto at = [&](glm::vec2 f) {
        return PixelAt(*frame, static_cast<int>(r.x + r.width * f.x), static_cast<int>(r.y + r.height * f.y));
    };
    EXPECT_LE(citybus::test::ColourDistance(at(c.filled), ToRgb(kPanelColor)), 6);
    // Whatever lies behind the panel shows here, so the check asks for a clear distance from the
    // panel colour instead of a certain colour.
    EXPECT_GT(citybus::test::ColourDistance(at(c.empty), ToRgb(kPanelColor)), 60);
}

// The radial sweep passes the bottom left, top left, top right and then bottom right quarter. At
// 0.75 the first three are filled, so (0.8, 0.2) at the top right is covered and (0.7, 0.8) is
// still open.
INSTANTIATE_TEST_SUITE_P(
    Window, WindowFills,
    ::testing::Values(
        FillCase{"HorizontalFromTheLeft", platform::Image::FillMethod::Horizontal, 0.5f, {0.25f, 0.5f}, {0.75f, 0.5f}},
        FillCase{"VerticalFromTheBottom", platform::Image::FillMethod::Vertical, 0.5f, {0.5f, 0.75f}, {0.5f, 0.25f}},
        // A quarter swept clockwise from the bottom covers the bottom left.
        FillCase{"RadialClockwiseFromTheBottom", platform::Image::FillMethod::Radial360, 0.25f, {0.3f, 0.8f},
                 {0.7f, 0.8f}},
        FillCase{"RadialThreeQuartersLeavesTheBottomRight", platform::Image::FillMethod::Radial360, 0.75f,
                 {0.8f, 0.2f}, {0.7f, 0.8f}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(WindowTest, SpritesAndOverrideSpritesAreDrawn) {
    BuildScene();
    auto* image = panel->GetComponent<platform::Image>();
    // The image colour tints the sprite, so it is set to white to let the sprite's own colours
    // through unchanged.
    image->color = platform::Color::White();
    // 4 by 4 pixels with 4 bytes each, all starting at zero. The loop has to set alpha as well, or
    // the sprites would be fully transparent.
    std::vector<uint8_t> green(4 * 4 * 4), magenta(4 * 4 * 4);
    for (size_t i = 0; i < green.size(); i += 4) {
        green[i + 1] = 255;
        green[i + 3] = 255;
        magenta[i] = magenta[i + 2] = magenta[i + 3] = 255;
    }
    image->sprite = platform::Sprite::Create(std::make_shared<platform::Texture2D>(4, 4, green));
    Frames(1);
    const glm::vec2 c = CentreOf(panel);
    Rgb p = PixelAt(*Capture(), static_cast<int>(c.x), static_cast<int>(c.y));
    EXPECT_LE(citybus::test::ColourDistance(p, {0, 255, 0}), 6);
    // The plain sprite stays assigned, so magenta in the next frame shows that the override wins
    // over it.
    image->overrideSprite = platform::Sprite::Create(std::make_shared<platform::Texture2D>(4, 4, magenta));
    Frames(1);
    p = PixelAt(*Capture(), static_cast<int>(c.x), static_cast<int>(c.y));
    EXPECT_LE(citybus::test::ColourDistance(p, {255, 0, 255}), 6);
}

// Pictures made in code are painted for their upload, once, and the driver's
// copy is the only one kept.
TEST_F(WindowTest, PaintedPicturesAreDrawnAndLetTheirPixelsGoOnceUploaded) {
    BuildScene();
    // Counted inside the paint callback, so it records real paintings and not textures made.
    int paintings = 0;
    auto painted = [&paintings](platform::Color c) {
        return std::make_shared<platform::Texture2D>(4, 4, [&paintings, c](platform::Texture2D& t) {
            ++paintings;
            platform::Painter(t).Fill(c);
        });
    };
    boxRenderer->sharedMaterial->color = platform::Color::White();
    boxRenderer->sharedMaterial->mainTexture = painted({0, 0, 1, 1});
    auto* image = panel->GetComponent<platform::Image>();
    image->color = platform::Color::White();
    image->sprite = platform::Sprite::Create(painted({0, 1, 0, 1}));
    // The second frame matters: a renderer that painted again for each frame would bring the count
    // to 4.
    Frames(2);
    EXPECT_EQ(paintings, 2) << "each picture is painted once, for its upload";
    EXPECT_FALSE(boxRenderer->sharedMaterial->mainTexture->HasPixels());
    EXPECT_FALSE(image->sprite->texture->HasPixels());
    auto frame = Capture();
    const glm::vec2 b = ScreenOf(box->transform()->position()), c = CentreOf(panel);
    const Rgb seen = PixelAt(*frame, static_cast<int>(b.x), static_cast<int>(b.y));
    // The box is lit, so its blue is judged against the other channels; the sprite on the panel is
    // unlit and can be compared with an exact colour.
    EXPECT_TRUE(seen.b > seen.r + 40 && seen.b > seen.g + 40) << seen.r << "," << seen.g << "," << seen.b;
    EXPECT_LE(citybus::test::ColourDistance(PixelAt(*frame, static_cast<int>(c.x), static_cast<int>(c.y)), {0, 255, 0}), 6);
}

TEST_F(WindowTest, ChildrenDrawOverParentsAndCanvasesBySortingOrder) {
    BuildScene();
    auto* child = AddWidget("Child", panel->transform(), {0.5f, 0.5f}, {0, 0}, {40, 40});
    child->AddComponent<platform::Image>()->color = platform::Color::Green();
    // A canvas made later, sorted under the first one, and one sorted over it.
    auto makeCover = [&](const char* name, int order, platform::Color colour, glm::vec2 at) {
        auto* go = platform::GameObject::Create(name);
        go->AddComponent<platform::Canvas>()->sortingOrder = order;
        go->AddComponent<platform::RectTransform>();
        auto* cover = AddWidget("Cover", go->transform(), {0, 1}, at, {60, 60});
        // With anchor and pivot both at the top left, the offset places the cover's own top left
        // corner: (30, -30) and a size of 60 span 30 to 90 from the left and from the top.
        cover->GetComponent<platform::RectTransform>()->pivot = {0, 1};
        cover->AddComponent<platform::Image>()->color = colour;
    };
    // Puts the first canvas between the two covers. Both are made after it, so drawing in order of
    // creation would show "Under" on top and fail the check for the panel colour.
    canvas->sortingOrder = 1;
    makeCover("Under", 0, platform::Color::Red(), {30, -30});
    makeCover("Over", 2, platform::Color::White(), {200, -30});
    Frames(1);
    auto frame = Capture();
    auto at = [&](glm::vec2 canvasPoint) {
        const glm::vec2 w = desktop->ui().CanvasToWindow(*canvas, canvasPoint);
        return PixelAt(*frame, static_cast<int>(w.x), static_cast<int>(w.y));
    };
    const platform::Rect r = panel->GetComponent<platform::RectTransform>()->GetCanvasRect();
    EXPECT_LE(citybus::test::ColourDistance(at({r.x + r.width / 2, r.y + r.height / 2}), {0, 255, 0}), 6);
    // The centres of the covers, in canvas units with y upwards on a canvas 720 high: 30 + 30 = 60
    // and 200 + 30 = 230 from the left, each 60 below the top.
    EXPECT_LE(citybus::test::ColourDistance(at({60, 720 - 60}), ToRgb(kPanelColor)), 6);
    EXPECT_LE(citybus::test::ColourDistance(at({230, 720 - 60}), {255, 255, 255}), 6);
}

TEST_F(WindowTest, GuiLabelsOfTheOnGuiPassAreDrawn) {
    struct FpsLabel : platform::Behaviour {
        void OnGUI() override {
            platform::GUIStyle style;
            style.fontSize = 40;
            style.textColor = platform::Color::White();
            platform::GUI::DrawLabel({20, 300, 400, 60}, "FPS 60", style);
        }
    };
    BuildScene();
    Frames(1);
    // The same region without the label is the baseline: it shows that the white pixels counted
    // later come from the label and not from the scene.
    auto without = Capture();
    auto* go = platform::GameObject::Create("Fps");
    go->AddComponent<FpsLabel>();
    Frames(2);
    auto with = Capture();
    // Two frames have run with the label, so a count of one also shows that labels do not pile up
    // from frame to frame.
    EXPECT_EQ(platform::GUI::FrameLabels().size(), 1u);
    // The region is the label's rectangle in corner form: x 20 to 20 + 400, y 300 to 300 + 60.
    EXPECT_GT(CountNear(*with, {255, 255, 255}, 30, 20, 300, 420, 360), 100);
    EXPECT_LT(CountNear(*without, {255, 255, 255}, 30, 20, 300, 420, 360), 10);
}

TEST_F(WindowTest, CanvasFollowsTheWindowAspect) {
    BuildScene();
    SDL_SetWindowSize(desktop->window().handle(), 1024, 720);  // narrower than 16:9, at the smallest width the game allows
    Frames(2);
    // The figures below rest on this width, so the test stops if the resize did not take effect.
    ASSERT_EQ(desktop->window().Width(), 1024);
    // The reference area stays whole: the canvas grows taller, and a widget
    // anchored to the top left stays at the window's top left.
    EXPECT_NEAR(canvas->ScaleFactor(), 0.8f, 1e-4f);
    // The scale is the smaller of 1024 / 1280 = 0.8 and 720 / 720 = 1. Divided by it, the window
    // measures 1280 by 900 canvas units.
    EXPECT_NEAR(canvas->CanvasSize().x, 1280, 1e-2f);
    EXPECT_NEAR(canvas->CanvasSize().y, 900, 1e-2f);
    const platform::Rect r = WindowRectOf(panel, desktop->ui(), *canvas);
    // Margins and width shrink with the scale: 20 units become 16 pixels and 300 units become 240.
    EXPECT_NEAR(r.x, 16, 1);
    EXPECT_NEAR(r.y, 16, 1);
    EXPECT_NEAR(r.width, 240, 1);
    auto frame = Capture();
    EXPECT_EQ(frame->Width(), 1024);
    EXPECT_LE(citybus::test::ColourDistance(PixelAt(*frame, 30, 30), ToRgb(kPanelColor)), 6);
}

TEST_F(WindowTest, ScreenshotBeforeAnyFrameIsRefused) {
    // No scene is built and no frame is run before this call, so there is nothing to read back.
    // The refusal must show in the result and in the log.
    EXPECT_FALSE(desktop->Screenshot(ArtifactPath("never.png").string()));
    EXPECT_TRUE(log->Contains("no finished frame"));
}

// The X11 path, run by the xvfb-run entry of the test list (skipped
// elsewhere): the same scene through a real X server.
TEST_F(WindowTest, X11DisplayDrawsTheSameScene) {
    // The skip has to come before the driver check, which would fail under the offscreen driver.
    if (!citybus::test::X11Requested()) GTEST_SKIP() << "set CITYBUS_WINDOW_TEST_X11=1 under an X server";
    EXPECT_EQ(desktop->window().videoDriver(), "x11");
    BuildScene();
    Frames(3);
    const auto path = ArtifactPath("scene-x11.png");
    ASSERT_TRUE(desktop->Screenshot(path.string()));
    auto frame = LoadPng(path);
    ASSERT_TRUE(frame);
    ExpectSceneAndUi(*frame, ScreenOf(box->transform()->position()), CentreOf(panel),
                     WindowRectOf(title, desktop->ui(), *canvas));
    const glm::vec2 before = ScreenOf(box->transform()->position());
    box->transform()->SetPosition({-5, 1, 4});
    Frames(1);
    // A second picture after a move shows that the X11 window keeps presenting new frames and not
    // just its first one.
    EXPECT_FALSE(IsRed(PixelAt(*Capture(), static_cast<int>(before.x), static_cast<int>(before.y))));
}

}  // namespace
