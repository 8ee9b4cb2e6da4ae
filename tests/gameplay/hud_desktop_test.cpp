// The HUD as a desktop player gets it: a layout without overlaps at every
// window size, controls shown by what applies and by the last device, the
// countdown in minutes and seconds, the kill counter, the speedometer, the
// guidance marker that never leaves the screen and the minimap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "frontend/GameSettings.h"
#include "gameplay/ArrowLookAt.h"
#include "gameplay/GameControl.h"
#include "gameplay/GuidanceMarker.h"
#include "gameplay/HudControls.h"
#include "gameplay/Minimap.h"
#include "platform/adclients/ad_sandbox.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/vehicles/road_network.h"
#include "tests/gameplay/gameplay_fixture.h"

namespace citybus::test {
namespace {

using frontend::GameSettings;
using platform::GameObject;
using platform::Rect;

// Plays headless levels and checks the HUD by rectangles in canvas units, by text and colour, and
// by which buttons can be pressed. Bounds and Items turn the object tree into named rectangles,
// and Overlap compares them; its comparisons are strict, so boxes that merely share an edge do not
// overlap. A test of the HUD in play builds a level, closes the objective panel and runs frames
// before reading, because visibility and marker positions are updated by frames. The marker's
// placement and the map's drawing are also tested without a level, on numbers worked out by hand.
bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Adds simulated input and physics to the gameplay fixture. The helpers look objects up by path on
// every call, so they follow the level built last; a pointer kept by a test belongs to the level
// it was taken from.
class DesktopHud : public GameplayTest {
protected:
    platform::InputState input;
    platform::PhysicsWorld physics{engine};
    void SetUp() override { engine.AddSystem(&input); }
    // The engine was given a pointer to a member of this class, so the input is taken out before
    // that member is destroyed.
    void TearDown() override { engine.RemoveSystem(&input); }

    // Every task row, a countdown, a tutorial line, two enemies: as much HUD
    // as a level can show at once.
    static scenes::LevelDef BusyLevel(bool onFoot) {
        scenes::LevelDef def = SimpleLevel();
        def.usehitBike = def.usehitCar = def.usehitBus = true;
        def.usepublicPunch = def.usepublicCatch = def.useSnatchCar = true;
        def.bikehits = def.carhits = def.bushits = def.publicpunch = def.publicCatch = def.Snatching = 3;
        def.useTime = true;
        def.time = 90;
        def.KillEnemy = true;
        // The kill counter test reads these two as "0 / 2".
        def.Enemies = {{{10, 0, 0}, {}}, {{-10, 0, 10}, {}}};
        def.UseTutorial = true;
        // The one difference between the two variants: the same level starts with the player
        // seated or walking.
        def.VehicleDriveActive = !onFoot;
        // These allow the actions on foot. Clearing CatchPublic alone also takes Hold away, which
        // a test below relies on.
        def.punchpublic = def.Carhit = def.CatchPublic = def.jump = true;
        def.Tutorial = "Drive through the green gates, then park in the blue bay.";
        return def;
    }


    // Dereferenced without a check, as is Controls below, so a level has to be built first.
    static platform::Canvas& HudCanvas() { return *Object("HUD")->GetComponent<platform::Canvas>(); }
    static gameplay::HudControls& Controls() { return *Object("HUD/ControllerUI")->GetComponent<gameplay::HudControls>(); }
    /// Whether the player can see the button at `path`.
    static bool Seen(const std::string& path) {
        GameObject* go = Object(path);
        // Judged by the alpha of the canvas groups, because a control can be hidden by fading
        // while its object stays active. Anything at or below 0.01 counts as hidden.
        return go && platform::CanvasGroup::AlphaOf(*go) > 0.01f;
    }
    /// Whether the button at `path` can be pressed by anything at all.
    static bool Pressable(const std::string& path) {
        GameObject* go = Object(path);
        // The object may be absent, but one that is found must carry a Button. This is kept apart
        // from Seen because a hidden pedal can still take its key.
        return go && go->GetComponent<platform::Button>()->IsClickable();
    }

