// The small behaviours that dress the scene: traffic lamps, level details,
// the traffic cleanup, the camera swiper and the spinning showcase.
#include <gtest/gtest.h>

#include <memory>

#include "gameplay/CamSwiper.h"
#include "gameplay/DestroyGameObject.h"
#include "gameplay/LevelDetail.h"
#include "gameplay/SignalController.h"
#include "gameplay/SignalNetworkLink.h"
#include "gameplay/objectrotate.h"
#include "platform/input/input.h"
#include "platform/vehicles/road_network.h"
#include "platform/vehicles/traffic.h"
#include "tests/support/engine_fixture.h"

namespace citybus::test {
namespace {

using gameplay::SignalController;
using Light = SignalController::SignalLightType;
using platform::Color;
using platform::GameObject;

// The three lit colours differ from each other and from kOff, so an emission colour shows which
// lamp is on. kOff is a dark grey rather than black, so a lamp that was switched off can be told
// from one that was not written yet.
constexpr Color kRedOn{1, 0, 0, 1}, kYellowOn{1, 1, 0, 1}, kGreenOn{0, 1, 0, 1}, kOff{0.1f, 0.1f, 0.1f, 1};

class SceneBehaviours : public EngineTest {
protected:
    // Builds a new scene with one controller and hands out a raw pointer that the build callback
    // fills in. The materials and colours are set inside the callback, before any frame runs, so
    // the first light change already finds them. The times are in seconds.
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
            s->redMatColorOff = s->yellowMatColorOff = s->greenMatColorOff = kOff;
            s->redLightTime = red;
            s->yellowLightTime = yellow;
            s->greenLightTime = green;
        });
        return s;
    }
    // Reads the lamp from the material colours, not from activeLight, so a test can catch the two
    // disagreeing. EXPECT does not stop the function: if no lamp is lit the check fails and the
    // result still falls through to RED.
    static Light LitLamp(const SignalController& s) {
        // The comparisons add up as 0 or 1, so red and green lit together give 2 and fail the
        // check below, as does 0 when the lamps are all off.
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
    // The changes fall at 20, 20 + 2 = 22, 22 + 10 = 32 and 32 + 20 = 52 s. Each is sampled 0.1 s
    // before and 0.1 s after, which leaves room for the frame length.
    const std::pair<double, Light> timeline[] = {{19.9, Light::RED},    {20.1, Light::YELLOW}, {21.9, Light::YELLOW},
                                                 {22.1, Light::GREEN},  {31.9, Light::GREEN},  {32.1, Light::RED},
                                                 {51.9, Light::RED},    {52.1, Light::YELLOW}};
    double now = 0;
    for (auto [at, light] : timeline) {
        // RunSeconds takes a duration while the table holds absolute times, so the second row runs
        // just 20.1 - 19.9 = 0.2 s.
        RunSeconds(at - now);
        now = at;
        SCOPED_TRACE("at " + std::to_string(at) + " s");
        EXPECT_EQ(s->activeLight, light);
        // Before 20 s activeLight already says RED although the controller has not written a
        // colour. LitLamp would count zero lit lamps there, so that sample checks the untouched
        // black emission instead.
        if (at > 20) EXPECT_EQ(LitLamp(*s), light);
        else EXPECT_EQ(s->redMat->emissionColor, Color::Black()) << "untouched before the first change";
    }
}

TEST_F(SceneBehaviours, APhaseTimeOfZeroAdvancesTheLightEveryFrame) {
    SignalController* s = Signal(0, 0, 0);
    std::vector<Light> seen;
    // Four frames cover the whole cycle of three and one step more, which shows that red wraps
    // round to yellow.
    for (int i = 0; i < 4; ++i) {
        Frames(1);
        seen.push_back(s->activeLight);
    }
    EXPECT_EQ(seen, (std::vector<Light>{Light::YELLOW, Light::GREEN, Light::RED, Light::YELLOW}));

    SignalController* g = Signal(1, 1, 0);
    // Green comes after 1 s of red and 1 s of yellow. The cap of 200 frames keeps a controller
    // that is stuck from hanging the test; the assertion after the loop then reports it.
    for (int i = 0; i < 200 && g->activeLight != Light::GREEN; ++i) Frames(1);
    ASSERT_EQ(g->activeLight, Light::GREEN);
    Frames(1);
    EXPECT_EQ(g->activeLight, Light::RED) << "a green of 0 s lasts one frame";
}

