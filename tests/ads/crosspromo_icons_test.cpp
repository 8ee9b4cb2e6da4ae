// The cross-promotion icon: per-screen placement, scale versus activation,
// the hide button, the 5-second rotation with "IconAnim", and the tap.
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/CrossPromoClientController.h"
#include "ads/CrossPromotionServerController.h"
#include "analytics/QXAnalyticsManager.h"
#include "platform/ui/ui.h"
#include "tests/ads/promo_screen_fixture.h"

namespace {

using ads::AppDetails;
using ads::CrossPromoClientController;
using ads::CrossPromoModel;
using ads::ScreeName;
using ads::StatusOfCrossButtonShow;
using citybus::test::kStore;
using platform::GameObject;

// Checks where and when the cross-promotion icon appears, how it rotates and what a tap does. The
// tests raise the server controller's icon event by hand, so no download takes part. Delivering a
// list starts the rotation; ShowIcons and HideIcons then place and scale the panel, while the hide
// button switches the panel off. These states are independent, so the tests mix their order and
// read the panel, picture and hide button directly. Time matters, as the icon changes every 5 s.
constexpr auto App = citybus::test::PromotedApp;

// Each entry has its own position and size, so a mix-up of entries shows. YES leads to an active
// hide button, NO to an inactive one. The 7 in the first entry is not compared, because Position()
// has two components.
const std::vector<CrossPromoModel> kPlacements = {
    {ScreeName::MainMenu, StatusOfCrossButtonShow::YES, {100, -300, 7}, {150, 150}},
    {ScreeName::Loading, StatusOfCrossButtonShow::NO, {640, -500, 0}, {170, 160}},
    {ScreeName::GamePlay, StatusOfCrossButtonShow::YES, {80, -420, 0}, {110, 110}},
    {ScreeName::ItemSelection, StatusOfCrossButtonShow::NO, {1100, -100, 0}, {90, 90}},
};

class IconsTest : public citybus::test::PromoScreenTest {
protected:
    // Builds the panel active and at full size; the hidden state that the first test expects is
    // therefore the controller's own doing.
    void BuildScreen(GameObject* root) override {
        icons = root->AddComponent<CrossPromoClientController>();
        GameObject* canvas = GameObject::Create("Canvas", root->transform());
        canvas->AddComponent<platform::Canvas>();
        canvas->AddComponent<platform::RectTransform>();
        panel = GameObject::Create("Panel", canvas->transform());
        rect = panel->AddComponent<platform::RectTransform>();
        GameObject* iconGo = GameObject::Create("Icon", panel->transform());
        iconGo->AddComponent<platform::RectTransform>();
        picture = iconGo->AddComponent<platform::Image>();
        button = iconGo->AddComponent<platform::Button>();
        auto* animator = iconGo->AddComponent<platform::Animator>();
        // The clip moves nothing. It counts a start each time it is sampled at time 0, which lets
        // a test count the rotation steps.
        animator->AddClip({"IconAnim", 1, false, [this](GameObject&, float t) {
                               if (t == 0) ++iconAnimStarts;
                           }});
        badge = GameObject::Create("Badge", panel->transform())->AddComponent<platform::Image>();
        hide = GameObject::Create("Hide", panel->transform());
        icons->_crossPromoModel = kPlacements;
        icons->_CrossPromoPannel = panel;
        icons->_crossPromoBtn = button;
        icons->_Bagde = badge;
        icons->_hideButton = hide;
    }

    static void Deliver(const std::vector<AppDetails>& list) {
        // Stands in for a finished download by raising the event the controller listens to.
        ads::CrossPromotionServerController::_onCrossPromoIconLoaded.Raise(list);
    }
    /// Seen by the player: active, pictures on, full size.
    bool Visible() const {
        // Three conditions, because the icon can be absent in three ways: the panel switched off,
        // the picture disabled before the first list, or the scale taken down by HideIcons.
        return panel->activeInHierarchy() && picture->IsEnabled() && panel->transform()->localScale().x == 1;
    }
    // The promoted applications' pictures carry the package id as their name, so this tells which
    // one is showing; empty while there is no sprite.
    std::string Shown() const { return picture->sprite ? picture->sprite->name : ""; }
    glm::vec2 Position() const { return rect->anchoredPosition; }