    // The bounds of what `go` shows: its graphics and its children's.
    static bool Bounds(GameObject& go, Rect& out) {
        bool any = false;
        // An explicit stack instead of recursion; the visiting order does not matter, since the
        // union comes out the same.
        std::vector<GameObject*> stack{&go};
        while (!stack.empty()) {
            GameObject* g = stack.back();
            stack.pop_back();
            // Skipping here drops the whole subtree, as children are pushed only further down.
            if (!g->activeInHierarchy() || platform::CanvasGroup::AlphaOf(*g) <= 0.01f) continue;
            if (g->GetComponent<platform::Graphic>())
                if (auto* rt = g->GetComponent<platform::RectTransform>()) {
                    const Rect r = rt->GetCanvasRect();
                    // The first rectangle seeds the union. Starting from the caller's value would
                    // stretch the result to wherever that happened to lie.
                    if (!any) out = r;
                    // The union runs from the smaller corner to the larger: {10, 10, 20, 20} with
                    // {25, 5, 10, 10} gives corners (10, 5) and (35, 30), so {10, 5, 25, 25}.
                    const float x0 = std::min(out.x, r.x), y0 = std::min(out.y, r.y);
                    const float x1 = std::max(out.x + out.width, r.x + r.width), y1 = std::max(out.y + out.height, r.y + r.height);
                    out = {x0, y0, x1 - x0, y1 - y0};
                    any = true;
                }
            for (platform::Transform* c : g->transform()->children()) stack.push_back(c->gameObject());
        }
        // On false nothing was visible and out is left untouched.
        return any;
    }

    /// What shows on the HUD in play, by name: the displays of the in-play
    /// panel (the marker floats over the view and is left out), the controls,
    /// the tutorial line and the frame counter.
    static std::vector<std::pair<std::string, Rect>> Items() {
        std::vector<std::pair<std::string, Rect>> items;
        auto add = [&](GameObject* go) {
            Rect r;
            // Something that shows nothing is left out of the list, so tests can take a missing
            // name to mean hidden.
            if (go && go->name != "GuidanceMarker" && Bounds(*go, r)) items.emplace_back(go->name, r);
        };
        // The three groups are read without a check, so all of them must be present in the level.
        // The frame counter further down may be absent, because add accepts null.
        for (const char* group : {"HUD/GamePlayPanel", "HUD/ControllerUI", "HUD/Tutorials"})
            for (platform::Transform* c : Object(group)->transform()->children()) add(c->gameObject());
        add(Object("HUD/FPSPanel"));
        return items;
    }
};

TEST_F(DesktopHud, NoTwoThingsOverlapAtAnyWindowSize) {
    // The shapes range from 4:3 (1024x768), where the left and right groups come closest, to about
    // 21:9 (2560x1080).
    const glm::vec2 sizes[] = {{1024, 576}, {1280, 720}, {1366, 768}, {1024, 768}, {1920, 1080}, {2560, 1080}, {3840, 2160}};
    for (bool onFoot : {false, true}) {
        Play(BusyLevel(onFoot));
        // The result is ignored, so a level that opens without this panel carries on too.
        Click("HUD/ObjectivePanel/CloseButton");
        // The frame counter and the half-full parking bar are switched on by hand, so that the
        // fullest HUD is the one measured.
        Hud().FPSPanel->SetActive(true);
        Manager().ParkingImageFilling(0.5f);
        Frames(2);
        // Confirms that the level really started in the state the rest of this pass assumes.
        ASSERT_EQ(Controls().entry->seated(), !onFoot);
        for (bool touch : {true, false}) {
            GameSettings::SetOnScreenControls(touch ? GameSettings::OnScreenControls::Always
                                                    : GameSettings::OnScreenControls::Never);
            // The setting takes a frame to reach the buttons; the window sizes below need none.
            Frames(1);
            for (glm::vec2 size : sizes) {
                SCOPED_TRACE(std::string(onFoot ? "on foot" : "seated") + (touch ? ", touch controls" : "") + " at " +
                             std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)));
                // This stands in for resizing the window. No frame runs before the rectangles are
                // read, so they have to follow the canvas size at the time of reading.
                HudCanvas().screenSize = size;
                const glm::vec2 canvas = HudCanvas().CanvasSize();
                auto items = Items();
                // The standard banner the ads put at the top centre.
                const glm::vec2 banner = glm::vec2(320, 50) * platform::adclients::AdSandbox::kUnitsPerDp;
                // y counts upwards from the bottom, so the canvas height less the banner's height
                // sets it against the top edge. No ad is shown; the rectangle just joins the list
                // and is compared like any other item.
                items.emplace_back("Banner", Rect{(canvas.x - banner.x) / 2, canvas.y - banner.y, banner.x, banner.y});
                std::vector<std::string> names;
                for (const auto& [name, r] : items) names.push_back(name);
                // Without this check an item that failed to show would slip through, since a
                // hidden item overlaps nothing.
                for (const char* expected : {"TimerDisplay", "PauseButton", "TaskRows", "Minimap", "KillCounter", "ParkingBar"})
                    EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
                // Compares presence with expectation, so a speedometer shown on foot fails just as
                // a missing one does when seated.
                EXPECT_EQ(std::find(names.begin(), names.end(), "Speedometer") != names.end(), !onFoot);
                EXPECT_EQ(std::find(names.begin(), names.end(), "Accelerate") != names.end(), touch);
                for (size_t i = 0; i < items.size(); ++i) {
                    const Rect& r = items[i].second;
                    // The half unit allows for rounding at the right and top edges.
                    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= canvas.x + 0.5f && r.y + r.height <= canvas.y + 0.5f)
                        << items[i].first << " leaves the screen";
                    // Starting at i + 1 checks each pair once and never an item against itself.
                    for (size_t j = i + 1; j < items.size(); ++j)
                        EXPECT_FALSE(Overlap(r, items[j].second)) << items[i].first << " overlaps " << items[j].first;
                }
            }
        }
    }
}

