// The small behaviours that dress the scene: traffic lamps, level details,
// the traffic cleanup, the punch zones' timers, the camera swiper, the
// spinning showcase, the paint switcher and the collision probe.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "gameplay/CamSwiper.h"
#include "gameplay/ChangeBusMaterial.h"
#include "gameplay/DestroyGameObject.h"
#include "gameplay/DisableCOl.h"
#include "gameplay/LevelDetail.h"
#include "gameplay/SignalController.h"
#include "gameplay/SignalNetworkLink.h"
#include "gameplay/colliderTest.h"
#include "gameplay/objectrotate.h"
#include "platform/image/painter.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/vehicles/road_network.h"
#include "platform/vehicles/traffic.h"
#include "tests/support/engine_fixture.h"

namespace citybus::test {
namespace {

using gameplay::SignalController;
using Light = SignalController::SignalLightType;
using platform::Color;
using platform::GameObject;

// Builds small scenes by hand and checks each behaviour from outside, through material colours,
// collider switches, object lookups and log lines. A test creates its objects inside the
// BuildScene callback, keeps raw pointers to the components it needs, then advances the engine
// with Frames or RunSeconds and reads the result. Expected times are usually bracketed by a sample
// shortly before and another shortly after. Time scale and the LevelDetail events are static, so
// tests that touch them have to leave them as they found them. The lamp colours below are compared
// exactly, which is how a lit lamp is told from a dark one.
constexpr Color kRedOn{1, 0, 0, 1}, kYellowOn{1, 1, 0, 1}, kGreenOn{0, 1, 0, 1}, kOff{0.1f, 0.1f, 0.1f, 1};

class SceneBehaviours : public EngineTest {
protected:
    // Builds a controller with its own three materials and returns it for direct inspection. The
    // callback fills the captured pointer before BuildScene returns. Arguments are the seconds
    // each light lasts, in the order red, yellow, green.
    SignalController* Signal(float red, float yellow, float green) {
        SignalController* s = nullptr;
        engine.BuildScene("S", [&](platform::Scene&) {
            s = GameObject::Create("Signal")->AddComponent<SignalController>();
            s->redMat = platform::Material::Create("Red", Color::White());
            s->yellowMat = platform::Material::Create("Yellow", Color::White());
            s->greenMat = platform::Material::Create("Green", Color::White());
            s->redMatColorOn = kRedOn;
            s->yellowMatColorOn = kYellowOn;
            s->greenMatColorOn = kGreenOn;
            // The off colour is a dim grey and not black, so a lamp that was switched off can be
            // told from one whose emission was never written.
            s->redMatColorOff = s->yellowMatColorOff = s->greenMatColorOff = kOff;
            s->redLightTime = red;
            s->yellowLightTime = yellow;
            s->greenLightTime = green;
        });
        return s;
    }
    // Reads the light from the materials alone, independent of activeLight, so a test can compare
    // what is shown with what the controller believes.
    static Light LitLamp(const SignalController& s) {
        // Each comparison adds 0 or 1, so the sum must be exactly 1. Two lamps lit together, or
        // none, are reported here even though a colour is still returned below, with red as the
        // fallback.
        const int lit = (s.redMat->emissionColor == kRedOn) + (s.yellowMat->emissionColor == kYellowOn) +
                        (s.greenMat->emissionColor == kGreenOn);
        EXPECT_EQ(lit, 1);
        if (s.yellowMat->emissionColor == kYellowOn) return Light::YELLOW;
        if (s.greenMat->emissionColor == kGreenOn) return Light::GREEN;
        return Light::RED;
    }
};

TEST_F(SceneBehaviours, SignalPhasesFollowTheirTimes) {
    // Default times: yellow at 20 s, green 2 s later, red 10 s after that,
    // yellow again 20 s later. The lamps keep their colours until the first change.
    SignalController* s = Signal(20, 2, 10);
    // Times are absolute and sit 0.1 s either side of each change: 20 s to yellow, 20 + 2 = 22 s
    // to green, 22 + 10 = 32 s to red, and 32 + 20 = 52 s to yellow again, which proves that the
    // cycle repeats.
    const std::pair<double, Light> timeline[] = {{19.9, Light::RED},    {20.1, Light::YELLOW}, {21.9, Light::YELLOW},
                                                 {22.1, Light::GREEN},  {31.9, Light::GREEN},  {32.1, Light::RED},
                                                 {51.9, Light::RED},    {52.1, Light::YELLOW}};
    double now = 0;
    for (auto [at, light] : timeline) {
        // Only the difference is run, for example 20.1 - 19.9 = 0.2 s for the second entry, so now
        // has to follow each sample.
        RunSeconds(at - now);
        now = at;
        SCOPED_TRACE("at " + std::to_string(at) + " s");
        EXPECT_EQ(s->activeLight, light);
        // LitLamp can't be used for the 19.9 s sample: no material has been written yet, so it
        // would count zero lit lamps and fail.
        if (at > 20) EXPECT_EQ(LitLamp(*s), light);
        else EXPECT_EQ(s->redMat->emissionColor, Color::Black()) << "untouched before the first change";
    }
}

// With zero times the light must still move a single step per frame. Running through several
// phases in one frame, or never leaving red, would both break the sequence expected here.
TEST_F(SceneBehaviours, APhaseTimeOfZeroAdvancesTheLightEveryFrame) {
    SignalController* s = Signal(0, 0, 0);
    std::vector<Light> seen;
    for (int i = 0; i < 4; ++i) {
        Frames(1);
        seen.push_back(s->activeLight);
    }
    EXPECT_EQ(seen, (std::vector<Light>{Light::YELLOW, Light::GREEN, Light::RED, Light::YELLOW}));

    // A second controller mixes ordinary phases with a zero one, to show that the zero applies to
    // green alone and does not need the other times to be zero.
    SignalController* g = Signal(1, 1, 0);
    // The 200 frame limit keeps a light that never turns green from hanging the run; the assertion
    // after the loop then reports it.
    for (int i = 0; i < 200 && g->activeLight != Light::GREEN; ++i) Frames(1);
    ASSERT_EQ(g->activeLight, Light::GREEN);
    Frames(1);
    EXPECT_EQ(g->activeLight, Light::RED) << "a green of 0 s lasts one frame";
}

// The link copies the controller's phase to signal 0 and gives signal 1 the opposite: green while
// the controller is red, red while it is green, and yellow together with it. The crossing's lamps
// have to show the same colour as signal 1.
TEST_F(SceneBehaviours, TrafficFollowsTheControllerAndTheCrossingGetsTheOtherLight) {
    using platform::vehicles::SignalColor;
    SignalController* s = nullptr;
    SignalController* crossing = nullptr;
    auto network = std::make_shared<platform::vehicles::RoadNetwork>();
    // Both groups start green, so the red expected in group 0 at 0.5 s can only be there if the
    // link wrote it.
    network->signals = {SignalColor::Green, SignalColor::Green};
    engine.BuildScene("S", [&](platform::Scene&) {
        GameObject* go = GameObject::Create("Signals");
        s = go->AddComponent<SignalController>();
        s->redMat = platform::Material::Create("Red", Color::White());
        s->yellowMat = platform::Material::Create("Yellow", Color::White());
        s->greenMat = platform::Material::Create("Green", Color::White());
        crossing = go->AddComponent<SignalController>();
        crossing->redMat = platform::Material::Create("Red2", Color::White());
        crossing->yellowMat = platform::Material::Create("Yellow2", Color::White());
        crossing->greenMat = platform::Material::Create("Green2", Color::White());
        for (SignalController* c : {s, crossing}) {
            c->redMatColorOn = kRedOn;
            c->yellowMatColorOn = kYellowOn;
            c->greenMatColorOn = kGreenOn;
            c->redMatColorOff = c->yellowMatColorOff = c->greenMatColorOff = kOff;
            c->redLightTime = c->yellowLightTime = c->greenLightTime = 1;
        }
        // The crossing lends only its materials. Left enabled with the same 1 s times, it would
        // run its own cycle in step with the main controller and compete with the link for the
        // lamps.
        crossing->SetEnabled(false);
        auto* link = go->AddComponent<gameplay::SignalNetworkLink>();
        link->controller = s;
        link->crossing = crossing;
        link->network = network;
    });
    // Samples fall in the middle of the 1 s phases, so frame rounding can't move one into a
    // neighbouring phase. The first comes before any change of light, so the link must also pass
    // on the starting phase.
    const struct {
        double at;
        Light phase;
        SignalColor group, cross;
    } timeline[] = {{0.5, Light::RED, SignalColor::Red, SignalColor::Green},
                    {1.5, Light::YELLOW, SignalColor::Yellow, SignalColor::Yellow},
                    {2.5, Light::GREEN, SignalColor::Green, SignalColor::Red},
                    {3.5, Light::RED, SignalColor::Red, SignalColor::Green}};
    double now = 0;
    for (const auto& t : timeline) {
        RunSeconds(t.at - now);
        now = t.at;
        SCOPED_TRACE("at " + std::to_string(t.at) + " s");
        ASSERT_EQ(s->activeLight, t.phase);
        EXPECT_EQ(network->signal(0), t.group);
        EXPECT_EQ(network->signal(1), t.cross);
        const Light crossLit = t.cross == SignalColor::Green ? Light::GREEN
                               : t.cross == SignalColor::Yellow ? Light::YELLOW
                                                                : Light::RED;
        EXPECT_EQ(LitLamp(*crossing), crossLit);
    }
}

// Counts calls rather than setting flags, so an event raised twice is caught as well as one that
// is missing.
struct Listener {
    int signals = 0, gameovers = 0;
    void OnSignal() { ++signals; }
    void OnGameover() { ++gameovers; }
};

TEST_F(SceneBehaviours, LevelDetailAnnouncesItsTrafficSettingsWhenActivated) {
    using gameplay::LevelDetail;
    Listener listener;
    // Each flag controls its own event: the third row raises the signal event without the
    // game-over one. The last row has both flags on but nobody subscribed, so raising an event
    // without listeners has to be harmless.
    const struct {
        bool signals, gameover, subscribed;
        int expectSignals, expectGameovers;
    } cases[] = {{true, true, true, 1, 1}, {false, false, true, 0, 0}, {true, false, true, 1, 0}, {true, true, false, 0, 0}};
    for (const auto& c : cases) {
        listener = {};
        if (c.subscribed) {
            LevelDetail::onTrafficSignalEve.Subscribe<&Listener::OnSignal>(&listener);
            LevelDetail::onTrafficGameover.Subscribe<&Listener::OnGameover>(&listener);
        }
        engine.BuildScene("S", [&](platform::Scene&) {
            // The object is created inactive because the announcement is made on activation.
            // Activating it before the two flags are set would announce the default settings
            // instead of those of the case.
            auto* detail = GameObject::CreateInactive("Detail")->AddComponent<LevelDetail>();
            detail->trafficSignals = c.signals;
            detail->gameoverWithTraffic = c.gameover;
            detail->gameObject()->SetActive(true);
        });
        Frames(1);
        EXPECT_EQ(listener.signals, c.expectSignals);
        EXPECT_EQ(listener.gameovers, c.expectGameovers);
        // The events are static and hold the address of a local listener, so it must be taken off
        // before it goes out of scope, and before the next case subscribes it again. The last case
        // reaches this without having subscribed.
        LevelDetail::onTrafficSignalEve.Unsubscribe<&Listener::OnSignal>(&listener);
        LevelDetail::onTrafficGameover.Unsubscribe<&Listener::OnGameover>(&listener);
    }
}

// An object goes only if it is old enough, far from the player and out of sight. Each survivor
// fails just one of these conditions: near is hidden but 100 away, and seen is 300 away but
// visible.
TEST_F(SceneBehaviours, TrafficCleanupSparesTheYoungTheNearAndTheVisible) {
    platform::vehicles::TrafficManager* traffic = nullptr;
    struct Item {
        const char* name;
        float distance;
        bool visible;
        bool human;
        bool knockedDown = false;  // already counted off by the traffic manager
        gameplay::DestroyGameObject* cleanup = nullptr;
    };
    Item items[] = {{"far", 200, false, true},     {"near", 100, false, false},
                    {"seen", 300, true, false},    {"farCar", 250, false, false},
                    {"farDown", 220, false, true, true}};
    engine.BuildScene("S", [&](platform::Scene&) {
        GameObject* player = GameObject::Create("Player");
        traffic = GameObject::Create("Traffic")->AddComponent<platform::vehicles::TrafficManager>();
        traffic->player = player->transform();
        // Both counters start at 5, above the number of objects built here, so the final values
        // show exactly how many removals were counted.
        traffic->livePedestrians = 5;
        traffic->liveVehicles = 5;
        for (Item& item : items) {
            GameObject* root = GameObject::Create(item.name);
            root->transform()->SetPosition({item.distance, 0, 0});
            // The cleanup component sits on a child while myRoot names the parent. The lookups
            // below use the parent's name, so removing only the body would not pass.
            GameObject* body = GameObject::Create("Body", root->transform());
            auto* renderer = body->AddComponent<platform::MeshRenderer>();
            renderer->SetVisible(item.visible);
            item.cleanup = body->AddComponent<gameplay::DestroyGameObject>();
            item.cleanup->myRoot = root;
            item.cleanup->myBody = renderer;
            item.cleanup->human = item.human;
            item.cleanup->vehicle = !item.human;
            if (item.knockedDown) root->AddComponent<platform::vehicles::Pedestrian>()->KnockDown();
        }
    });
    // Together the two runs cover 4.1 s. At 3.9 s even the far hidden objects must still exist,
    // and 0.2 s later they must be gone.
    RunSeconds(3.9);
    for (const Item& item : items) EXPECT_TRUE(GameObject::Find(item.name)) << item.name << " within 4 s";
    RunSeconds(0.2);
    EXPECT_FALSE(GameObject::Find("far"));
    EXPECT_FALSE(GameObject::Find("farCar"));
    EXPECT_FALSE(GameObject::Find("farDown"));
    EXPECT_TRUE(GameObject::Find("near"));
    EXPECT_TRUE(GameObject::Find("seen"));
    // Two pedestrians vanish but the counter drops only from 5 to 4, because farDown must not be
    // subtracted a second time. The vehicle counter drops by one for farCar.
    EXPECT_EQ(traffic->livePedestrians, 4);
    EXPECT_EQ(traffic->liveVehicles, 4);
}

TEST_F(SceneBehaviours, PunchZonesGoOffTheirTimeInScaledSecondsAfterTheyAreSeenOn) {
    struct Row {
        const char* what;
        float time;
        float timeScale;
    };
    for (const Row row : {Row{"3 s at full speed", 3, 1}, Row{"1 s at half speed", 1, 0.5f}}) {
        SCOPED_TRACE(row.what);
        platform::SphereCollider* punch = nullptr;
        platform::SphereCollider* hit = nullptr;
        engine.BuildScene("S", [&](platform::Scene&) {
            GameObject* player = GameObject::Create("Player");
            punch = GameObject::Create("PunchZone", player->transform())->AddComponent<platform::SphereCollider>();
            hit = GameObject::Create("HitZone", player->transform())->AddComponent<platform::SphereCollider>();
            auto* zonesOff = player->AddComponent<gameplay::DisableCOl>();
            zonesOff->PunchCOllider = {punch, hit};
            zonesOff->time = row.time;
        });
        platform::Time::SetTimeScale(row.timeScale);
        Frames(1);
        EXPECT_FALSE(punch->IsEnabled()) << "every zone starts off";
        EXPECT_FALSE(hit->IsEnabled());

        punch->SetEnabled(true);
        // Timers run in scaled time while RunSeconds counts real time: 1 s at half speed takes 1 /
        // 0.5 = 2 real seconds, so that row is sampled at 1.9 s and 2.1 s.
        const double realSeconds = row.time / row.timeScale;
        RunSeconds(realSeconds - 0.1);
        EXPECT_TRUE(punch->IsEnabled());
        EXPECT_FALSE(hit->IsEnabled()) << "a zone left off gets no timer";
        RunSeconds(0.2);
        EXPECT_FALSE(punch->IsEnabled());

        // Every frame the zone was on started a timer; those still running
        // switch it off again at once.
        punch->SetEnabled(true);
        Frames(2);
        EXPECT_FALSE(punch->IsEnabled()) << "an earlier on-period's timers cut a new one short";
        // Waits longer than a whole period with the zone off, so the timers started by the
        // previous on-frames run out and none is added. Only then can the full duration be
        // measured again.
        RunSeconds(realSeconds + 0.2);
        punch->SetEnabled(true);
        RunSeconds(realSeconds - 0.1);
        EXPECT_TRUE(punch->IsEnabled()) << "once every old timer has run out the full time applies again";
    }
    // The scale is static and the last row leaves it at 0.5, which would slow down whatever runs
    // next.
    platform::Time::SetTimeScale(1);
}

TEST_F(SceneBehaviours, PaintSwitcherGivesEveryMaterialTheChosenColourOrTexture) {
    constexpr Color kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1};
    gameplay::ChangeBusMaterial* paint = nullptr;
    std::vector<std::shared_ptr<platform::Material>> mats;
    std::vector<std::shared_ptr<platform::Texture2D>> textures;
    engine.BuildScene("S", [&](platform::Scene&) {
        paint = GameObject::Create("Bus")->AddComponent<gameplay::ChangeBusMaterial>();
        paint->useColor = paint->useTexture = true;
        paint->colors = {kRed, kBlue};
        // Both textures have the same pixels, but the checks compare shared pointers, so they
        // still tell which entry was assigned.
        textures = {platform::MakeTexture(2, 2, Color::White()), platform::MakeTexture(2, 2, Color::White())};
        paint->textures = textures;
        mats = {platform::Material::Create("Body", Color::White()), platform::Material::Create("Roof", Color::White())};
        // The empty slot between the two materials must be skipped without stopping the loop, or
        // Roof would keep its old paint.
        paint->mats = {mats[0], nullptr, mats[1]};
    });
    Frames(1);
    for (const auto& mat : mats) {
        EXPECT_EQ(mat->color, kRed) << mat->name << ": colour 0 before the first frame";
        EXPECT_EQ(mat->mainTexture, textures[0]) << mat->name;
    }
    // Colour and texture are both applied to two materials, four assignments in all, yet only two
    // lines are logged.
    EXPECT_EQ(log->Count("Material Selected:0"), 2) << "one line per material";

