// The rate-us and more-games prompts, the native rate-us link and the native
// alert.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "analytics/QXAnalyticsManager.h"
#include "frontend/Constants.h"
#include "frontend/QXNativeAlert.h"
#include "frontend/QXNativeAlertAndroid.h"
#include "frontend/QXNativePopup_Example.h"
#include "frontend/QXNativeRateUs.h"
#include "frontend/RUMGController.h"
#include "platform/analyticsclients/analytics_clients.h"
#include "platform/app/application.h"
#include "platform/prefs/player_prefs.h"
#include "platform/ui/ui.h"
#include "tests/frontend/sound_fixture.h"

namespace {

using frontend::RUMGController;
using platform::Application;
using platform::PlayerPrefs;

// Wires the prompts to a click source, an analytics outbox and a chosen package identifier, so one
// press can be checked for its panel, its sound, its event and the address it opens. The
// preferences come from the base class, on a fresh directory for each test.
class Prompts : public citybus::test::SoundTest {
protected:
    void SetUp() override {
        // Application settings are shared by the whole process, so the old ones are kept here
        // before UsePackage() replaces them, and TearDown() puts them back.
        saved_ = Application::settings();
        UsePackage("com.citybus.game");
        platform::AnalyticsClients::Open({dir.Path() / "analytics", {}, {}});
        engine.BuildScene("Boot", [](platform::Scene&) {
            platform::GameObject::Create("QXAllPlugins")->AddComponent<analytics::QXAnalyticsManager>();
        });
        engine.BuildScene("MainMenu", [&](platform::Scene&) {
            sound = AddManager("SoundManager");
            auto* go = platform::GameObject::Create("MainMenu");
            prompts = go->AddComponent<RUMGController>();
            // Both panels start inactive, so activeSelf() turning true later is the work of the
            // controller method under test.
            prompts->rateUsPannel = platform::GameObject::CreateInactive("RateUsPanel", go->transform());
            prompts->moreGamesPannel = platform::GameObject::CreateInactive("MoreGamesPanel", go->transform());
        });
        Frames(1);
        // Clicked() asks whether the effects source is playing, so the source is silenced here to
        // give every test a quiet start.
        sound.effects->Stop();
    }
    // Closes the outbox and restores the saved settings, so that neither the package identifier
    // nor the headless flag reaches a later test in the same process.
    void TearDown() override {
        platform::AnalyticsClients::Close();
        Application::Configure(saved_);
    }

    /// Flurry's event names since the last call.
    std::vector<std::string> Events() {
        // The seen_ member is an index into the whole outbox, not into Flurry's share of it. With
        // 3 entries seen and 5 present, entries 3 and 4 are looked at; those of other services are
        // skipped but still count as seen.
        std::vector<std::string> out;
        const auto all = platform::AnalyticsClients::Outbox().All();
        for (size_t i = seen_; i < all.size(); ++i)
            if (all[i].service == "flurry") out.push_back(all[i].event);
        seen_ = all.size();
        return out;
    }

    // Begins from default settings, so a call replaces the entire configuration and not just the
    // identifier.
    static void UsePackage(const std::string& id) {
        platform::Settings s;
        s.headless = true;
        s.packageId = id;
        Application::Configure(s);
    }
    /// Addresses opened since `from`.
    static std::vector<std::string> OpenedSince(size_t from) {
        // The list only has to be measured before an action and sliced after it: with from = 2 and
        // 3 addresses, the last one is returned. Clamping to the size yields an empty result for a
        // larger value instead of an iterator beyond the end.
        const auto& all = Application::openedUrls();
        return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
    }
    // This is a state and not a count, so a test that checks several presses has to stop the
    // source between them.
    bool Clicked() const { return sound.effects->isPlaying(); }