TEST_F(DesktopHud, OnlyTheActionsThatApplyNowShowAndTakeTheirKeys) {
    // With the controls forced on, visibility depends only on whether the action applies, not on
    // the last device used.
    GameSettings::SetOnScreenControls(GameSettings::OnScreenControls::Always);
    struct Case {
        const char* control;
        bool seated, onFoot;
    };
    const Case cases[] = {
        {"Accelerate", true, true}, {"SteerLeft", true, true},   {"CameraSwitch", true, true},
        {"HandBrake", true, false}, {"Shift", true, false},      {"GetOutVehicle", true, false},
        {"Punch", false, true},     {"HitCar", false, true},     {"CatchnThrow", false, true},
        {"Jump", false, true},      {"Hold", false, true},
    };
    for (bool onFoot : {false, true}) {
        Play(BusyLevel(onFoot));
        Click("HUD/ObjectivePanel/CloseButton");
        Frames(2);
        for (const Case& c : cases) {
            const std::string path = std::string("HUD/ControllerUI/") + c.control;
            const bool applies = onFoot ? c.onFoot : c.seated;
            EXPECT_EQ(Seen(path), applies) << c.control << (onFoot ? " on foot" : " seated");
            // Checked besides visibility, because a button that is hidden but still clickable
            // would go on answering its key.
            EXPECT_EQ(Pressable(path), applies) << c.control << (onFoot ? " on foot" : " seated");
        }
    }
    // Seated, the punch key reaches no punch that would wait for the next walk.
    Play(BusyLevel(false));
    Click("HUD/ObjectivePanel/CloseButton");
    Frames(2);
    // The flag is static and outlives a level, so it is cleared to make the check below speak of
    // this key press alone.
    gameplay::GameControl::Punching = false;
    input.SetKey(platform::KeyCode::F, true);
    Frames(1);
    input.SetKey(platform::KeyCode::F, false);
    Frames(1);
    EXPECT_FALSE(gameplay::GameControl::Punching);
    // Hold goes with catch: a level without catching shows neither.
    scenes::LevelDef noCatch = BusyLevel(true);
    // Only this flag differs from the level above, where Hold did show on foot.
    noCatch.CatchPublic = false;
    Play(noCatch);
    Click("HUD/ObjectivePanel/CloseButton");
    Frames(2);
    EXPECT_FALSE(Seen("HUD/ControllerUI/Hold"));
    EXPECT_FALSE(Pressable("HUD/ControllerUI/Hold"));
}