    paint->changeColor(1);
    paint->changeTexture(1);
    for (const auto& mat : mats) {
        EXPECT_EQ(mat->color, kBlue) << mat->name;
        EXPECT_EQ(mat->mainTexture, textures[1]) << mat->name;
    }
    EXPECT_EQ(log->Count("Material Selected:1"), 2);

    // Index 2 is one past the end of a two-entry list and -1 lies before its start, so both edges
    // are tried. Each refused call logs one error and leaves the earlier choice in place.
    paint->changeColor(2);
    paint->changeTexture(-1);
    for (const auto& mat : mats) {
        EXPECT_EQ(mat->color, kBlue) << mat->name << ": an index outside the list changes nothing";
        EXPECT_EQ(mat->mainTexture, textures[1]) << mat->name;
    }
    EXPECT_EQ(log->CountLevel(platform::LogLevel::Error), 2);
    EXPECT_TRUE(log->Contains("ChangeBusMaterial: colour 2 is outside colors (2)"));
    EXPECT_TRUE(log->Contains("ChangeBusMaterial: texture -1 is outside textures (2)"));
}

TEST_F(SceneBehaviours, CollisionProbeLogsTheNameOfEachObjectThatHitsIt) {
    platform::PhysicsWorld world{engine};
    engine.BuildScene("S", [&](platform::Scene&) {
        GameObject* floor = GameObject::Create("Floor");
        floor->transform()->SetPosition({0, -0.5f, 0});
        // A box 1 high centred at -0.5 has its top at y = 0. The floor has no rigid body, so it
        // stays put while the others fall on it.
        floor->AddComponent<platform::BoxCollider>()->size = {20, 1, 20};
        floor->AddComponent<gameplay::colliderTest>();
        // The bodies are 6 apart sideways and can't touch each other. Their different drop
        // heights, 2 and 6, fix the order in which they land.
        for (auto [name, x, height] : {std::tuple{"Crate", -3.0f, 2.0f}, std::tuple{"Barrel", 3.0f, 6.0f}}) {
            GameObject* body = GameObject::Create(name);
            body->transform()->SetPosition({x, height, 0});
            body->AddComponent<platform::Rigidbody>();
            body->AddComponent<platform::SphereCollider>();
        }
    });
    RunSeconds(3);
    std::vector<std::string> lines;
    for (const auto& line : log->Lines()) lines.push_back(line.message);
    // The whole log is compared, so a second line from a body resting on the floor, or any
    // unrelated message, fails the test too.
    EXPECT_EQ(lines, (std::vector<std::string>{"Crate", "Barrel"})) << "once per collision, nearer first";
}

TEST_F(SceneBehaviours, CamSwiperNeverTiltsBeyondItsLimits) {
    platform::InputState input;
    engine.AddSystem(&input);
    gameplay::CamSwiper* swiper = nullptr;
    GameObject* cam = nullptr;
    engine.BuildScene("S", [&](platform::Scene&) {
        cam = GameObject::Create("Cam");
        cam->transform()->SetEulerAngles({10, 30, 0});
        swiper = GameObject::Create("Swiper")->AddComponent<gameplay::CamSwiper>();
        swiper->Cam = cam->transform();
    });
    Frames(1);
    EXPECT_FLOAT_EQ(swiper->rotX, 10);
    EXPECT_FLOAT_EQ(swiper->RotY, 30);
    // Hold the finger far above where it began, then far below.
    float lowest = 1e9f, highest = -1e9f;
    // The target wobbles by one unit on alternate frames, so the finger keeps moving instead of
    // resting at one spot. The extremes are updated every frame, which catches even a brief
    // overshoot.
    auto drag = [&](glm::vec2 to, int frames) {
        for (int i = 0; i < frames; ++i) {
            input.TouchMove(0, to + glm::vec2(0, static_cast<float>(i % 2)));
            Frames(1, 0.02);
            lowest = std::min(lowest, swiper->rotX);
            highest = std::max(highest, swiper->rotX);
            const glm::quat want = platform::EulerToQuat({swiper->rotX, swiper->RotY, 0});
            // A quaternion and its negative describe the same rotation, hence the absolute value.
            // A dot product above 0.9999 allows a difference of about 1.6 degrees.
            EXPECT_GT(std::abs(glm::dot(cam->transform()->rotation(), want)), 0.9999f);
        }
    };
    input.TouchDown(0, {600, 300});
    Frames(1, 0.02);
    // Dragging up lowers rotX. Equality with the limit proves both that the tilt got there and
    // that it never went past.
    drag({600, 2000}, 30);
    EXPECT_FLOAT_EQ(lowest, gameplay::CamSwiper::kMinTilt);
    // This drag gets twice the frames because the tilt now has to cross the whole range from one
    // limit to the other.
    drag({600, -1500}, 60);
    EXPECT_FLOAT_EQ(highest, gameplay::CamSwiper::kMaxTilt);
    input.TouchUp(0, {600, -1500});
    Frames(2, 0.02);
    EXPECT_FALSE(swiper->initTouch);
    // The engine was given the address of a local, so the system must be taken out before the
    // function returns.
    engine.RemoveSystem(&input);
}

TEST_F(SceneBehaviours, ShowingASpinningObjectResumesAPausedGame) {
    GameObject* showcase = nullptr;
    engine.BuildScene("S", [&](platform::Scene&) {
        // Built inactive so that activation can happen after the pause. The scale has to be 1
        // straight after SetActive, before a frame has run.
        showcase = GameObject::CreateInactive("Showcase");
        showcase->AddComponent<gameplay::objectrotate>()->speed = 5;
    });
    platform::Time::SetTimeScale(0);
    showcase->SetActive(true);
    EXPECT_EQ(platform::Time::timeScale(), 1);
    Frames(3);
    // Speed is degrees per frame here, not per second: 3 frames of 5 make 15.
    EXPECT_NEAR(showcase->transform()->eulerAngles().y, 15, 1e-3);
}

}  // namespace
}  // namespace citybus::test
