// The controls bridge: the statics are the package's, the get-in/get-out
// lock and snatch counting, throwing with the throw-index map, and the
// vehicle camera's views.
#include <gtest/gtest.h>

#include "gameplay/SessionManager.h"
#include "platform/vehicles/controls.h"
#include "platform/vehicles/pedestrian.h"
#include "tests/gameplay/play_fixture.h"

namespace citybus::test {
namespace {

using gameplay::GameControl;
using gameplay::SessionManager;
using platform::GameObject;
using platform::vehicles::TouchControls;

class Controls : public PlayTest {};

TEST_F(Controls, ButtonsWriteThePackagesOwnControls) {
    Start(SimpleLevel());
    control->VehicleAccelForward(0.7f);
    control->VehicleAccelBack(-0.4f);
    control->VehicleSteer(-1);
    control->VehicleHandBrake(true);
    control->VehicleShift(true);
    control->Jumping();
    control->Punchbtn();
    control->Holdbtn();
    EXPECT_EQ(TouchControls::accelFwd, 0.7f);
    EXPECT_EQ(TouchControls::accelBack, -0.4f);
    EXPECT_EQ(TouchControls::steerAmount, -1);
    EXPECT_TRUE(TouchControls::brake && TouchControls::shift);
    EXPECT_TRUE(TouchControls::jump && TouchControls::Punching && TouchControls::hold);
    control->controlMode = gameplay::ControlMode::touch;
    Frames(1);
    EXPECT_EQ(TouchControls::controlMode, platform::vehicles::ControlMode::touch);
}

TEST_F(Controls, GettingInAndOutIsLockedForThreeSecondsAndEveryExitCountsASnatch) {
    struct Case {
        int target;
        int exits;
        int counted;
        bool rowDone;
    };
    const Case cases[] = {
        {0, 3, 0, false},  // a level that asks for no snatches never counts one
        {2, 1, 1, false},
        {2, 2, 2, true},   // target - 1, then one more exit: the row is done
        {2, 4, 2, true},   // capped at the target
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("target " + std::to_string(c.target) + ", " + std::to_string(c.exits) + " exits");
        scenes::LevelDef def = SimpleLevel();
        def.useSnatchCar = c.target > 0;
        def.Snatching = c.target;
        Start(def);
        for (int i = 0; i < c.exits; ++i) {
            control->GetInVehicle();
            EXPECT_TRUE(GameControl::driving);
            control->GetInVehicle();  // within the lock: nothing
            RunSeconds(1);
            control->GetOutVehicle();  // within the lock: no exit, no snatch
            EXPECT_TRUE(GameControl::driving);
            RunSeconds(2.1);
            control->GetOutVehicle();
            EXPECT_FALSE(GameControl::driving);
            EXPECT_FLOAT_EQ(control->drivingTimer, 3);
            RunSeconds(3.1);
        }
        EXPECT_EQ(SessionManager::CarSnatch, c.counted);
        EXPECT_EQ(Hud().TextSnatch->transform()->GetChild(3)->gameObject()->activeSelf(), c.rowDone);
    }
}

TEST_F(Controls, ThrowIndexFollowsThePedestriansKind) {
    const std::pair<int, int> map[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 5}, {4, 3}, {5, 4}, {6, 0}};
    for (auto [kind, index] : map) EXPECT_EQ(GameControl::ThrowIndex(kind), index) << "kind " << kind;
}

TEST_F(Controls, CatchButtonThrowsOnlyWhileHoldingAndCountsTheThrow) {
    scenes::LevelDef def = SimpleLevel();
    def.usepublicCatch = true;
    def.publicCatch = 3;
    Start(def);
    GameObject* hands = GameObject::Create("Hands");
    for (int i = 0; i < 6; ++i) GameObject::Create("Figure" + std::to_string(i), hands->transform());
    control->ParentObj = hands->transform();
    control->player = nullptr;  // thrown along the carry point's forward
    control->AllPublic.clear();
    for (int i = 0; i < 6; ++i) {
        // A figure whose thrown body part is child 2 of child 0.
        control->AllPublic.push_back({"Public" + std::to_string(i), [](GameObject& root) {
                                          root.AddComponent<platform::vehicles::Pedestrian>();
                                          GameObject* model = GameObject::Create("Model", root.transform());
                                          for (int p = 0; p < 3; ++p)
                                              GameObject::Create("Part" + std::to_string(p), model->transform())
                                                  ->AddComponent<platform::Rigidbody>();
                                      }});
    }

    control->CatchingBTN();
    EXPECT_TRUE(GameControl::Catching) << "nothing held: the button tries to grab";
    EXPECT_FALSE(control->InstantiatedPublic);

    SessionManager::publicHold = 3;  // a woman was caught
    GameControl::catched = true;
    hands->transform()->GetChild(3)->gameObject()->SetActive(true);
    control->CatchingBTN();
    ASSERT_TRUE(control->InstantiatedPublic);
    EXPECT_EQ(control->InstantiatedPublic->name, "Public5(Clone)");
    EXPECT_TRUE(log->Contains("Public5(Clone) Created"));
    EXPECT_FALSE(hands->transform()->GetChild(5)->gameObject()->activeSelf());
    EXPECT_FALSE(hands->transform()->GetChild(3)->gameObject()->activeSelf());
    EXPECT_FALSE(GameControl::catched);
    EXPECT_EQ(SessionManager::publicCatch, 1);
    EXPECT_EQ(SessionManager::publicHold, 3) << "throwing does not forget the kind";
    auto* thrown = control->InstantiatedPublic->GetComponent<platform::vehicles::Pedestrian>();
    EXPECT_TRUE(thrown->knockedDown());
    auto* part = control->InstantiatedPublic->transform()->GetChild(0)->GetChild(2)->gameObject();
    EXPECT_GT(part->GetComponent<platform::Rigidbody>()->speed(), 150.0f);
}

TEST_F(Controls, CameraViewsCycleThroughEveryIndexUpToTheirCount) {
    Start(SimpleLevel());
    auto* camera = GameObject::Create("VehicleCamera")->AddComponent<platform::vehicles::VehicleCamera>();
    camera->views.resize(3);
    control->vehicleCamera = camera;
    std::vector<int> seen{camera->viewIndex};
    for (int i = 0; i < 5; ++i) {
        control->CameraSwitch();
        seen.push_back(camera->viewIndex);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 0, 1}));
}

}  // namespace
}  // namespace citybus::test