    Manager sound;
    RUMGController* prompts = nullptr;

private:
    platform::Settings saved_;
    size_t seen_ = 0;
};

TEST_F(Prompts, RateUsYesStoresTheFlagThenOpensThisBuildsStorePage) {
    // Two identifiers are tried because a link with a fixed package name would pass with one of
    // them.
    for (const char* id : {"com.citybus.game", "com.citybus.game.beta"}) {
        SCOPED_TRACE(id);
        // Without this, the flag stored in the first round would satisfy the check in the second.
        PlayerPrefs::DeleteAll();
        UsePackage(id);
        const size_t opened = Application::openedUrls().size();
        prompts->openRateUsPannel();
        EXPECT_TRUE(prompts->rateUsPannel->activeSelf());
        EXPECT_FALSE(Clicked()) << "opening the prompt makes no click";
        prompts->rateUsYes();
        EXPECT_EQ(PlayerPrefs::GetInt(frontend::Constants::CRATEUS, 0), 1);
        EXPECT_TRUE(Clicked());
        EXPECT_FALSE(prompts->rateUsPannel->activeSelf());
        // The whole list is compared, so opening the page twice would fail as well.
        EXPECT_EQ(OpenedSince(opened), std::vector<std::string>{std::string("market://details?id=") + id});
        // The next round expects silence after opening the prompt, which a click still playing
        // from this round would spoil.
        sound.effects->Stop();
    }
    // The flag does not depend on the store opening: an identifier the
    // store link refuses still leaves it stored.
    PlayerPrefs::DeleteAll();
    UsePackage("not a package");
    const size_t opened = Application::openedUrls().size();
    prompts->rateUsYes();
    EXPECT_EQ(PlayerPrefs::GetInt(frontend::Constants::CRATEUS, 0), 1);
    EXPECT_TRUE(OpenedSince(opened).empty());
}

TEST_F(Prompts, NoClosesEitherPromptWithoutOpeningAnything) {
    // Taken before either prompt opens, so the final check covers both of them.
    const size_t opened = Application::openedUrls().size();
    prompts->openRateUsPannel();
    prompts->rateUsNo();
    EXPECT_FALSE(prompts->rateUsPannel->activeSelf());
    // HasKey() is stricter than reading the value with a default of 0, which could not tell a
    // stored 0 from an absent key.
    EXPECT_FALSE(PlayerPrefs::HasKey(frontend::Constants::CRATEUS));
    prompts->openMoreGamesPannel();
    EXPECT_TRUE(prompts->moreGamesPannel->activeSelf());
    prompts->moreGamesNo();
    EXPECT_FALSE(prompts->moreGamesPannel->activeSelf());
    EXPECT_TRUE(OpenedSince(opened).empty());
}

TEST_F(Prompts, MoreGamesOpensTheDeveloperPageAndMoreAppsDoesSoAtOnce) {
    const size_t opened = Application::openedUrls().size();
    prompts->openMoreGamesPannel();
    // Opening this prompt does click, unlike opening the rate-us prompt.
    EXPECT_TRUE(Clicked());
    sound.effects->Stop();
    prompts->moreGamesYes();
    EXPECT_FALSE(prompts->moreGamesPannel->activeSelf());
    EXPECT_EQ(OpenedSince(opened), std::vector<std::string>{prompts->androidMoregames});
    EXPECT_TRUE(Application::BrowserAddressFor(prompts->androidMoregames)) << "a page the desktop can open";

    // Silences whatever the earlier press may have left playing, so the last check hears
    // moreApps() alone.
    sound.effects->Stop();
    prompts->moreApps();
    // Still counted from the first baseline: one address from moreGamesYes() and one from
    // moreApps().
    EXPECT_EQ(OpenedSince(opened).size(), 2u);
    EXPECT_FALSE(prompts->moreGamesPannel->activeSelf()) << "no panel";
    EXPECT_FALSE(Clicked()) << "no sound";
}

TEST_F(Prompts, EachPromptControlSendsItsEventAndMoreAppsNone) {
    // If Flurry were not running, the steps that expect no event would pass without proving
    // anything.
    ASSERT_TRUE(platform::AnalyticsClients::Flurry().IsStarted());
    // Discards what was recorded while the scenes were built, so the first step sees only its own
    // event.
    Events();
    // Each list holds all the Flurry events of its step, so an empty one demands that none was
    // sent. The steps run in order on the same controller.
    const std::pair<std::function<void()>, std::vector<std::string>> steps[] = {
        {[&] { prompts->openRateUsPannel(); }, {"rateus-in-game"}},
        {[&] { prompts->rateUsNo(); }, {"rateus-no"}},
        {[&] { prompts->rateUsYes(); }, {"rateus-yes"}},
        {[&] { prompts->openMoreGamesPannel(); }, {}},
        {[&] { prompts->moreGamesYes(); }, {"moregames-btn-click"}},
        {[&] { prompts->moreGamesNo(); }, {}},
        {[&] { prompts->moreApps(); }, {}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        steps[i].first();
        // Reading the events also moves the mark forward, which keeps one step's events out of the
        // next comparison.
        EXPECT_EQ(Events(), steps[i].second);
    }
}

TEST_F(Prompts, TheNativeRateUsOpensTheStorePageDirectly) {
    const size_t opened = Application::openedUrls().size();
    // No controller or panel takes part: the static call opens the address by itself.
    frontend::QXNativeRateUs::openNativeRateUs();
    EXPECT_EQ(OpenedSince(opened), std::vector<std::string>{"market://details?id=com.citybus.game"});
    // The recorded address keeps the market scheme; the web address for the same package is
    // derived from it separately.
    EXPECT_EQ(*Application::BrowserAddressFor(OpenedSince(opened).front()),
              "https://play.google.com/store/apps/details?id=com.citybus.game");
}

TEST_F(Prompts, TheNativeAlertGoesThroughTheBridgeWithANewPopupEachTime) {
    frontend::QXNativeAlert::showAlertBox("Saved.");
    // Keeps the first popup handle for comparison, because the second alert replaces the static
    // one.
    const auto first = frontend::QXNativeAlertAndroid::qxPopup;
    EXPECT_EQ(first.ClassName(), "com.qx.delmor.qxnativepopup.QXNativePopup");
    EXPECT_TRUE(log->Contains("Alert dialog: Saved."));
    // The alert is also built as scene objects, so the message can be read back from the text at
    // this path.
    auto* box = platform::GameObject::Find("QXNativePopup/Dim/Box/Message");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->GetComponent<platform::Text>()->text, "Saved.");

    // The second alert comes from the example component, called while its scene is being built,
    // and has to take the same route as the direct call.
    engine.BuildScene("Example", [&](platform::Scene&) {
        platform::GameObject::Create("Example")->AddComponent<frontend::QXNativePopup_Example>()->showPopup();
    });
    EXPECT_FALSE(frontend::QXNativeAlertAndroid::qxPopup == first) << "the earlier popup is released";
    EXPECT_EQ(log->CountLevel(platform::LogLevel::Error), 0);
    // One line from the direct call and one from the example.
    EXPECT_EQ(log->Count("Alert dialog: "), 2);
}

}  // namespace
