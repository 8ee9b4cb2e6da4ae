// The controls bridge: the statics are the package's, the get-in/get-out
// lock and snatch counting, throwing with the throw-index map, and the
// vehicle camera's views.
#include <gtest/gtest.h>

#include "gameplay/SessionManager.h"
#include "platform/input/input.h"
#include "platform/vehicles/controls.h"
#include "platform/vehicles/vehicle.h"
#include "platform/vehicles/pedestrian.h"
#include "tests/gameplay/play_fixture.h"

namespace citybus::test {
namespace {

using gameplay::GameControl;
using gameplay::SessionManager;
using platform::GameObject;
using platform::vehicles::TouchControls;

// Calls the game control's button methods, or sends key presses that end in the same buttons, and
// reads the result from the static touch controls, the session counters and the HUD's objects.
// Time is advanced by hand between steps, since some effects need a frame and getting in or out is
// locked for seconds after the last change. The statics are shared by the levels played in one
// process, so several tests start more than one level to see that each sets them afresh.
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
    // The mode is a field of the control and not a button call, so a frame is run to carry it over
    // before the static is read.
    control->controlMode = gameplay::ControlMode::touch;
    Frames(1);
    EXPECT_EQ(TouchControls::controlMode, platform::vehicles::ControlMode::touch);
}

TEST_F(Controls, GettingInAndOutIsLockedForThreeSecondsAndEveryExitCountsASnatch) {
    struct Case {
        int target;
        int exits;
        // Snatches expected in the session after all exits; it stops at the target, so 4 exits
        // with a target of 2 give 2.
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
        // A target of 0 also switches the snatch task off, so the first case checks that exits
        // alone do not count.
        def.useSnatchCar = c.target > 0;
        def.Snatching = c.target;
        Start(def);
        for (int i = 0; i < c.exits; ++i) {
            control->GetInVehicle();
            EXPECT_TRUE(GameControl::driving);
            control->GetInVehicle();  // within the lock: nothing
            // The waits are measured against the 3 second lock: the exit tried after 1 s is
            // ignored, and after 2.1 s more, 3.1 s in all, the next one works.
            RunSeconds(1);
            control->GetOutVehicle();  // within the lock: no exit, no snatch
            EXPECT_TRUE(GameControl::driving);
            RunSeconds(2.1);
            control->GetOutVehicle();
            EXPECT_FALSE(GameControl::driving);
            // A successful exit starts the lock again at 3, which is why the loop waits 3.1 s more
            // before the next pass gets in.
            EXPECT_FLOAT_EQ(control->drivingTimer, 3);
            RunSeconds(3.1);
        }
        EXPECT_EQ(SessionManager::CarSnatch, c.counted);
        // Child 3 of the snatch text is the mark that shows the row as done.
        EXPECT_EQ(Hud().TextSnatch->transform()->GetChild(3)->gameObject()->activeSelf(), c.rowDone);
    }
}

TEST_F(Controls, ThrowIndexFollowsThePedestriansKind) {
    // Kinds 0 to 2 keep their number, 3, 4 and 5 become 5, 3 and 4, and a kind outside 0 to 5
    // falls back to 0.
    const std::pair<int, int> map[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 5}, {4, 3}, {5, 4}, {6, 0}};
    for (auto [kind, index] : map) EXPECT_EQ(GameControl::ThrowIndex(kind), index) << "kind " << kind;
}

TEST_F(Controls, CatchButtonThrowsOnlyWhileHoldingAndCountsTheThrow) {
    scenes::LevelDef def = SimpleLevel();
    def.usepublicCatch = true;
    def.publicCatch = 3;
    Start(def);
    GameObject* hands = GameObject::Create("Hands");
    // Six figures under the hands and six entries in the list below, so that each index from 0 to
    // 5 that the throw map can give exists in both.
    for (int i = 0; i < 6; ++i) GameObject::Create("Figure" + std::to_string(i), hands->transform());
    control->ParentObj = hands->transform();
    control->player = nullptr;  // thrown along the carry point's forward
    control->AllPublic.clear();
    for (int i = 0; i < 6; ++i) {
        // A figure whose thrown body part is child 2 of child 0.
        control->AllPublic.push_back({"Public" + std::to_string(i), [](GameObject& root) {
                                          root.AddComponent<platform::vehicles::Pedestrian>();
                                          GameObject* model = GameObject::Create("Model", root.transform());
                                          // Three parts are the fewest that give the model a child
                                          // 2, and each gets a rigidbody because the throw's speed
                                          // is read from that part at the end.
                                          for (int p = 0; p < 3; ++p)
                                              GameObject::Create("Part" + std::to_string(p), model->transform())
                                                  ->AddComponent<platform::Rigidbody>();
                                      }});
    }

    control->CatchingBTN();
    EXPECT_TRUE(GameControl::Catching) << "nothing held: the button tries to grab";
    EXPECT_FALSE(control->InstantiatedPublic);

    // Kind 3 maps to throw index 5, so the body made is Public5 and not Public3. The figures at
    // both numbers are checked as hidden afterwards.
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
    // The part is reached by the same path the factory built, child 0 then child 2, and its high
    // speed shows that the throw pushed this body and did not merely create it.
    EXPECT_GT(part->GetComponent<platform::Rigidbody>()->speed(), 150.0f);
}