TEST_F(SceneBehaviours, TrafficFollowsTheControllerAndTheCrossingGetsTheOtherLight) {
    using platform::vehicles::SignalColor;
    SignalController* s = nullptr;
    SignalController* crossing = nullptr;
    auto network = std::make_shared<platform::vehicles::RoadNetwork>();
    // Entry 0 is the group that follows the controller and entry 1 is the crossing. Both start
    // green, so group 0 has to be written by the link before the first row, which expects red, can
    // pass.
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
        // Both controllers get the same colours but have their own materials, so LitLamp on the
        // crossing cannot pick up the lamps of the main signal.
        for (SignalController* c : {s, crossing}) {
            c->redMatColorOn = kRedOn;
            c->yellowMatColorOn = kYellowOn;
            c->greenMatColorOn = kGreenOn;
            c->redMatColorOff = c->yellowMatColorOff = c->greenMatColorOff = kOff;
            c->redLightTime = c->yellowLightTime = c->greenLightTime = 1;
        }
        // The crossing is disabled, yet its lamps are expected to show the opposite phase. They
        // must therefore be driven through the link and not by a phase timer of its own.
        crossing->SetEnabled(false);
        auto* link = go->AddComponent<gameplay::SignalNetworkLink>();
        link->controller = s;
        link->crossing = crossing;
        // The network is held by a shared pointer that the test keeps too, so its signals can be
        // read for as long as the test runs, whatever the scene does with its copy.
        link->network = network;
    });
    // The phases last 1 s each, so the changes fall at 1, 2 and 3 s and the samples sit half a
    // second away from them. Red and green swap between the two groups, while yellow is yellow for
    // both.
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
        // This one is fatal because the colours below are derived from the phase; if the
        // controller itself is off, comparing them would just add noise.
        ASSERT_EQ(s->activeLight, t.phase);
        EXPECT_EQ(network->signal(0), t.group);
        EXPECT_EQ(network->signal(1), t.cross);
        // Translates the expected network colour into the lamp type that LitLamp returns. The
        // first row is checked before the controller's first change, so the link has to light the
        // crossing at once, without waiting for a phase to end.
        const Light crossLit = t.cross == SignalColor::Green ? Light::GREEN
                               : t.cross == SignalColor::Yellow ? Light::YELLOW
                                                                : Light::RED;
        EXPECT_EQ(LitLamp(*crossing), crossLit);
    }
}

struct Listener {
    int signals = 0, gameovers = 0;
    void OnSignal() { ++signals; }
    void OnGameover() { ++gameovers; }
};