TEST_F(DesktopHud, TouchButtonsShowForTouchesAndTheMouseOnThemUnlessTheSettingSaysOtherwise) {
    Play(BusyLevel(false));
    Click("HUD/ObjectivePanel/CloseButton");
    Frames(2);
    // Asks both for the controls' own state and for a pedal that is really visible, so the two
    // cannot drift apart unnoticed.
    auto shown = [&] { return Controls().touchShown() && Seen("HUD/ControllerUI/Accelerate"); };
    EXPECT_FALSE(shown()) << "nobody touched anything yet";

    // The touch is well away from the GO pedal, which lies near (1190, 100).
    input.TouchDown(0, {600, 600});
    Frames(1);
    EXPECT_TRUE(shown()) << "a touch";
    input.TouchUp(0, {600, 600});
    // The finger lifts and the key goes down before the same frame; the keyboard counts as the
    // newer device and the buttons hide.
    input.SetKey(platform::KeyCode::W, true);
    Frames(1);
    EXPECT_FALSE(shown()) << "the keyboard";
    EXPECT_TRUE(Object("HUD/ControllerUI/Accelerate")->GetComponent<platform::Button>()->isPressed())
        << "a hidden pedal still takes its key";
    input.SetKey(platform::KeyCode::W, false);

    // The mouse over the GO pedal (bottom right, headless: 1 pixel a unit).
    input.MoveMouse({1190, 100});
    Frames(1);
    EXPECT_TRUE(shown()) << "the mouse on a control";
    input.MoveMouse({640, 400});
    RunSeconds(0.5);
    EXPECT_TRUE(shown()) << "for a moment after the mouse left";
    // Brings the time since the mouse left to 0.5 + 0.7 = 1.2 seconds. The buttons must hide
    // somewhere between 0.5 and 1.2 seconds.
    RunSeconds(0.7);
    EXPECT_FALSE(shown()) << "the mouse left a second ago";

    GameSettings::SetOnScreenControls(GameSettings::OnScreenControls::Always);
    Frames(1);
    EXPECT_TRUE(shown());
    GameSettings::SetOnScreenControls(GameSettings::OnScreenControls::Never);
    // The same touch that brought the buttons up earlier must not do so under Never.
    input.TouchDown(0, {600, 600});
    Frames(1);
    EXPECT_FALSE(shown());
}

TEST_F(DesktopHud, TheCountdownReadsMinutesAndSecondsAndTurnsRedAtTheEnd) {
    struct Case {
        int seconds;
        const char* text;
        bool red;
    };
    // 125 is 2 * 60 + 5, shown as 2:05 with the seconds padded to two digits. Red begins at 10,
    // not at 11, and a countdown past its end stays at 0:00 instead of showing a minus sign.
    const Case cases[] = {{125, "2:05", false}, {60, "1:00", false}, {11, "0:11", false},
                          {10, "0:10", true},   {0, "0:00", true},   {-2, "0:00", true}};
    Play(BusyLevel(false));
    auto* text = Object("HUD/GamePlayPanel/TimerDisplay/TimerText")->GetComponent<platform::Text>();
    // Taken before the first TimeUI call, as the reference for the cases that must not change the
    // colour.
    const platform::Color normal = text->color;
    for (const Case& c : cases) {
        // Called directly with each value, so the test does not wait for the level's own
        // countdown.
        Hud().TimeUI(c.seconds);
        EXPECT_EQ(text->text, c.text) << c.seconds;
        EXPECT_EQ(text->color == gameplay::UIManager::kTimerWarningColour, c.red) << c.seconds;
        if (!c.red) { EXPECT_EQ(text->color, normal); }
    }
}

TEST_F(DesktopHud, KillLevelsCountTheEnemiesDown) {
    Play(BusyLevel(false));
    Frames(1);
    EXPECT_EQ(TextAt("HUD/GamePlayPanel/KillCounter/Value"), "0 / 2");
    // Raises the shared count itself, with no fight played; the display has to pick it up on the
    // next frame.
    ++gameplay::SessionManager::killedEnemy;
    Frames(1);
    EXPECT_EQ(TextAt("HUD/GamePlayPanel/KillCounter/Value"), "1 / 2");
    // This level does not set KillEnemy, so the counter must be gone, not merely read zero.
    Play(SimpleLevel());
    Frames(1);
    EXPECT_FALSE(Active("HUD/GamePlayPanel/KillCounter"));
}