TEST_F(Controls, KeysPressTheHudsButtonsAndOnlyTheShownOnes) {
    platform::InputState input;
    // The input state lives on this function's stack while the engine belongs to the fixture, so
    // it has to be removed again before the test returns.
    engine.AddSystem(&input);
    Start(SimpleLevel());
    Frames(2);
    ASSERT_TRUE(gameplay::GameControl::driving) << "the level starts seated";
    // One frame down and one frame up: the released frame lets the next tap count as a new press.
    auto tap = [&](platform::KeyCode key) {
        input.SetKey(key, true);
        Frames(1);
        input.SetKey(key, false);
        Frames(1);
    };
    // Held keys hold the pedals, and let go of them.
    const std::pair<platform::KeyCode, float*> pedals[] = {{platform::KeyCode::W, &TouchControls::accelFwd},
                                                           {platform::KeyCode::DownArrow, &TouchControls::accelBack},
                                                           {platform::KeyCode::A, &TouchControls::steerAmount},
                                                           {platform::KeyCode::RightArrow, &TouchControls::steerAmount}};
    // Expected values, matched to the pedals by position. A and the right arrow share one steering
    // value, -1 for left and 1 for right, so each must return it to 0 before the next is tried.
    const float held[] = {1, -1, -1, 1};
    for (size_t i = 0; i < std::size(pedals); ++i) {
        input.SetKey(pedals[i].first, true);
        Frames(1);
        EXPECT_EQ(*pedals[i].second, held[i]) << i;
        input.SetKey(pedals[i].first, false);
        Frames(1);
        EXPECT_EQ(*pedals[i].second, 0) << i;
    }
    input.SetKey(platform::KeyCode::Space, true);
    Frames(1);
    EXPECT_TRUE(TouchControls::brake);
    input.SetKey(platform::KeyCode::Space, false);
    Frames(1);
    EXPECT_FALSE(TouchControls::brake);

    // One-shot keys.
    const int view = control->vehicleCamera->viewIndex;
    tap(platform::KeyCode::C);
    EXPECT_EQ(control->vehicleCamera->viewIndex, view + 1);
    tap(platform::KeyCode::E);  // seated: E gets out (the get-in button is hidden)
    EXPECT_FALSE(gameplay::GameControl::driving);
    tap(platform::KeyCode::E);  // on foot and at no door: nothing is offered
    EXPECT_FALSE(gameplay::GameControl::driving);
    // One-shot keys click their button (whose listeners are the bridge's).
    const std::pair<platform::KeyCode, const char*> buttons[] = {{platform::KeyCode::F, "Punch"},
                                                                 {platform::KeyCode::H, "Hold"},
                                                                 {platform::KeyCode::G, "CatchnThrow"},
                                                                 {platform::KeyCode::J, "Jump"}};
    for (auto [key, name] : buttons) {
        auto* button = Object(std::string("HUD/ControllerUI/") + name)->GetComponent<platform::Button>();
        int clicks = 0;
        // The probe is added beside the listeners the button already has, so it counts clicks
        // without replacing what the button does; one tap must give exactly one.
        button->AddListener("probe", [&clicks] { ++clicks; });
        tap(key);
        EXPECT_EQ(clicks, 1) << name;
    }
    tap(platform::KeyCode::Escape);
    EXPECT_TRUE(Active("HUD/PausePanel"));
    // Pausing sets the time scale to 0, yet the second Escape must still be read, so key handling
    // cannot depend on game time moving.
    EXPECT_EQ(platform::Time::timeScale(), 0);
    tap(platform::KeyCode::Escape);
    EXPECT_FALSE(Active("HUD/PausePanel"));
    EXPECT_EQ(platform::Time::timeScale(), 1);
    engine.RemoveSystem(&input);
}