TEST_F(SceneBehaviours, LevelDetailAnnouncesItsTrafficSettingsWhenActivated) {
    using gameplay::LevelDetail;
    Listener listener;
    // The third row shows that the two flags are announced independently. The fourth has both
    // flags set but nobody subscribed: activation must still work and the counts stay at 0.
    const struct {
        bool signals, gameover, subscribed;
        int expectSignals, expectGameovers;
    } cases[] = {{true, true, true, 1, 1}, {false, false, true, 0, 0}, {true, false, true, 1, 0}, {true, true, false, 0, 0}};
    for (const auto& c : cases) {
        // Assigning a fresh value clears the counts but keeps the address, which is what the
        // subscriptions are bound to.
        listener = {};
        if (c.subscribed) {
            LevelDetail::onTrafficSignalEve.Subscribe<&Listener::OnSignal>(&listener);
            LevelDetail::onTrafficGameover.Subscribe<&Listener::OnGameover>(&listener);
        }
        engine.BuildScene("S", [&](platform::Scene&) {
            // The object is created inactive so that both flags are in place before activation,
            // the moment of the announcement. Created active, it could announce with its default
            // flags.
            auto* detail = GameObject::CreateInactive("Detail")->AddComponent<LevelDetail>();
            detail->trafficSignals = c.signals;
            detail->gameoverWithTraffic = c.gameover;
            detail->gameObject()->SetActive(true);
        });
        Frames(1);
        EXPECT_EQ(listener.signals, c.expectSignals);
        EXPECT_EQ(listener.gameovers, c.expectGameovers);
        // The events are static and outlive the case, while they hold a pointer to a local
        // listener. Without this a later case would be counted twice, and the pointer would dangle
        // after the test. In the last case there is nothing to remove.
        LevelDetail::onTrafficSignalEve.Unsubscribe<&Listener::OnSignal>(&listener);
        LevelDetail::onTrafficGameover.Unsubscribe<&Listener::OnGameover>(&listener);
    }
}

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
    // One item per reason. "near" is out of sight but just 100 away, and "seen" is 300 away but
    // visible, so both stay. The other three are both far and hidden, so they go. The distances
    // place the removal limit somewhere from 100 up to 200.
    Item items[] = {{"far", 200, false, true},     {"near", 100, false, false},
                    {"seen", 300, true, false},    {"farCar", 250, false, false},
                    {"farDown", 220, false, true, true}};
    engine.BuildScene("S", [&](platform::Scene&) {
        GameObject* player = GameObject::Create("Player");
        traffic = GameObject::Create("Traffic")->AddComponent<platform::vehicles::TrafficManager>();
        traffic->player = player->transform();
        traffic->livePedestrians = 5;
        traffic->liveVehicles = 5;
        for (Item& item : items) {
            GameObject* root = GameObject::Create(item.name);
            root->transform()->SetPosition({item.distance, 0, 0});
            // The cleanup sits on the child that carries the renderer, but myRoot names the object
            // to remove. The checks look up the root by name, so destroying the body alone would
            // not pass.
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
    // The two runs end at 3.9 s and 4.1 s, on either side of the 4 s age limit. Up to then even
    // the far, hidden items have to survive.
    RunSeconds(3.9);
    for (const Item& item : items) EXPECT_TRUE(GameObject::Find(item.name)) << item.name << " within 4 s";
    RunSeconds(0.2);
    EXPECT_FALSE(GameObject::Find("far"));
    EXPECT_FALSE(GameObject::Find("farCar"));
    EXPECT_FALSE(GameObject::Find("farDown"));
    EXPECT_TRUE(GameObject::Find("near"));
    EXPECT_TRUE(GameObject::Find("seen"));
    // Two pedestrians are removed but the count drops by one, from 5 to 4, because "farDown" was
    // knocked down earlier and must not be taken off twice. "farCar" accounts for the one vehicle.
    EXPECT_EQ(traffic->livePedestrians, 4);
    EXPECT_EQ(traffic->liveVehicles, 4);
}

TEST_F(SceneBehaviours, CamSwiperNeverTiltsBeyondItsLimits) {
    platform::InputState input;
    // The engine is given a pointer to a local object, so it has to be removed again before the
    // test returns. The checks in this test are all EXPECT, which do not return early, so the
    // removal at the end is reached.
    engine.AddSystem(&input);
    gameplay::CamSwiper* swiper = nullptr;
    GameObject* cam = nullptr;
    engine.BuildScene("S", [&](platform::Scene&) {
        cam = GameObject::Create("Cam");
        cam->transform()->SetEulerAngles({10, 30, 0});
        swiper = GameObject::Create("Swiper")->AddComponent<gameplay::CamSwiper>();
        swiper->Cam = cam->transform();
    });
    // The first frame makes the swiper take over the angles the camera already has. Starting from
    // zero instead would make the view jump on the first touch.
    Frames(1);
    EXPECT_FLOAT_EQ(swiper->rotX, 10);
    EXPECT_FLOAT_EQ(swiper->RotY, 30);
    // Hold the finger far above where it began, then far below.
    float lowest = 1e9f, highest = -1e9f;
    // The target y alternates by one pixel from frame to frame, so the finger keeps moving instead
    // of repeating one position. The extremes are gathered after every frame, so a tilt that
    // overshoots briefly is seen too.
    auto drag = [&](glm::vec2 to, int frames) {
        for (int i = 0; i < frames; ++i) {
            input.TouchMove(0, to + glm::vec2(0, static_cast<float>(i % 2)));
            Frames(1, 0.02);
            lowest = std::min(lowest, swiper->rotX);
            highest = std::max(highest, swiper->rotX);
            // A quaternion and its negative describe the same rotation, hence the absolute value
            // of the dot product. Above 0.9999 the camera is within about 1.6 degrees of the
            // angles the swiper holds.
            const glm::quat want = platform::EulerToQuat({swiper->rotX, swiper->RotY, 0});
            EXPECT_GT(std::abs(glm::dot(cam->transform()->rotation(), want)), 0.9999f);
        }
    };
    input.TouchDown(0, {600, 300});
    Frames(1, 0.02);
    drag({600, 2000}, 30);
    // Equality checks two things at once: the tilt did reach the limit, and it went no further in
    // any frame. Dragging up lowers rotX, so the upward drag tests the minimum.
    EXPECT_FLOAT_EQ(lowest, gameplay::CamSwiper::kMinTilt);
    // This drag gets twice the frames, 60 x 0.02 = 1.2 s, because the tilt has to travel the full
    // range from the minimum to the maximum and not just from 10 degrees.
    drag({600, -1500}, 60);
    EXPECT_FLOAT_EQ(highest, gameplay::CamSwiper::kMaxTilt);
    input.TouchUp(0, {600, -1500});
    Frames(2, 0.02);
    EXPECT_FALSE(swiper->initTouch);
    engine.RemoveSystem(&input);
}

TEST_F(SceneBehaviours, ShowingASpinningObjectResumesAPausedGame) {
    GameObject* showcase = nullptr;
    engine.BuildScene("S", [&](platform::Scene&) {
        // Created inactive so that the clock can be stopped first; activating the object is the
        // event under test.
        showcase = GameObject::CreateInactive("Showcase");
        showcase->AddComponent<gameplay::objectrotate>()->speed = 5;
    });
    platform::Time::SetTimeScale(0);
    showcase->SetActive(true);
    // Checked before any frame runs, so activation itself must restore the time scale.
    EXPECT_EQ(platform::Time::timeScale(), 1);
    Frames(3);
    // Three frames at speed 5 give 15 degrees: at the fixture's default frame length, speed acts
    // as degrees per frame.
    EXPECT_NEAR(showcase->transform()->eulerAngles().y, 15, 1e-3);
}

}  // namespace
}  // namespace citybus::test