    CrossPromoClientController* icons = nullptr;
    GameObject* panel = nullptr;
    platform::RectTransform* rect = nullptr;
    platform::Image* picture = nullptr;
    platform::Button* button = nullptr;
    platform::Image* badge = nullptr;
    GameObject* hide = nullptr;
    int iconAnimStarts = 0;
};

TEST_F(IconsTest, WaitsHiddenUntilTheFirstList) {
    EXPECT_EQ(CrossPromoClientController::Instance.Get(), icons);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(panel->transform()->localScale(), glm::vec3(0));
    EXPECT_FALSE(picture->IsEnabled());
    EXPECT_FALSE(badge->IsEnabled());

    // Asking for a screen before the list arrives is allowed: the placement is applied now and the
    // icon appears there on delivery, without a second call.
    icons->ShowIcons(ScreeName::GamePlay);
    EXPECT_FALSE(Visible()) << "placed, but nothing to show yet";
    EXPECT_EQ(Position(), glm::vec2(80, -420));

    Deliver({App("com.a.one"), App("com.a.two")});
    EXPECT_TRUE(Visible());
    EXPECT_TRUE(badge->IsEnabled());
    EXPECT_EQ(Position(), glm::vec2(80, -420)) << "at the gameplay placement";
    EXPECT_EQ(rect->sizeDelta, glm::vec2(110, 110));
    EXPECT_EQ(Shown(), "com.a.one");
    EXPECT_EQ(log->Count("QXLogsManager: CrossPromoClientController: onCrossPromoIconLoaded"), 1);
}

// What ShowIcons does for each screen value: the entry's placement and
// hide-button choice, or (no entry) nothing but the scale.
struct PlacementCase {
    const char* name;
    // A plain number, so that values outside the enumeration (4 and -1) can be cases too.
    int screen;
    glm::vec2 position;
    glm::vec2 size;
    // For the two values without an entry this is the state the test sets beforehand, since
    // nothing should touch the button.
    bool hideButton;
    // Makes the test framework print the case's name instead of its raw bytes.
    friend void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }
};

class IconPlacement : public IconsTest, public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(IconPlacement, FollowsTheScreensEntry) {
    const PlacementCase& c = GetParam();
    // Needed for the visibility check at the end; without a list the picture stays off.
    Deliver({App("com.a.b")});
    // Start from a placement no case has.
    rect->anchoredPosition = {1, 2};
    rect->sizeDelta = {3, 4};
    hide->SetActive(true);
    // Takes the scale down first, so that full size afterwards proves ShowIcons restored it.
    icons->HideIcons();
    icons->ShowIcons(static_cast<ScreeName>(c.screen));
    EXPECT_EQ(Position(), c.position);
    EXPECT_EQ(rect->sizeDelta, c.size);
    EXPECT_EQ(hide->activeSelf(), c.hideButton);
    EXPECT_TRUE(Visible()) << "every value restores full size";
}