TEST_F(DesktopHud, TheSpeedometerShowsWhileSeated) {
    scenes::LevelDef onTheRoad = SimpleLevel();
    // SimpleLevel has this pose far off at (100, 0, 100). Here it is in line with the starting
    // point at (3, 0, -50), five units further north.
    onTheRoad.levelthing[0].Player.pose = {{3, 0, -45}, {0, 0, 0}};
    Play(onTheRoad);
    Click("HUD/ObjectivePanel/CloseButton");
    ASSERT_TRUE(Active("HUD/GamePlayPanel/Speedometer"));
    EXPECT_EQ(TextAt("HUD/GamePlayPanel/Speedometer/Value"), "0");
    // There is no matching PointerUp, so the pedal stays down for the whole three seconds.
    Object("HUD/ControllerUI/Accelerate")->GetComponent<platform::Button>()->PointerDown();
    RunSeconds(3);
    EXPECT_GT(std::stoi(TextAt("HUD/GamePlayPanel/Speedometer/Value")), 10);
    Play(BusyLevel(true));
    Frames(1);
    EXPECT_FALSE(Active("HUD/GamePlayPanel/Speedometer"));
}

TEST(GuidanceMarker, StaysOnScreenAndPointsAtTheGoal) {
    gameplay::GuidanceMarker m;
    // In a 1280x720 window these leave x from 70 to 1210 and y from 70 to 620; the last of the
    // four is the top margin.
    m.margins = {70, 70, 70, 100};
    const glm::vec2 size{1280, 720};
    // The player's bus in the chase view: the middle of the lower half.
    const Rect bus{590, 90, 100, 230};
    const Rect tall{590, 90, 100, 600};  // one reaching past the top margin
    struct Case {
        const char* what;
        // x and y run from 0 to 1 across the screen, from the bottom left, and z is the depth: a
        // negative z lies behind the camera.
        glm::vec3 viewport;
        bool atEdge;
        glm::vec2 position;  // (-1: any)
        // 180 points down, 0 up, -90 right and 90 left; -1 means the angle is not checked.
        float angle;
        const Rect* avoid = nullptr;
    };
    // A goal at (0.5, 0.5) lies at (640, 360), and the marker sits 56 above it, at 416. Over the
    // bus, whose top is 90 + 230 = 320, it sits at 366. Beside the tall box, whose left edge is
    // 590, it moves to x = 524, at the top limit of 620.
    const Case cases[] = {
        {"ahead, on screen: over it, pointing down", {0.5f, 0.5f, 30}, false, {640, 416}, 180},
        {"off to the right: the right edge, pointing right", {1.6f, 0.5f, 30}, true, {1210, -1}, -90},
        {"off to the left", {-0.8f, 0.5f, 30}, true, {70, -1}, 90},
        {"far below", {0.5f, -2, 30}, true, {640, 70}, 180},
        {"behind the camera, seen left: mirrored to the right", {0.2f, 0.5f, -30}, true, {1210, 360}, -90},
        // Straight behind and below the camera it projects to the top middle;
        // the bottom middle, under the mirror, is where the player's vehicle is.
        {"straight behind: a side edge, halfway up", {0.5f, 0.9f, -30}, true, {1210, 360}, -90},
        {"behind to the left (seen right)", {0.7f, 0.9f, -30}, true, {70, 360}, 90},
        {"behind, with the bus on screen: still at the side", {0.5f, 0.9f, -30}, true, {1210, 360}, -90, &bus},
        {"on screen but under the top margin", {0.5f, 0.97f, 30}, true, {-1, 620}, 0},
        {"under the bus (its bay): above the bus, pointing down at it", {0.5f, 0.25f, 8}, false, {640, 366}, 180, &bus},
        {"in front of the bus, clear of it: over the goal", {0.5f, 0.6f, 20}, false, {640, 488}, 180, &bus},
        {"under a bus with no room above: beside it, pointing at the goal", {0.48f, 0.3f, 8}, false, {524, 620}, -1, &tall},
        {"far below with the bus in the way: beside it", {0.45f, -2, 30}, true, {524, 70}, -1, &bus},
    };
    for (const Case& c : cases) {
        const auto p = m.Place(c.viewport, size, c.avoid);
        EXPECT_EQ(p.atEdge, c.atEdge) << c.what;
        if (c.position.x >= 0) { EXPECT_NEAR(p.position.x, c.position.x, 1) << c.what; }
        if (c.position.y >= 0) { EXPECT_NEAR(p.position.y, c.position.y, 1) << c.what; }
        // The remainder compares angles round the circle, so -180 and 180 count as the same
        // direction.
        if (c.angle != -1) { EXPECT_NEAR(std::remainder(p.angle - c.angle, 360.0f), 0, 1) << c.what; }
        if (c.avoid) {
            // A box of 110 by 80 around the marker. At y = 366 it reaches down to 326, just clear
            // of the bus's top at 320; at x = 524 it reaches right to 579, short of the edge at
            // 590.
            const Rect box{p.position.x - 55, p.position.y - 40, 110, 80};  // the label is 110 wide
            EXPECT_FALSE(Overlap(box, *c.avoid)) << c.what << ": over the player";
        }
    }
    // Wherever the goal is, the marker is inside the margins.
    for (float z : {-20.0f, 20.0f})
        for (float x = -3; x <= 4; x += 0.25f)
            for (float y = -3; y <= 4; y += 0.25f) {
                // The sweep covers goals in front of and behind the camera, up to three screens
                // beyond each edge, with no player to avoid.
                const auto p = m.Place({x, y, z}, size);
                // One unit of tolerance on each limit: 70 to 1210 becomes 69 to 1211, and 70 to
                // 620 becomes 69 to 621.
                EXPECT_TRUE(p.position.x >= 69 && p.position.x <= 1211 && p.position.y >= 69 && p.position.y <= 621)
                    << x << " " << y << " " << z;
            }
}

