// The cross-promotion interstitial: loading from the full-screen list, show
// and hide with their events, the 5-second rotation and the install button.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/CrossPromoInterstitial.h"
#include "ads/CrossPromotionServerController.h"
#include "platform/ui/ui.h"
#include "tests/ads/promo_screen_fixture.h"

namespace {

using ads::AppDetails;
using ads::CrossPromoInterstitial;
using citybus::test::kStore;
using platform::GameObject;

constexpr auto App = citybus::test::PromotedApp;

/// Records the interstitial's events as "<event>:<argument>".
class AdEvents : public platform::Behaviour {
public:
    std::vector<std::string> seen;
    // The events are static members of the interstitial's class, so handlers bound to this object
    // have to come off again in OnDisable(), or a later raise could call into a recorder that is
    // gone.
    void OnEnable() override {
        CrossPromoInterstitial::_onAdLoaded.Subscribe<&AdEvents::Loaded>(this);
        CrossPromoInterstitial::_onAdOpening.Subscribe<&AdEvents::Opening>(this);
        CrossPromoInterstitial::_onAdClosed.Subscribe<&AdEvents::Closed>(this);
    }
    void OnDisable() override {
        CrossPromoInterstitial::_onAdLoaded.Unsubscribe<&AdEvents::Loaded>(this);
        CrossPromoInterstitial::_onAdOpening.Unsubscribe<&AdEvents::Opening>(this);
        CrossPromoInterstitial::_onAdClosed.Unsubscribe<&AdEvents::Closed>(this);
    }
    void Loaded(const std::string& type) { seen.push_back("loaded:" + type); }
    void Opening(const std::string& type) { seen.push_back("opening:" + type); }
    void Closed(const std::string& type) { seen.push_back("closed:" + type); }
};

class InterstitialTest : public citybus::test::PromoScreenTest {
protected:
    void BuildScreen(GameObject* root) override {
        events = root->AddComponent<AdEvents>();
        ad = root->AddComponent<CrossPromoInterstitial>();
        GameObject* canvas = GameObject::Create("Canvas", root->transform());
        canvas->AddComponent<platform::Canvas>();
        // The panel starts inactive, so finding it active means showInterstitial() switched it on.
        // The interstitial itself sits on the root and keeps running while the panel is hidden.
        panel = GameObject::CreateInactive("Panel", canvas->transform());
        panel->AddComponent<platform::RectTransform>();
        image = panel->AddComponent<platform::Image>();
        install = GameObject::Create("Install", panel->transform())->AddComponent<platform::Button>();
        ad->_interstitialPanel = panel;
        ad->_adImage = image;
        ad->_installButton = install;
    }

    static void Deliver(const std::vector<AppDetails>& list) {
        ads::CrossPromotionServerController::_onInterstitialLoaded.Raise(list);
    }
    std::string Shown() const { return image->sprite ? image->sprite->name : ""; }

