// The renderer's look on software GL: the sun's shadows (also from the
// static casters' map, which is drawn once and kept), distance fog and
// multisampled edges; static batching, which merges what never moves, and
// the faces of a batch the sun cannot reach, drawn without its term.
#include <algorithm>
#include <set>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/physics/physics.h"
#include "platform/render/static_batch.h"
#include "platform/render/sun_facing.h"
#include "tests/platform/window_fixture.h"

namespace {

using citybus::test::PixelAt;
using citybus::test::Rgb;
using citybus::test::WindowTest;

// The sum of the channels, 0 to 765. The margins of 60 and 30 used below are on this scale, so 60
// is about 20 per channel.
int Brightness(Rgb p) { return p.r + p.g + p.b; }

// Adds the geometry of the sun to the fixture. SunForward repeats the angles that BuildScene gives
// the "Sun", and the offsets in Shaded and Sunny suit that direction, so they have to change
// together.
class WindowLook : public WindowTest {
public:
    // The sun of the test scene, pointing down along its forward.
    static glm::vec3 SunForward() { return platform::EulerToQuat({50, -30, 0}) * glm::vec3(0, 0, 1); }
    // Where the ground point `p` lies in the last frame.
    Rgb Ground(const platform::Texture2D& frame, glm::vec3 p) const {
        // Projects through the camera as it is now, so the camera must not have moved since
        // `frame` was drawn, and the point must be in view, as PixelAt does not check its range.
        const glm::vec2 s = ScreenOf(p);
        return PixelAt(frame, static_cast<int>(s.x), static_cast<int>(s.y));
    }
    // A ground point in the shadow of the 2 m box at `centre` (behind its
    // left edge as the sun sees it) and one beside it in the sun.
    static glm::vec3 Shaded(glm::vec3 centre) { return centre + glm::vec3(-1.4f, -1, 1.7f); }
    // Mirrors Shaded in z. For a box centred at height 1 the -1 in y brings both points to the
    // ground: from (0, 1, 0) they are (-1.4, 0, 1.7) and (-1.4, 0, -1.7), both 0.4 m outside the
    // box's left face.
    static glm::vec3 Sunny(glm::vec3 centre) { return centre + glm::vec3(-1.4f, -1, -1.7f); }
};

// Compares brightness between spots instead of fixing colours, so the test survives changes to the
// light's strength.
TEST_F(WindowLook, ABoxShadowsTheGroundAwayFromTheSunAndTheShadowFollowsItWhenItMoves) {
    BuildScene();
    // Without any rotation the forward would be (0, 0, 1). This stops the test early if the angles
    // have no effect, as the shadow would then not fall where Shaded looks.
    ASSERT_LT(SunForward().z, 0.9f);
    Frames(1);
    ASSERT_TRUE(desktop->renderer().shadowsDrawn());
    const glm::vec3 at = box->transform()->position();
    auto frame = Capture();
    const Rgb shade = Ground(*frame, Shaded(at)), sun = Ground(*frame, Sunny(at));
    EXPECT_LT(Brightness(shade) + 60, Brightness(sun)) << "no shadow behind the box";
    // The ground is (0.3, 0.6, 0.3), so even in shadow green must stay above red; a black or grey
    // patch would fail.
    EXPECT_GT(shade.g, shade.r) << "the shadow is not the ground's colour darkened";

    // Moved four metres right: the old shadow spot is in the sun.
    box->transform()->SetPosition(at + glm::vec3(4, 0, 0));
    // The shadow is judged only after another frame, as Capture alone would not show the box's new
    // place.
    Frames(1);
    frame = Capture();
    EXPECT_GT(Brightness(Ground(*frame, Shaded(at))), Brightness(shade) + 60) << "the shadow stayed behind";
    // Compared with the sunlit brightness of the first frame; the ground has one material
    // throughout, so that value still serves.
    EXPECT_LT(Brightness(Ground(*frame, Shaded(at + glm::vec3(4, 0, 0)))) + 60, Brightness(sun));
}

// Guards against leaving a receiver without shadows because its centre or most of its length is
// outside the shadowed square.
TEST_F(WindowLook, AReceiverReachingFarOutOfTheShadowMapIsStillShadowedWhereItIsInside) {
    // A strip of road under the box's shadow, running 400 m away: most of
    // it, its centre too, lies beyond the shadowed square.
    BuildScene([] {
        auto* strip = platform::GameObject::Create("Strip");
        // Centred at z 195 and 400 long, the strip runs from z -5 to 395, and its x from -2.0 to
        // -0.8, so both sample points lie on it. Its top is at 0.02, just above the grass.
        strip->transform()->SetPosition({-1.4f, 0.01f, 195});
        auto* r = strip->AddComponent<platform::MeshRenderer>();
        r->mesh = platform::Mesh::Box({1.2f, 0.02f, 400});
        r->sharedMaterial = platform::Material::Create("Asphalt", {0.5f, 0.5f, 0.5f, 1});
        // The strip only receives here, so a dark spot on it can come from the box alone.
        r->castShadows = false;
    });
    Frames(1);
    ASSERT_TRUE(desktop->renderer().shadowsDrawn());
    const glm::vec3 at = box->transform()->position();
    auto frame = Capture();
    // Raised by 0.02 to the top face of the strip, so the projected point matches the surface that
    // is seen.
    const Rgb shade = Ground(*frame, Shaded(at) + glm::vec3(0, 0.02f, 0));
    const Rgb sun = Ground(*frame, Sunny(at) + glm::vec3(0, 0.02f, 0));
    // Tells the materials apart: the strip's green and red are equal, while the grass has twice as
    // much green as red.
    EXPECT_LT(shade.g, shade.r + 10) << "the grass, not the grey strip";
    EXPECT_LT(Brightness(shade) + 60, Brightness(sun)) << "no shadow on the strip";
}

// Counts the redraws of the static casters' map to show that it is reused, and reads pixels to
// show that the kept map still throws its shadow.
TEST_F(WindowLook, StaticCastersAreDrawnOnceAndStillShadowAfterwards) {
    platform::GameObject* wall = nullptr;
    BuildScene([&] {
        auto* root = platform::GameObject::Create("Static");
        wall = platform::GameObject::Create("Wall", root->transform());
        wall->transform()->SetPosition({6, 1, 0});
        auto* r = wall->AddComponent<platform::MeshRenderer>();
        r->mesh = platform::Mesh::Box({2, 2, 2});
        r->sharedMaterial = platform::Material::Create("Grey", {0.5f, 0.5f, 0.5f, 1});
        // Comes last, when the root's children are complete. Merging can remove the objects it
        // takes in, so `wall` is not touched afterwards and the test uses the plain position
        // instead.
        platform::CombineStatic(root, 60);
    });
    Frames(3);
    auto& renderer = desktop->renderer();
    const int redraws = renderer.staticShadowRedraws();
    // Three frames have been drawn but the static map only once.
    EXPECT_EQ(redraws, 1);
    auto frame = Capture();
    const glm::vec3 at(6, 1, 0);
    EXPECT_LT(Brightness(Ground(*frame, Shaded(at))) + 60, Brightness(Ground(*frame, Sunny(at))))
        << "the batched box casts no shadow";
    // A small turn of the camera keeps the shadowed square; a trip elsewhere does not.
    camera->transform()->LookAt(glm::vec3(0.5f, 1, 0));
    Frames(2);
    EXPECT_EQ(renderer.staticShadowRedraws(), redraws);
    // The camera goes 200 m to the side, which needs a new shadowed square and so exactly one more
    // redraw.
    camera->transform()->SetPosition({200, 3, -10});
    Frames(1);
    EXPECT_EQ(renderer.staticShadowRedraws(), redraws + 1);
}

// Takes the same picture without and with fog, changing nothing else, so the difference at the two
// sample points is the fog's.
TEST_F(WindowLook, FogFadesWhatIsFarTowardsItsColourAndLeavesWhatIsNear) {
    platform::GameObject* far = nullptr;
    BuildScene([&] {
        far = platform::GameObject::Create("Far");
        // 12 m high and centred at 6, the box stands on the ground, wide enough to be hit surely
        // from some 310 m away.
        far->transform()->SetPosition({0, 6, 300});
        auto* r = far->AddComponent<platform::MeshRenderer>();
        r->mesh = platform::Mesh::Box({40, 12, 2});
        r->sharedMaterial = platform::Material::Create("Red", citybus::test::kBoxColor);
    });
    camera->fogColor = {0.8f, 0.8f, 0.8f, 1};
    camera->fogDensity = 0.01f;
    // Computed once for both captures, which holds because the camera stays where it is.
    const glm::vec2 nearAt = ScreenOf(box->transform()->position()), farAt = ScreenOf(far->transform()->position());
    Frames(1);
    auto clear = Capture();
    // Shows that the far box is in view and red while the fog is off; otherwise the colour found
    // later would prove nothing.
    ASSERT_TRUE(citybus::test::IsRed(PixelAt(*clear, static_cast<int>(farAt.x), static_cast<int>(farAt.y))));
    camera->fog = true;
    Frames(1);
    auto foggy = Capture();
    const Rgb farSeen = PixelAt(*foggy, static_cast<int>(farAt.x), static_cast<int>(farAt.y));
    // The fog colour 0.8 is 204 in bytes. Density times distance is about 0.01 x 310 = 3.1 for the
    // far box and 0.1 for the near one, so the far one is nearly all fog and the near one hardly
    // touched.
    EXPECT_LE(citybus::test::ColourDistance(farSeen, {204, 204, 204}), 30) << farSeen.r << "," << farSeen.g << "," << farSeen.b;
    EXPECT_TRUE(citybus::test::IsRed(PixelAt(*foggy, static_cast<int>(nearAt.x), static_cast<int>(nearAt.y))))
        << "the box 10 m away is lost in the fog";
}

// The split of a batch into sunlit and turned-away faces is meant to save work only, so it must
// not alter a single pixel.
TEST_F(WindowLook, ABatchShowsTheFacesTheSunCannotReachExactlyAsAMovingObjectDoes) {
    // The same box twice at one spot: batched (its faces turned from the sun
    // drawn apart, in the ambient light) and the scene's own, which moves.
    const glm::vec3 at(3, 1, 0);
    platform::GameObject* batch = nullptr;
    BuildScene([&] {
        auto* root = platform::GameObject::Create("Static");
        auto* twin = platform::GameObject::Create("Twin", root->transform());
        twin->transform()->SetPosition(at);
        auto* r = twin->AddComponent<platform::MeshRenderer>();
        r->mesh = platform::Mesh::Box({2, 2, 2});
        r->sharedMaterial = platform::Material::Create("Red", citybus::test::kBoxColor);
        platform::CombineStatic(root, 60);
        // The merged object sits under the root and is named "Batch " followed by the material's
        // name.
        batch = root->transform()->Find("Batch Red")->gameObject();
    });
    ASSERT_TRUE(batch);
    box->transform()->SetPosition(at);
    // Only one of the two is active in each capture, as two boxes in one place would hide each
    // other's differences.
    batch->SetActive(false);
    Frames(2);
    const auto moving = Capture();
    box->SetActive(false);
    batch->SetActive(true);
    Frames(2);
    const auto batched = Capture();

    // The camera sees the box's front, in the sun, and its left side, turned away.
    const glm::vec2 front = ScreenOf(at + glm::vec3(0, 0, -1)), side = ScreenOf(at + glm::vec3(-1, 0, 0.4f));
    const Rgb lit = PixelAt(*batched, static_cast<int>(front.x), static_cast<int>(front.y));
    const Rgb shade = PixelAt(*batched, static_cast<int>(side.x), static_cast<int>(side.y));
    // Checks both sample points first, so that a miss is not taken for a difference in light.
    ASSERT_TRUE(citybus::test::IsRed(lit) && citybus::test::IsRed(shade)) << "the box is not where it is looked for";
    EXPECT_LT(Brightness(shade) + 30, Brightness(lit)) << "the side turned from the sun is lit";
    // Compares the whole picture and not just the box, so the ground shadow must match as well.
    // The count reports how far off it is, where a first mismatch would not.
    int differing = 0;
    for (int y = 0; y < batched->Height(); ++y)
        for (int x = 0; x < batched->Width(); ++x)
            if (citybus::test::ColourDistance(PixelAt(*batched, x, y), PixelAt(*moving, x, y)) != 0) ++differing;
    EXPECT_EQ(differing, 0);
}

// Needs no window, as the ordering works on mesh data alone. Each case checks the count returned,
// that the list is a rearrangement of the same triangles, and that every corner is on its proper
// side of the split.
TEST(SunFacing, TrianglesTurnedFromTheLightComeFirstAndNoneIsLost) {
    // Half a turn about x, which swaps top and bottom as well as front and back.
    const glm::mat3 upsideDown = glm::mat3(glm::rotate(glm::mat4(1), glm::pi<float>(), glm::vec3(1, 0, 0)));
    // A quarter turn about y, which brings the face with normal -z round to -x, away from a light
    // on the +x side.
    const glm::mat3 quarterTurn = glm::mat3(glm::rotate(glm::mat4(1), glm::half_pi<float>(), glm::vec3(0, 1, 0)));
    struct Case {
        const char* what;
        // Points from the surface to the light, so a face is turned away where its dot product
        // with the normal is negative.
        glm::vec3 toLight;
        glm::mat3 normalMatrix;
        bool indexed, withNormals;
        // Counted in triangles, two for each side of the box: a light from (1, 1, 1) leaves three
        // sides turned away, which makes 6.
        size_t away;
    };
    const Case cases[] = {
        {"from above: the bottom (the sides are edge-on)", {0, 1, 0}, glm::mat3(1), true, true, 2},
        {"from above, right and ahead: bottom, left and back", {1, 1, 1}, glm::mat3(1), true, true, 6},
        {"upside down: the top, now underneath", {0, 1, 0}, upsideDown, true, true, 2},
        {"a quarter turn, the light level from the right: one side", {1, 0, 0}, quarterTurn, true, true, 2},
        {"without an index list", {1, 1, 1}, glm::mat3(1), false, true, 6},
        {"without normals: none", {0, 1, 0}, glm::mat3(1), true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, so a case can strip indexes or normals without changing a mesh that others may
        // share.
        platform::Mesh mesh = *platform::Mesh::Box({2, 2, 2});
        if (!c.indexed) {
            std::vector<glm::vec3> v, n;
            // Unrolls the index list so that each corner has a vertex of its own and every three
            // in a row make a triangle. The uvs no longer match the vertex count, so they are
            // cleared below.
            for (uint32_t i : mesh.indices) v.push_back(mesh.vertices[i]), n.push_back(mesh.normals[i]);
            mesh.vertices = v;
            mesh.normals = n;
            mesh.uvs.clear();
            mesh.indices.clear();
        }
        if (!c.withNormals) mesh.normals.clear();
        std::vector<uint32_t> order;
        const size_t away = platform::OrderAwayFromLightFirst(mesh, c.normalMatrix, c.toLight, order);
        EXPECT_EQ(away, c.away);
        // The same triangles, corners in their order, only rearranged.
        using Triangle = std::tuple<uint32_t, uint32_t, uint32_t>;
        auto triangles = [](const std::vector<uint32_t>& ix) {
            // A multiset, so a triangle doubled or dropped changes the result. The corners keep
            // their order in the tuple, so a reversed winding counts as a different triangle.
            std::multiset<Triangle> t;
            for (size_t i = 0; i + 2 < ix.size(); i += 3) t.insert({ix[i], ix[i + 1], ix[i + 2]});
            return t;
        };
        // A mesh without indexes is taken as 0, 1, 2 and so on, which is the list the result must
        // rearrange.
        std::vector<uint32_t> original = mesh.indices;
        if (!c.indexed)
            for (uint32_t i = 0; i < mesh.vertices.size(); ++i) original.push_back(i);
        EXPECT_EQ(triangles(order), triangles(original));
        ASSERT_EQ(order.size(), original.size());
        for (size_t i = 0; i < order.size(); ++i) {
            // Without normals nothing can be said about facing, and the array read below would be
            // empty.
            if (!c.withNormals) break;
            const float d = glm::dot(glm::normalize(c.normalMatrix * mesh.normals[order[i]]), glm::normalize(c.toLight));
            // The first `away` triangles take up `away` * 3 corners. The small margin for the
            // others lets edge-on sides through, since a rotation by a rounded pi leaves their dot
            // product a hair off 0.
            if (i < away * 3) EXPECT_LT(d, 0) << "corner " << i;
            else EXPECT_GE(d, -1e-3f) << "corner " << i << " is turned away but not counted";
        }
    }
}

// Pixels across the box's front right edge whose colour is neither the
// box's nor the ground's beside it: the blend a multisampled edge has.
int BlendedEdgePixels(const platform::Texture2D& t, glm::vec2 bottom, glm::vec2 top) {
    // Walks down the edge row by row and counts pixels that match neither side. The caller's
    // points must be ordered top above bottom and lie more than 12 pixels from the frame's left
    // and right borders, as PixelAt does not check its range.
    int n = 0;
    // Leaves out two rows at each end, away from the limits of the measured stretch.
    for (int y = static_cast<int>(top.y) + 2; y < static_cast<int>(bottom.y) - 2; ++y) {
        // The share of the way down, which gives the edge's x on a slanting line: with top.y 100
        // and bottom.y 200, row 150 has k 0.5 and lies midway between the two x values.
        const float k = (static_cast<float>(y) - top.y) / (bottom.y - top.y);
        const int x = static_cast<int>(top.x + (bottom.x - top.x) * k);
        // Reference colours are taken in each row, 12 pixels to either side and so clear of the 4
        // searched, because shading and background change along the edge.
        const Rgb box = PixelAt(t, x - 12, y), ground = PixelAt(t, x + 12, y);
        for (int dx = -4; dx <= 4; ++dx) {
            const Rgb p = PixelAt(t, x + dx, y);
            if (citybus::test::ColourDistance(p, box) > 40 && citybus::test::ColourDistance(p, ground) > 40) ++n;
        }
    }
    return n;
}

// Counts blended pixels on the same edge with one sample and with several. The plain count is the
// baseline, as some pixels may match neither side for other reasons.
TEST_F(WindowLook, MultisamplingBlendsEdgesWhereItIsOn) {
    BuildScene();
    Frames(1);
    const glm::vec3 c = box->transform()->position();
    // The front right edge of the 2 m box, stopping at 0.8 of its half height so that the corners
    // stay out. Both points serve the second window too, as it keeps the default size and the
    // camera does not move.
    const glm::vec2 bottom = ScreenOf(c + glm::vec3(1, -0.8f, -1)), top = ScreenOf(c + glm::vec3(1, 0.8f, -1));
    const int plain = BlendedEdgePixels(*Capture(), bottom, top);
    ASSERT_EQ(desktop->renderer().samples(), 1) << "software GL multisamples only when asked";

    // The old backends must be detached while they still exist, and are destroyed before new ones
    // are made. TearDown later detaches the replacement.
    desktop->Detach(engine);
    desktop.reset();
    platform::DesktopOptions o;
    o.vsync = false;
    o.audio = false;
    // Asks for multisampling on a software driver as well, where the renderer otherwise stays at
    // one sample.
    o.render.msaaOnSoftware = true;
    std::string error;
    desktop = platform::DesktopBackends::Create(o, &error);
    ASSERT_TRUE(desktop) << error;
    desktop->Attach(engine);
    Frames(1);
    ASSERT_GT(desktop->renderer().samples(), 1);
    auto smooth = Capture();
    const glm::vec2 mid = (bottom + top) * 0.5f;
    // Twenty pixels left of the edge's middle is the box's front. It must be red again, which
    // shows that the new renderer draws a scene built under the old one.
    EXPECT_TRUE(citybus::test::IsRed(PixelAt(*smooth, static_cast<int>(mid.x) - 20, static_cast<int>(mid.y))))
        << "the box is gone";
    EXPECT_GT(BlendedEdgePixels(*smooth, bottom, top), plain + 10) << "the edge is as hard as without";
}

// Builds one object for each reason to merge or to leave alone, combines them, then checks the
// counts, the survivors and the merged bounds.
TEST(StaticBatch, MergesByMaterialAndCellKeepingShapesCollidersAndWhatItMustNotTouch) {
    platform::ScopedLogCapture log;
    platform::Engine engine;
    // Declared after the engine it is given, so it is destroyed first.
    platform::PhysicsWorld world(engine);
    auto grey = platform::Material::Create("Grey", {0.5f, 0.5f, 0.5f, 1});
    // The alpha of 0.5 is what makes this material transparent; grey is opaque.
    auto glass = platform::Material::Create("Glass", {0.5f, 0.5f, 1, 0.5f});
    platform::GameObject *root = nullptr, *solid = nullptr, *hidden = nullptr;
    platform::MeshRenderer *clear = nullptr, *off = nullptr;
    // Parents to `root`, captured by reference, so it may be called only once the scene builder
    // has set that. Positions are set after parenting and are in world space, as the bounds at the
    // end confirm.
    auto box = [&](const char* name, glm::vec3 at, const std::shared_ptr<platform::Material>& m) {
        auto* go = platform::GameObject::Create(name, root->transform());
        go->transform()->SetPosition(at);
        auto* r = go->AddComponent<platform::MeshRenderer>();
        r->mesh = platform::Mesh::Box({2, 2, 2});
        r->sharedMaterial = m;
        return r;
    };
    platform::StaticBatchResult result;
    engine.BuildScene("S", [&](platform::Scene&) {
        root = platform::GameObject::Create("City");
        root->transform()->SetPosition({100, 0, 0});  // the root may stand anywhere
        // With cells of 60, x 101, 105 and 110 fall together and 250 falls elsewhere: 101 / 60 and
        // 110 / 60 are both 1 and a bit, 250 / 60 is over 4.
        box("A", {101, 1, 1}, grey);
        box("B", {110, 5, 20}, grey)->castShadows = false;  // same cell, another shadow setting
        box("C", {105, 1, 3}, grey);
        solid = box("Wall", {250, 1, 0}, grey)->gameObject();  // another cell, and a collider
        solid->AddComponent<platform::BoxCollider>()->size = {2, 2, 2};
        clear = box("Zone", {102, 1, 2}, glass);
        off = box("Off", {103, 1, 2}, grey);
        off->enabled = false;
        hidden = platform::GameObject::CreateInactive("Hidden", root->transform());
        auto* r = hidden->AddComponent<platform::MeshRenderer>();
        r->mesh = platform::Mesh::Box({2, 2, 2});
        r->sharedMaterial = grey;
        // Runs after the settings above are made, since they decide which renderers merge and
        // which batch each one joins.
        result = platform::CombineStatic(root, 60);
    });
    engine.RunFrames(1, 1.0 / 60);
    // A, B, C and the wall. The transparent, the disabled and the inactive one are not counted.
    EXPECT_EQ(result.renderersMerged, 4);
    EXPECT_EQ(result.batches, 3) << "A and C together; B apart for its shadows; the wall in its own cell";
    EXPECT_FALSE(platform::GameObject::Find("City/A")) << "a renderer alone on its object takes the object along";
    ASSERT_TRUE(platform::GameObject::Find("City/Wall"));
    EXPECT_FALSE(solid->GetComponent<platform::MeshRenderer>()) << "the wall keeps its collider, not its renderer";
    EXPECT_TRUE(solid->GetComponent<platform::BoxCollider>());
    EXPECT_TRUE(clear->enabled) << "transparent renderers are drawn sorted, never merged";
    EXPECT_FALSE(off->enabled);
    EXPECT_TRUE(hidden->GetComponent<platform::MeshRenderer>()) << "inactive objects are left alone";

    // The merged mesh is where the boxes were.
    glm::vec3 lo(1e9f), hi(-1e9f);
    // Picks out the batch of A and C: B's is dropped as it casts no shadows, and the wall's by the
    // x limit of 200 below.
    for (auto* r : root->GetComponentsInChildren<platform::MeshRenderer>())
        if (r->isStatic && r->castShadows && r->gameObject()->name == "Batch Grey") {
            glm::vec3 a, b;
            r->WorldBounds(a, b);
            if (b.x < 200) lo = glm::min(lo, a), hi = glm::max(hi, b);
        }
    // A covers (100, 0, 0) to (102, 2, 2) and C covers (104, 0, 2) to (106, 2, 4), so together
    // they span (100, 0, 0) to (106, 2, 4). A root offset applied twice would show here as a shift
    // of 100.
    EXPECT_NEAR(glm::distance(lo, glm::vec3(100, 0, 0)), 0, 1e-3f);
    EXPECT_NEAR(glm::distance(hi, glm::vec3(106, 2, 4)), 0, 1e-3f);
}

}  // namespace
