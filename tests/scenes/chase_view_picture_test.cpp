// The gameplay scene drawn on software OpenGL (SDL's offscreen driver) at
// two window sizes: the default chase view shows the road ahead of the bus
// in the lower half of the picture, and the driver's view shows it through
// the windscreen. The HUD is hidden so that only the 3D view is judged; the
// pictures stay in the build folder under test-artifacts/window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "gameplay/SessionManager.h"
#include "platform/prefs/player_prefs.h"
#include "platform/vehicles/vehicles.h"
#include "scenes/gameplay_scene.h"
#include "tests/platform/window_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using citybus::test::PixelAt;
using citybus::test::Rgb;

struct Size {
    int width, height;
};
void PrintTo(const Size& s, std::ostream* os) { *os << s.width << "x" << s.height; }

// Asphalt, its paint or a kerb: grey, neither the bus's paint nor the sky.
bool RoadLike(Rgb p) {
    const int hi = std::max({p.r, p.g, p.b}), lo = std::min({p.r, p.g, p.b});
    return hi - lo < 32 && hi > 20;
}

class ChaseViewPicture : public ::testing::TestWithParam<Size> {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        platform::DesktopOptions o;
        o.width = GetParam().width;
        o.height = GetParam().height;
        std::string error;
        desktop = citybus::test::OpenTestWindow(engine, o, &error);
        ASSERT_TRUE(desktop) << error;
        platform::PlayerPrefs::Open(dir.Path());
        gameplay::SessionManager::CurrentLevel = 0;
        engine.BuildScene("Gameplay", [](platform::Scene&) { scenes::BuildGameplayScene(scenes::GameplayLevels()); });
        engine.RunFrames(2, 1.0 / 60);
        // Only the city and the vehicles are judged: no HUD, no arrow, no gates.
        for (const char* marker : {"HUD", "GuidanceArrow", "Level_00/Leg0/Checkpoints"})
            if (platform::GameObject* go = platform::GameObject::Find(marker)) go->SetActive(false);
        entry = platform::FindObjectOfType<platform::vehicles::VehicleEntry>();
        camera = platform::FindObjectOfType<platform::vehicles::VehicleCamera>();
    }
    void TearDown() override {
        platform::PlayerPrefs::Close();
        if (desktop) desktop->Detach(engine);
    }

    // Share of road-coloured pixels in a square around the picture point of
    // `world`; negative when the point is behind the camera or off the picture.
    double RoadShareAround(const platform::Texture2D& frame, glm::vec3 world, float* viewportY) const {
        const float aspect = static_cast<float>(frame.Width()) / static_cast<float>(frame.Height());
        const glm::vec3 v = platform::Camera::main()->WorldToViewportPoint(world, aspect);
        *viewportY = v.y;
        const int x = static_cast<int>(v.x * static_cast<float>(frame.Width()));
        const int y = static_cast<int>((1 - v.y) * static_cast<float>(frame.Height()));
        const int r = frame.Height() / 80;
        if (v.z <= 0 || x - r < 0 || y - r < 0 || x + r >= frame.Width() || y + r >= frame.Height()) return -1;
        int road = 0, all = 0;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx, ++all) road += RoadLike(PixelAt(frame, x + dx, y + dy)) ? 1 : 0;
        return static_cast<double>(road) / all;
    }

    // Points on the bus's lane `ahead` metres in front of its front end.
    glm::vec3 Ahead(float ahead) const {
        platform::Transform* bus = entry->vehicle()->transform();
        glm::vec3 lo(1e9f), hi(-1e9f);
        for (auto* r : bus->gameObject()->GetComponentsInChildren<platform::MeshRenderer>()) {
            glm::vec3 a, b;
            r->WorldBounds(a, b);
            lo = glm::min(lo, a);
            hi = glm::max(hi, b);
        }
        glm::vec3 f = bus->forward();
        f.y = 0;
        f = glm::normalize(f);
        const glm::vec3 centre = (lo + hi) * 0.5f;
        const float halfLength = std::abs(glm::dot(hi - lo, f)) * 0.5f;
        return glm::vec3(centre.x, 0.03f, centre.z) + f * (halfLength + ahead);
    }

    citybus::test::TempDir dir;
    platform::ScopedLogCapture log;
    platform::InputState input;
    platform::Engine engine;
    std::unique_ptr<platform::DesktopBackends> desktop;
    platform::vehicles::VehicleEntry* entry = nullptr;
    platform::vehicles::VehicleCamera* camera = nullptr;
};

TEST_P(ChaseViewPicture, ShowsTheRoadAheadInTheLowerHalfAndThroughTheWindscreen) {
    ASSERT_TRUE(entry && entry->vehicle()) << "level 0 starts seated in the bus";
    ASSERT_TRUE(camera);
    ASSERT_EQ(camera->viewIndex, 0) << "the chase view is the default";
    const std::string size = std::to_string(GetParam().width) + "x" + std::to_string(GetParam().height);
    engine.RunFrames(1, 1.0 / 60);
    ASSERT_TRUE(desktop->Screenshot(citybus::test::ArtifactPath("chase-" + size + ".png").string()));
    auto chase = desktop->renderer().CaptureFrame();
    ASSERT_TRUE(chase);
    ASSERT_EQ(chase->Width(), GetParam().width);
    int inLowerHalf = 0;
    for (float ahead : {10.0f, 16.0f, 24.0f}) {
        float y = 0;
        const double share = RoadShareAround(*chase, Ahead(ahead), &y);
        ASSERT_GE(share, 0) << ahead << " m ahead is off the picture";
        EXPECT_GT(share, 0.6) << "no road " << ahead << " m ahead of the bus (hidden by it?)";
        inLowerHalf += y < 0.5f ? 1 : 0;
    }
    EXPECT_GE(inLowerHalf, 2) << "the road ahead is not in the lower half";

    camera->viewIndex = 2;  // the driver's eye
    engine.RunFrames(2, 1.0 / 60);
    ASSERT_TRUE(desktop->Screenshot(citybus::test::ArtifactPath("driver-" + size + ".png").string()));
    auto driver = desktop->renderer().CaptureFrame();
    float y = 0;
    const double share = RoadShareAround(*driver, Ahead(15), &y);
    ASSERT_GE(share, 0) << "the road 15 m ahead is not in the driver's view";
    EXPECT_GT(share, 0.6) << "the driver sees no road through the windscreen";
}

INSTANTIATE_TEST_SUITE_P(Window, ChaseViewPicture, ::testing::Values(Size{1280, 720}, Size{1920, 1080}),
                         [](const auto& test) {
                             return std::to_string(test.param.width) + "x" + std::to_string(test.param.height);
                         });

}  // namespace