    AdEvents* events = nullptr;
    CrossPromoInterstitial* ad = nullptr;
    GameObject* panel = nullptr;
    platform::Image* image = nullptr;
    platform::Button* install = nullptr;
};

// Showing depends on the loaded state and hiding doesn't: hideInterstitial() raises its closed
// event even though nothing was opened, so closed events may outnumber opening ones.
TEST_F(InterstitialTest, BeforeAListShowDoesNothingButHideStillReportsClosed) {
    EXPECT_EQ(CrossPromoInterstitial::Instance.Get(), ad);
    EXPECT_FALSE(ad->isLoaded());
    ad->showInterstitial();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_TRUE(events->seen.empty());
    ad->hideInterstitial();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(events->seen, std::vector<std::string>{"closed:video"});
}

TEST_F(InterstitialTest, AListLoadsItAndShowAndHideToggleThePanel) {
    Deliver({App("com.a.one"), App("com.a.two")});
    EXPECT_TRUE(ad->_isLoaded);
    EXPECT_EQ(log->Count("QXLogsManager: CrossPromoInterstitial: CrossPromotionServerController__onInterstitialLoaded()"),
              1);
    // The first cycle runs at once: something is on show before any showing.
    EXPECT_EQ(ad->currentURL, std::string(kStore) + "com.a.one");
    EXPECT_EQ(Shown(), "com.a.one");

    ad->showInterstitial();
    EXPECT_TRUE(panel->activeSelf());
    ad->hideInterstitial();
    EXPECT_FALSE(panel->activeSelf());
    // Hiding doesn't use up the list: the second showing adds an "opening" entry with no new
    // "loaded" entry before it.
    ad->showInterstitial();
    EXPECT_EQ(events->seen,
              (std::vector<std::string>{"loaded:Interstitial", "opening:video", "closed:video", "opening:video"}));
}

struct RotationCase {
    const char* name;
    std::vector<std::string> apps;
    // On show during each 5-second step, and currentIndex during it.
    std::vector<std::string> shown;
    // currentIndex has already moved on to the next app while a picture is on show. With three
    // apps the first step shows number 0 with the index at 1, and the third shows number 2 with
    // the index wrapped to 0. A single app wraps at once and stays at 0.
    std::vector<int> index;
    // GoogleTest picks this up when it prints a parameter, so a failure shows the case name rather
    // than the struct's raw bytes.
    friend void PrintTo(const RotationCase& c, std::ostream* os) { *os << c.name; }
};

class InterstitialRotation : public InterstitialTest, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(InterstitialRotation, MovesOnEveryFiveSeconds) {
    const RotationCase& c = GetParam();
    std::vector<AppDetails> list;
    for (const auto& id : c.apps) list.push_back(App(id));
    Deliver(list);
    EXPECT_EQ(Shown(), c.shown[0]) << "the first cycle runs at once";
    // Looked at in the middle of each 5-second step.
    RunSeconds(2.5);
    // Samples fall at about 2.5, 7.5, 12.5 and 17.5 seconds, while the changes come at 5, 10 and
    // 15. The margin on both sides keeps uneven frame lengths from moving a sample into the wrong
    // step.
    for (std::size_t step = 0; step < c.shown.size(); ++step) {
        EXPECT_EQ(Shown(), c.shown[step]) << "step " << step;
        EXPECT_EQ(ad->currentURL, kStore + c.shown[step]) << "step " << step;
        EXPECT_EQ(ad->currentIndex, c.index[step]) << "step " << step;
        RunSeconds(5);
    }
}

INSTANTIATE_TEST_SUITE_P(CrossPromo, InterstitialRotation,
                         ::testing::Values(RotationCase{"OneApp", {"com.a.b"}, {"com.a.b", "com.a.b", "com.a.b"}, {0, 0, 0}},
                                           RotationCase{"ThreeApps",
                                                        {"com.a.one", "com.a.two", "com.a.three"},
                                                        {"com.a.one", "com.a.two", "com.a.three", "com.a.one"},
                                                        {1, 2, 0, 1}}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(InterstitialTest, RotationRunsWhileHiddenAndStopsWithGameTime) {
    Deliver({App("com.a.one"), App("com.a.two"), App("com.a.three")});
    RunSeconds(5.1);
    ad->showInterstitial();
    EXPECT_EQ(Shown(), "com.a.two") << "a showing starts at whichever app is current";
    ad->hideInterstitial();
    // With game time stopped, the 12 seconds that would otherwise bring two changes bring none.
    // Once it runs again, 5 more seconds take the rotation from 5.1 to 10.1, just past the change
    // due at 10.
    platform::Time::SetTimeScale(0);
    RunSeconds(12);
    EXPECT_EQ(Shown(), "com.a.two");
    platform::Time::SetTimeScale(1);
    RunSeconds(5);
    EXPECT_EQ(Shown(), "com.a.three");
}

TEST_F(InterstitialTest, InstallSendsItsEventOpensTheStorePageOfTheAppOnShowAndKeepsThePanelOpen) {
    Deliver({App("com.a.b"), App("org.other.game")});
    ad->showInterstitial();
    // URLs opened before this point may already be in the list, so the test looks only at what its
    // two clicks add.
    const auto before = platform::Application::openedUrls().size();
    ASSERT_TRUE(install->Click());
    // Moves on to the second app between the clicks with the panel still open, so the second click
    // has to use the current URL rather than one fixed when the ad was shown.
    RunSeconds(5.1);
    ASSERT_TRUE(install->Click());
    const auto& opened = platform::Application::openedUrls();
    ASSERT_EQ(opened.size(), before + 2);
    EXPECT_EQ(opened[before], std::string(kStore) + "com.a.b");
    EXPECT_EQ(opened[before + 1], std::string(kStore) + "org.other.game");
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(log->Count("QXAnalytics EVENT: cp_inter_clk_com.a.b"), 1);
    EXPECT_EQ(log->Count("QXAnalytics EVENT: cp_inter_clk_org.other.game"), 1);
}

TEST_F(InterstitialTest, ALaterCopyDestroysItselfAndTheFirstStaysRegistered) {
    EXPECT_FALSE(ALaterCopySurvives<CrossPromoInterstitial>());
    EXPECT_EQ(CrossPromoInterstitial::Instance.Get(), ad);
    Deliver({App("com.a.b")});
    // A copy that had stayed subscribed to the static list event would add a second "loaded" entry
    // here.
    EXPECT_EQ(events->seen, std::vector<std::string>{"loaded:Interstitial"}) << "only the first one listens";
}

}  // namespace

// Start() empties the list: a rotation begun on a list handed over before it
// stops instead of reading past the list's end (the sanitizers catch that).
class EarlyListTest : public citybus::test::EngineTest {};

TEST_F(EarlyListTest, ARotationBegunBeforeStartStopsWhenStartEmptiesTheList) {
    CrossPromoInterstitial* ad = nullptr;
    platform::Image* image = nullptr;
    engine.BuildScene("Boot", [&](platform::Scene&) {
        GameObject* root = GameObject::Create("QXAllPlugins");
        ad = root->AddComponent<CrossPromoInterstitial>();
        image = GameObject::Create("Image", root->transform())->AddComponent<platform::Image>();
        ad->_adImage = image;
        // Calling the handler while the scene is still being built puts the list in before Start()
        // runs. The first cycle sets the sprite at once, and Start() then empties the list under
        // the running rotation.
        ad->CrossPromotionServerController__onInterstitialLoaded({App("com.a.one")});
    });
    // Eleven seconds go past the steps at 5 and 10, when the rotation would next read the list.
    // Stopping leaves the last sprite in place, so the image still names the one app delivered.
    RunSeconds(11);
    ASSERT_TRUE(image->sprite);
    EXPECT_EQ(image->sprite->name, "com.a.one") << "the rotation stopped on the emptied list";
}