TEST_F(Controls, ATutorialWithoutDrivingOffersNoGetIn) {
    scenes::LevelDef def = SimpleLevel();
    def.UseTutorial = true;
    def.VehicleDriveActive = false;
    Start(def);
    Frames(2);
    EXPECT_FALSE(TouchControls::allowEntering);
    EXPECT_FALSE(gameplay::GameControl::driving) << "played on foot";
    // Beside the leg's vehicle, at its door: still no get-in.
    auto* vehicle = CurrentLevel().levelthing[0].Player->GetComponent<platform::vehicles::Vehicle>();
    // The offset is in the vehicle's own space, 2.2 to its negative x side and 1.5 forward, so the
    // spot stays beside the door wherever the vehicle stands and however it is turned.
    control->player->transform()->SetPosition(vehicle->transform()->TransformPoint({-2.2f, 0.1f, 1.5f}));
    RunSeconds(1);
    EXPECT_FALSE(control->getInVehicle->activeSelf());

    // The same tutorial with driving allowed is the counterpart: it shows that the flag, and not
    // the tutorial or the distance to the door, withheld the get-in above.
    scenes::LevelDef driving = SimpleLevel();
    driving.UseTutorial = true;
    driving.VehicleDriveActive = true;
    Start(driving);
    Frames(2);
    EXPECT_TRUE(TouchControls::allowEntering);
    control->GetOutVehicle();  // out beside the door: the get-in is offered again
    RunSeconds(0.5);
    EXPECT_TRUE(control->getInVehicle->activeSelf());
}

TEST_F(Controls, EveryLevelButATutorialThatForbidsItLetsThePlayerIntoVehicles) {
    // The levels as shipped, played in one process: the punch tutorial (4)
    // is played on foot; whatever comes after it lets the player in again.
    const auto& levels = scenes::GameplayLevels();
    // Level 4 comes before each level that allows driving, so a ban left over in the static would
    // show in the next one; returning to 4 checks the opposite change.
    const std::pair<int, bool> order[] = {{4, false}, {2, true}, {4, false}, {5, true}, {4, false}, {16, true}};
    for (const auto& [level, allowed] : order) {
        SCOPED_TRACE("level " + std::to_string(level));
        Play(levels, level);
        // The panel is closed only where a level opens with it, so the same steps serve levels
        // with and without an objective to read.
        if (Active("HUD/ObjectivePanel")) {
            ASSERT_TRUE(Click("HUD/ObjectivePanel/CloseButton"));
        }
        Frames(2);
        EXPECT_EQ(TouchControls::allowEntering, allowed);
        // On foot there is no vehicle to leave, so the rest of the pass applies only to levels
        // that allow driving.
        if (!allowed) continue;
        // Play builds a new scene on each pass, so the control has to be fetched again; the
        // pointer from the previous level belongs to the old scene.
        control = GameControl::manager.Get();
        ASSERT_TRUE(control);
        ASSERT_TRUE(GameControl::driving) << "starts seated in its first vehicle";
        control->GetOutVehicle();  // out beside the door: the get-in is offered
        RunSeconds(0.5);
        EXPECT_TRUE(control->getInVehicle->activeSelf());
        // With the half second above this makes 3.5 s since the exit, enough to clear the 3 second
        // lock before getting in again.
        RunSeconds(3);
        control->GetInVehicle();
        Frames(2);
        EXPECT_TRUE(control->getOutVehicle->activeSelf()) << "seated again";
    }
}

TEST_F(Controls, CameraViewsCycleThroughEveryIndexUpToTheirCount) {
    Start(SimpleLevel());
    auto* camera = GameObject::Create("VehicleCamera")->AddComponent<platform::vehicles::VehicleCamera>();
    // Three views give four positions, 0 to 3, the last being one past the list. Five switches
    // from 0 therefore pass 3 and wrap round to 0 and 1.
    camera->views.resize(3);
    control->vehicleCamera = camera;
    // Starts with the index before any switch, so five switches leave six entries to compare.
    std::vector<int> seen{camera->viewIndex};
    for (int i = 0; i < 5; ++i) {
        control->CameraSwitch();
        seen.push_back(camera->viewIndex);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 0, 1}));
}

}  // namespace
}  // namespace citybus::test
