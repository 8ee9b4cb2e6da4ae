// The camera view the player chose is kept in the progress store under
// "CAMVIEW": a level starts in it, a switch stores it, and the options
// panel's default reaches both the store and a camera in play.
#include <optional>

#include "frontend/GameSettings.h"
#include "gameplay/CameraViewMemory.h"
#include "gameplay/GameControl.h"
#include "platform/prefs/player_prefs.h"
#include "platform/vehicles/vehicle_camera.h"
#include "tests/gameplay/gameplay_fixture.h"

namespace {

using citybus::test::GameplayTest;
using gameplay::CameraViewMemory;
using platform::PlayerPrefs;

// Checks the stored view index through real levels: a test sets the view through PlayerPrefs,
// CameraViewMemory or GameSettings, builds a level with Play, and reads viewIndex from the camera
// LiveCamera finds. To decide the starting view the index has to be stored before Play, while a
// later change is expected on the camera already in play. The fixture opens the preferences in a
// temp folder, so a case starts without a view from another one.
platform::vehicles::VehicleCamera* LiveCamera() { return platform::FindObjectOfType<platform::vehicles::VehicleCamera>(); }

struct Stored {
    const char* name;
    // Empty leaves the key unwritten, which is a different case from a stored 0.
    std::optional<int> value;
    int startsIn;
};
void PrintTo(const Stored& c, std::ostream* os) { *os << c.name; }

class CameraViewStore : public GameplayTest, public ::testing::WithParamInterface<Stored> {};

TEST_P(CameraViewStore, ALevelStartsInTheStoredView) {
    if (GetParam().value) PlayerPrefs::SetInt("CAMVIEW", *GetParam().value);
    Play(SimpleLevel());
    ASSERT_TRUE(LiveCamera());
    EXPECT_EQ(LiveCamera()->viewIndex, GetParam().startsIn);
}

// Indexes 0 to 2 are the listed views and 3 is the overhead one. 4 and -1 are the first values
// outside on either side, and both fall back to 0, not to the nearest view.
INSTANTIATE_TEST_SUITE_P(Camera, CameraViewStore,
                         ::testing::Values(Stored{"NothingStoredIsTheChaseView", std::nullopt, 0},
                                           Stored{"TheDriversView", 2, 2},
                                           Stored{"TheOverheadViewOnePastTheList", 3, 3},
                                           Stored{"BeyondTheViewsIsTheChaseView", 4, 0},
                                           Stored{"NegativeIsTheChaseView", -1, 0}),
                         [](const auto& test) { return std::string(test.param.name); });

class CameraView : public GameplayTest {};

TEST_F(CameraView, SwitchingStoresTheViewAndTheOptionsDefaultReachesTheCameraInPlay) {
    Play(SimpleLevel());
    ASSERT_TRUE(LiveCamera());
    gameplay::GameControl::manager->CameraSwitch();
    Frames(1);
    // -9 is no view index, so a key that was never written cannot pass for a stored view.
    EXPECT_EQ(PlayerPrefs::GetInt("CAMVIEW", -9), 1);
    gameplay::GameControl::manager->CameraSwitch();
    Frames(1);
    EXPECT_EQ(PlayerPrefs::GetInt("CAMVIEW", -9), 2);

    CameraViewMemory::SetCameraDefault(0);
    EXPECT_EQ(PlayerPrefs::GetInt("CAMVIEW", -9), 0);
    EXPECT_EQ(LiveCamera()->viewIndex, 0);
    // Unlike a stored value out of range, which starts a level in view 0, one passed here is
    // clamped: 99 becomes 3.
    CameraViewMemory::SetCameraDefault(99);
    EXPECT_EQ(PlayerPrefs::GetInt("CAMVIEW", -9), 3) << "clamped to the overhead view";
    EXPECT_EQ(LiveCamera()->viewIndex, 3);
    // The camera's own updates in these frames must not bring the earlier view back.
    Frames(2);
    EXPECT_EQ(LiveCamera()->viewIndex, 3);

    const auto names = CameraViewMemory::ViewNames();
    ASSERT_EQ(names.size(), 4u) << "one name per index, the overhead view included";
    EXPECT_EQ(names.front(), "Chase");
    EXPECT_EQ(names.back(), "Overhead");
}

TEST_F(CameraView, TheOptionsDefaultOutsideALevelIsStoredForTheNextOne) {
    // There is no camera yet, so only the store can carry the choice into Play.
    CameraViewMemory::SetCameraDefault(2);
    EXPECT_EQ(PlayerPrefs::GetInt("CAMVIEW", -9), 2);
    Play(SimpleLevel());
    EXPECT_EQ(LiveCamera()->viewIndex, 2);
}

TEST_F(CameraView, TheOptionsListNamesTheViewsTheCameraHasAndItsChoiceStartsTheLevel) {
    using frontend::GameSettings;
    GameSettings::SetCameraView(1);
    Play(SimpleLevel());
    platform::vehicles::VehicleCamera* cam = LiveCamera();
    ASSERT_TRUE(cam);
    EXPECT_EQ(cam->viewIndex, 1);
    const auto& names = GameSettings::CameraViews();
    ASSERT_EQ(names.size(), cam->views.size() + 1) << "every view, the overhead one last";
    // Runs one past the list on purpose: with three views, i = 3 selects the overhead one.
    for (size_t i = 0; i <= cam->views.size(); ++i) {
        cam->viewIndex = static_cast<int>(i);
        std::string upper = cam->currentView().name;
        // toupper is undefined for negative values, hence the cast to unsigned char first.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(names[i], upper) << i;
    }
    // The loop left viewIndex on the overhead view, so reading 2 shows that this call changed it.
    GameSettings::SetCameraView(2);
    EXPECT_EQ(cam->viewIndex, 2) << "a change reaches the camera in play";
}

}  // namespace