TEST_F(DesktopHud, TheMarkerAndTheMapFollowTheGoalAndTheBay) {
    Play(SimpleLevel());
    Click("HUD/ObjectivePanel/CloseButton");
    Frames(2);
    // The first checkpoint of SimpleLevel, from the player beside the start.
    GameObject* marker = Object("HUD/GamePlayPanel/GuidanceMarker");
    ASSERT_TRUE(marker);
    const glm::vec3 player = Object("HUD/GamePlayPanel")->GetComponent<gameplay::GuidanceMarker>()->player->position();
    // Measured on the ground from x and z only, so a difference in height does not count towards
    // the distance shown.
    const float metres = glm::length(glm::vec2(3 - player.x, -20 - player.z));
    EXPECT_EQ(TextAt("HUD/GamePlayPanel/GuidanceMarker/Distance/Text"), std::to_string(static_cast<int>(std::lround(metres))) + " m");
    // Drawn centred over the goal where the camera sees it.
    platform::Transform* goal = gameplay::ArrowLookAt::instance->PointedAt();
    ASSERT_TRUE(goal);
    const glm::vec2 canvas = HudCanvas().CanvasSize();
    const glm::vec3 seen = platform::Camera::main()->WorldToViewportPoint(goal->position(), canvas.x / canvas.y);
    // A goal behind the camera is mirrored and moved to an edge, so the comparison below only
    // holds for one in front.
    ASSERT_GT(seen.z, 0) << "the goal is in front of the camera";
    const Rect drawn = marker->GetComponent<platform::RectTransform>()->GetCanvasRect();
    // Only the horizontal centre has to match, since the marker floats above the goal.
    EXPECT_NEAR(drawn.x + drawn.width / 2, seen.x * canvas.x, 1);
    EXPECT_GT(drawn.y + drawn.height / 2, seen.y * canvas.y) << "over the goal";
    for (const char* dot : {"Player", "Goal", "Bay"})
        EXPECT_TRUE(Active(std::string("HUD/GamePlayPanel/Minimap/Streets/") + dot)) << dot;
    // The goal lies ahead of the player (north, +z): above its dot on the map.
    auto at = [](const char* dot) {
        return Object(std::string("HUD/GamePlayPanel/Minimap/Streets/") + dot)->GetComponent<platform::RectTransform>()->anchoredPosition;
    };
    EXPECT_GT(at("Goal").y, at("Player").y);
    // North is up on the map: the bay at z = 60 lies beyond the checkpoint at z = -20.
    EXPECT_GT(at("Bay").y, at("Goal").y);
}