// The first four rows repeat kPlacements by screen number. The last two expect {1, 2}, {3, 4} and
// an active hide button, which are the test's own starting values.
INSTANTIATE_TEST_SUITE_P(
    CrossPromo, IconPlacement,
    ::testing::Values(PlacementCase{"MainMenu", 0, {100, -300}, {150, 150}, true},
                      PlacementCase{"Loading", 1, {640, -500}, {170, 160}, false},
                      PlacementCase{"GamePlay", 2, {80, -420}, {110, 110}, true},
                      PlacementCase{"ItemSelection", 3, {1100, -100}, {90, 90}, false},
                      PlacementCase{"BeyondTheScreens", 4, {1, 2}, {3, 4}, true},
                      PlacementCase{"Negative", -1, {1, 2}, {3, 4}, true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(IconsTest, AScreenWithoutAnEntryOnlyRestoresTheScale) {
    // Keeps the main menu and loading entries, so GamePlay is a valid screen with no placement.
    icons->_crossPromoModel.resize(2);
    Deliver({App("com.a.b")});
    icons->ShowIcons(ScreeName::Loading);
    icons->HideIcons();
    icons->ShowIcons(ScreeName::GamePlay);
    EXPECT_TRUE(Visible());
    EXPECT_EQ(Position(), glm::vec2(640, -500)) << "keeps the loading placement";
    EXPECT_FALSE(hide->activeSelf());
}

TEST_F(IconsTest, RotatesInOrderPlayingIconAnimAtEachStep) {
    Deliver({App("com.a.one"), App("com.a.two"), App("com.a.three")});
    icons->ShowIcons(ScreeName::MainMenu);
    // Moves the readings to the middle of each 5 s step: they fall at 2.5, 7.5, 12.5 and 17.5 s,
    // away from the moment of change.
    RunSeconds(2.5);
    std::vector<std::string> shown, urls;
    for (int step = 0; step < 4; ++step) {
        shown.push_back(Shown());
        urls.push_back(icons->currentURL);
        RunSeconds(5);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"com.a.one", "com.a.two", "com.a.three", "com.a.one"}));
    EXPECT_EQ(urls.back(), std::string(kStore) + "com.a.one");
    // The loop runs on to 22.5 s, so starts at 0, 5, 10, 15 and 20 s are counted, although the
    // last picture is not read.
    EXPECT_EQ(iconAnimStarts, 5) << "one start per step, the fifth at 20 s";
}

TEST_F(IconsTest, HideIconsShrinksItWhileTheRotationGoesOn) {
    Deliver({App("com.a.one"), App("com.a.two")});
    icons->ShowIcons(ScreeName::MainMenu);
    icons->HideIcons();
    EXPECT_FALSE(Visible());
    EXPECT_TRUE(panel->activeSelf()) << "only the scale changes";
    // Passes one step at 5 s while the panel is shrunk; the second icon afterwards shows that
    // hiding did not stop the rotation.
    RunSeconds(5.5);
    icons->ShowIcons(ScreeName::Loading);
    EXPECT_TRUE(Visible());
    EXPECT_EQ(Shown(), "com.a.two");
}

// HideIcons changes the scale, but the hide button sets a flag that later ShowIcons calls respect
// on each screen, until ShowIconsAfterHiddenInterval clears it.
TEST_F(IconsTest, TheHideButtonHidesItForTheRestOfTheRun) {
    Deliver({App("com.a.one"), App("com.a.two")});
    icons->ShowIcons(ScreeName::MainMenu);
    icons->HideBtnClick();
    EXPECT_TRUE(icons->HideFlag);
    EXPECT_FALSE(panel->activeSelf());
    for (ScreeName screen : {ScreeName::MainMenu, ScreeName::Loading, ScreeName::GamePlay}) {
        icons->HideIcons();
        icons->ShowIcons(screen);
        RunSeconds(5);
        EXPECT_FALSE(panel->activeSelf());
    }
    // The index is one ahead of the picture. Showing "one" leaves 1; the three steps show two,
    // one, two and leave 0, 1, 0.
    EXPECT_EQ(icons->currentIndex, 0) << "three more steps of two icons: the rotation went on";
    EXPECT_EQ(Shown(), "com.a.two");

    icons->ShowIconsAfterHiddenInterval();
    EXPECT_FALSE(icons->HideFlag);
    EXPECT_TRUE(Visible());
}

TEST_F(IconsTest, ATapSendsItsEventAndOpensTheStorePageOfTheIconOnShow) {
    Deliver({App("com.a.b"), App("net.maker.game")});
    icons->ShowIcons(ScreeName::MainMenu);
    // The list of opened addresses is shared by the whole application, so the test counts from its
    // present length.
    const auto before = platform::Application::openedUrls().size();
    ASSERT_TRUE(button->Click());
    // Just past the first step, so the second tap must use the second application's address and
    // event.
    RunSeconds(5.1);
    ASSERT_TRUE(button->Click());
    const auto& opened = platform::Application::openedUrls();
    // Fatal on a mismatch, because the lines below index into the list.
    ASSERT_EQ(opened.size(), before + 2);
    EXPECT_EQ(opened[before], std::string(kStore) + "com.a.b");
    EXPECT_EQ(opened[before + 1], std::string(kStore) + "net.maker.game");
    EXPECT_EQ(log->Count("QXAnalytics EVENT: cp_icon_clk_com.a.b"), 1);
    EXPECT_EQ(log->Count("QXAnalytics EVENT: cp_icon_clk_net.maker.game"), 1) << "no \"com.\": the package id";
}

TEST_F(IconsTest, WithoutAnAnalyticsManagerATapStillOpensTheStorePage) {
    platform::Object::Destroy(analyticsManager);
    // Gives the destruction a frame to take effect before the instance is read.
    Frames(1);
    ASSERT_EQ(analytics::QXAnalyticsManager::Instance(), nullptr);
    Deliver({App("com.a.b")});
    const auto before = platform::Application::openedUrls().size();
    ASSERT_TRUE(button->Click());
    EXPECT_EQ(platform::Application::openedUrls().size(), before + 1);
    // Without the manager the event is dropped, but the store page must still open.
    EXPECT_EQ(log->Count("cp_icon_clk_"), 0);
}

// The first controller stays the shared instance, so a scene that brings another copy does not
// replace the icon in use.
TEST_F(IconsTest, ALaterCopyDestroysItself) {
    EXPECT_FALSE(ALaterCopySurvives<CrossPromoClientController>());
    EXPECT_EQ(CrossPromoClientController::Instance.Get(), icons);
}

}  // namespace