// Parked in the bay: the parking bar and its caption, the marker over the
// bay and its distance all show, and none of them on the bus or on each other.
TEST_F(DesktopHud, InTheBayNothingStacksOnTheVehicle) {
    // The pedals are process-wide: nothing left pressed by an earlier test.
    gameplay::GameControl::accelFwd = gameplay::GameControl::accelBack = gameplay::GameControl::steerAmount = 0;
    for (glm::vec2 size : {glm::vec2{1280, 720}, glm::vec2{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)));
        // Built anew for each size, so the second pass does not start with a bus already parked.
        Play(SimpleLevel());
        Click("HUD/ObjectivePanel/CloseButton");
        Frames(2);
        HudCanvas().screenSize = size;
        platform::vehicles::Vehicle* bus = Controls().entry->vehicle();
        ASSERT_TRUE(bus) << "seated in the bus";
        // The route driven: the arrow points at the bay; the bus stands on it.
        gameplay::Level::CarsData* leg = gameplay::Level::instance->getlevelThings();
        // Set by hand in place of driving through the two checkpoints, after which the guidance
        // would lead to the bay.
        gameplay::ArrowLookAt::instance->Target = leg->ParkingPoint->transform();
        const glm::vec3 bay = leg->ParkingPoint->transform()->position();
        // Placed 0.3 above the bay and turned to its heading, so that physics lets the bus settle
        // during the run below.
        bus->transform()->SetPositionAndRotation(bay + glm::vec3(0, 0.3f, 0), leg->ParkingPoint->transform()->rotation());
        RunSeconds(1.5);
        ASSERT_TRUE(Active("HUD/GamePlayPanel/ParkingBar")) << "in the bay";
        ASSERT_TRUE(Active("HUD/GamePlayPanel/GuidanceMarker"));
        EXPECT_LE(std::stoi(TextAt("HUD/GamePlayPanel/GuidanceMarker/Distance/Text")), 1) << "on the goal";

        // The bus on screen, in canvas units.
        const glm::vec2 canvas = HudCanvas().CanvasSize();
        // Starting from reversed extremes lets the first corner set both limits.
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (platform::MeshRenderer* r : bus->gameObject()->GetComponentsInChildren<platform::MeshRenderer>(false)) {
            glm::vec3 a, b;
            r->WorldBounds(a, b);
            // The bits of i choose the lower or upper bound on each axis: i = 5 takes b.x, a.y and
            // b.z. The eight corners enclose the mesh, so the rectangle is never smaller than what
            // is drawn.
            for (int i = 0; i < 8; ++i) {
                const glm::vec3 v = platform::Camera::main()->WorldToViewportPoint(
                    {(i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z}, canvas.x / canvas.y);
                // The depth is dropped here, which gives a true outline only while the corners are
                // in front of the camera.
                lo = glm::min(lo, glm::vec2(v) * canvas);
                hi = glm::max(hi, glm::vec2(v) * canvas);
            }
        }
        const Rect vehicle{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
        Rect marker, bar;
        ASSERT_TRUE(Bounds(*Object("HUD/GamePlayPanel/GuidanceMarker"), marker));
        ASSERT_TRUE(Bounds(*Object("HUD/GamePlayPanel/ParkingBar"), bar));  // with its caption
        EXPECT_FALSE(Overlap(marker, vehicle)) << "the marker is on the bus";
        EXPECT_FALSE(Overlap(bar, vehicle)) << "the parking bar is on the bus";
        EXPECT_FALSE(Overlap(marker, bar)) << "the marker is on the parking bar";
    }
}

TEST(Minimap, DrawsTheLanesOfTheNetwork) {
    platform::vehicles::RoadNetwork network;
    network.lanes.resize(2);
    network.lanes[0].position = {-100, 0, 0};
    network.lanes[1].position = {100, 0, 0};
    network.lanes[0].next = {1};
    // Index 7 does not exist among two lanes, so the link has to be ignored instead of being read
    // out of range.
    network.lanes[1].next = {7};  // a broken link is skipped
    // 400 units on 64 pixels make 6.25 units a pixel. The lane from x = -100 to 100 at z = 0
    // therefore runs from pixel 16 to pixel 48 in row 32: columns 20 and 32 lie on it, while
    // column 4, at x = -175, lies past its end.
    const auto t = gameplay::Minimap::DrawStreets(network, {-200, -200}, {200, 200}, 64);
    // Four bytes a pixel, stored row by row, with alpha as the last of the four.
    auto alpha = [&](int x, int y) { return t->Pixels()[static_cast<size_t>((y * 64 + x) * 4 + 3)]; };
    EXPECT_EQ(alpha(32, 32), 255) << "on the lane";
    EXPECT_EQ(alpha(20, 32), 255);
    EXPECT_EQ(alpha(32, 10), 0) << "beside it";
    EXPECT_EQ(alpha(4, 32), 0) << "beyond its end";
}

}  // namespace
}  // namespace citybus::test

namespace citybus::test {
namespace {

// The goal anywhere in front of the camera: the marker and its distance are
// never under the tutorial box, at any window shape.
TEST_F(DesktopHud, TheMarkerAndItsDistancePassBelowTheTutorialBox) {
    Play(BusyLevel(false));
    Click("HUD/ObjectivePanel/CloseButton");
    Frames(2);
    GameObject* box = Object("HUD/Tutorials/Level_00");
    ASSERT_TRUE(box) << "the tutorial shows";
    platform::Transform* goal = gameplay::ArrowLookAt::instance->PointedAt();
    ASSERT_TRUE(goal);
    const platform::Transform& eye = *platform::Camera::main()->transform();
    auto rect = [](const char* path) { return Object(path)->GetComponent<platform::RectTransform>()->GetCanvasRect(); };
    for (glm::vec2 size : {glm::vec2{1280, 720}, glm::vec2{1920, 1080}, glm::vec2{1024, 768}}) {
        SCOPED_TRACE(std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)));
        HudCanvas().screenSize = size;
        // Read after the size is set, because the box's place depends on the canvas.
        const Rect tutorial = box->GetComponent<platform::RectTransform>()->GetCanvasRect();
        int nearTheBox = 0;  // goals seen just under the box: where it once hid the marker
        for (float up = -4; up <= 16; up += 1)
            for (float side = -12; side <= 12; side += 2) {
                // The goal is placed relative to the camera, 30 ahead and in a grid of 21 heights
                // by 13 sideways steps, so every position is in front of it wherever the camera
                // stands.
                goal->SetPosition(eye.position() + eye.forward() * 30.0f + eye.up() * up + eye.right() * side);
                // The marker is placed during a frame, so each new goal needs one before the
                // rectangles are read.
                Frames(1);
                ASSERT_TRUE(Active("HUD/GamePlayPanel/GuidanceMarker"));
                const glm::vec3 seen = platform::Camera::main()->WorldToViewportPoint(goal->position(), size.x / size.y);
                const glm::vec2 at(seen.x * HudCanvas().CanvasSize().x, seen.y * HudCanvas().CanvasSize().y);
                // Counts goals seen within 120 units below the box and between its sides, where a
                // marker drawn above its goal would run into the box.
                if (at.x > tutorial.x && at.x < tutorial.x + tutorial.width && at.y < tutorial.y && at.y > tutorial.y - 120)
                    ++nearTheBox;
                // The arrow and the distance label are compared separately, so a failure tells
                // which of them went under the box.
                for (const char* part : {"HUD/GamePlayPanel/GuidanceMarker/Arrow", "HUD/GamePlayPanel/GuidanceMarker/Distance"})
                    EXPECT_FALSE(Overlap(rect(part), tutorial)) << part << " under the box, goal at " << at.x << ", " << at.y;
            }
        // If no goal came close to the box, the checks above would pass without testing anything.
        EXPECT_GT(nearTheBox, 0);
    }
    HudCanvas().screenSize = {0, 0};
}

}  // namespace
}  // namespace citybus::test
