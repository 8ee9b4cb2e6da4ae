// The ad sandbox: its file, its seeded fills, the frame its reports come
// in, the full-screen overlay with its countdown and close control, and the
// audio pause while an ad is up.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/adclients/ad_sandbox.h"
#include "platform/audio/audio.h"
#include "platform/ui/ui.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace platform::adclients;

// Drives the sandbox through its configuration, loads, full-screen shows and banners, and checks
// what it reports and draws. A test usually sets rules with Configure, takes the current sandbox,
// calls Load or Show with handlers that record events, and then advances frames, because reports
// arrive in a later frame than the call. What the player would see is read back by looking up
// objects under AdSandbox. Configuration and audio pause are static state, so they are put back
// around each test.
class SandboxTest : public citybus::test::EngineTest {
protected:
    void SetUp() override { AdSandbox::Configure(SandboxConfig::Default()); }
    void TearDown() override {
        AdSandbox::Configure(SandboxConfig::Default());
        // A test that stops at a failed assertion while an ad is up would otherwise leave the
        // audio paused for the following ones.
        platform::AudioListener::SetPause(false);
    }
    // For texts that are meant to be valid. A refusal is reported with its reason, and the default
    // is returned so that the caller doesn't read an empty optional.
    static SandboxConfig Parsed(const std::string& text) {
        std::string error;
        auto config = SandboxConfig::Parse(text, &error);
        EXPECT_TRUE(config) << error;
        return config.value_or(SandboxConfig::Default());
    }
    // A missing object or text component gives a marker containing the path, so a failed
    // comparison says what was not found instead of dereferencing null.
    std::string Text(const std::string& path) {
        auto* go = platform::GameObject::Find(path);
        auto* t = go ? go->GetComponent<platform::Text>() : nullptr;
        return t ? t->text : "(missing " + path + ")";
    }
};

TEST_F(SandboxTest, AFileLayersDefaultNetworkAndFormat) {
    // Rules are layered from default to network to format, and the more specific value wins. AdMob
    // rewarded takes showSeconds 5 from default and loadError from AdMob, while its own fill of
    // 0.25 replaces the network's never. A number as fill selects Chance and is stored as the
    // probability.
    const SandboxConfig c = Parsed(R"({
        "seed": 42,
        "default": {"loadSeconds": 1, "showSeconds": 5},
        "AdMob": {"fill": "never", "loadError": "none today", "rewarded": {"fill": 0.25, "outcome": "closedEarly", "closeAfter": 3}},
        "IronSource": {"interstitial": {"outcome": "failedToShow", "showError": "broken"}}
    })");
    EXPECT_EQ(c.seed, 42u);
    const SandboxRule& banner = c.Rule(AdNetwork::AdMob, AdFormat::Banner);
    EXPECT_EQ(banner.fill, SandboxRule::Fill::Never);
    EXPECT_EQ(banner.loadError, "none today");
    EXPECT_EQ(banner.loadSeconds, 1);
    const SandboxRule& rewarded = c.Rule(AdNetwork::AdMob, AdFormat::Rewarded);
    EXPECT_EQ(rewarded.fill, SandboxRule::Fill::Chance);
    EXPECT_DOUBLE_EQ(rewarded.chance, 0.25);
    EXPECT_EQ(rewarded.loadError, "none today") << "the network's members reach its formats";
    EXPECT_EQ(rewarded.outcome, ShowOutcome::ClosedEarly);
    EXPECT_EQ(rewarded.closeAfter, 3);
    EXPECT_EQ(rewarded.showSeconds, 5);
    EXPECT_EQ(c.Rule(AdNetwork::IronSource, AdFormat::Interstitial).outcome, ShowOutcome::FailedToShow);
    EXPECT_EQ(c.Rule(AdNetwork::IronSource, AdFormat::Interstitial).showError, "broken");
    // UnityAds has no entry in the text, so its fill and outcome, which default doesn't mention
    // either, keep their built-in values.
    const SandboxRule& untouched = c.Rule(AdNetwork::UnityAds, AdFormat::Rewarded);
    EXPECT_EQ(untouched.fill, SandboxRule::Fill::Always);
    EXPECT_EQ(untouched.outcome, ShowOutcome::Completed);
}

TEST_F(SandboxTest, AFaultyFileIsRefusedWithTheReasonAndTheDefaultStays) {
    // Each row pairs a text with the beginning of the reason it must produce. Names are
    // case-sensitive, so Admob is refused, and the reason gives the dotted path to the faulty
    // member.
    const std::pair<const char*, const char*> files[] = {
        {"{", "not JSON"},
        {"[]", "the top level must be an object"},
        {R"({"Admob": {}})", "Admob is not a member of a sandbox file"},
        {R"({"AdMob": {"video": {}}})", "AdMob.video is neither a format"},
        {R"({"AdMob": {"rewarded": {"fill": "sometimes"}}})", "AdMob.rewarded.fill must be"},
        {R"({"AdMob": {"rewarded": {"fill": 1.5}}})", "AdMob.rewarded.fill must be"},
        {R"({"AdMob": {"rewarded": {"color": "red"}}})", "AdMob.rewarded.color is not a rule member"},
        {R"({"UnityAds": {"loadError": 5}})", "UnityAds.loadError must be a text"},
        {R"({"default": {"showSeconds": 0}})", "default.showSeconds must be"},
        {R"({"default": {"loadSeconds": -1}})", "default.loadSeconds must be"},
        {R"({"default": {"outcome": "won"}})", "default.outcome must be"},
        {R"({"seed": 1.5})", "seed must be a whole number"},
        {R"({"IronSource": []})", "IronSource must be an object"},
    };
    citybus::test::TempDir dir;
    for (const auto& [text, reason] : files) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(SandboxConfig::Parse(text, &error));
        EXPECT_NE(error.find(reason), std::string::npos) << error;

        // A configuration that never fills is put in place first. Finding Always afterwards proves
        // that the refused file brought back the default, and did not just leave the previous
        // rules standing.
        AdSandbox::Configure(Parsed(R"({"AdMob": {"fill": "never"}})"));
        // Cleared so that the single error expected below can only come from this file.
        log->Clear();
        const auto path = dir.File("sandbox.json");
        // The temporary stream is destroyed at the end of the statement, which closes the file and
        // flushes it before it is read.
        std::ofstream(path) << text;
        EXPECT_FALSE(AdSandbox::ConfigureFromFile(path.string()));
        ASSERT_EQ(log->CountLevel(platform::LogLevel::Error), 1);
        EXPECT_TRUE(log->Contains("Ad sandbox file " + path.string() + ": " + reason));
        EXPECT_TRUE(log->Contains("; using the default sandbox"));
        EXPECT_EQ(AdSandbox::Config().Rule(AdNetwork::AdMob, AdFormat::Banner).fill, SandboxRule::Fill::Always);
    }
    log->Clear();
    // A file that can't be opened follows the same path as a faulty one: false is returned, the
    // cause is logged and the default applies.
    EXPECT_FALSE(AdSandbox::ConfigureFromFile(dir.File("missing.json").string()));
    EXPECT_TRUE(log->Contains("missing.json: cannot be read: No such file or directory; using the default sandbox"));
}

TEST_F(SandboxTest, FillsByChanceRepeatForTheSameSeed) {
    // Configuring again with a seed restarts the random sequence, so each call starts from the
    // same point whatever was drawn before.
    auto draws = [&](std::uint32_t seed) {
        SandboxConfig c;
        c.seed = seed;
        c.Rule(AdNetwork::UnityAds, AdFormat::Interstitial).fill = SandboxRule::Fill::Chance;
        c.Rule(AdNetwork::UnityAds, AdFormat::Interstitial).chance = 0.5;
        AdSandbox::Configure(c);
        std::vector<bool> fills;
        for (int i = 0; i < 40; ++i)
            AdSandbox::Current()->Load(
                AdNetwork::UnityAds, AdFormat::Interstitial,
                [&fills](bool filled, const std::string&) { fills.push_back(filled); }, "no fill");
        // The callbacks hold a reference to the local vector, so all 40 results have to arrive
        // before it is returned. The size check below confirms that for the first run.
        RunSeconds(1);
        return fills;
    };
    const auto first = draws(7);
    ASSERT_EQ(first.size(), 40u);
    const auto filled = std::count(first.begin(), first.end(), true);
    // About 20 of 40 are expected at a chance of 0.5. The wide bounds only catch a draw that is
    // stuck or badly skewed, and the outcome is fixed by the seed, so it can't vary between runs.
    EXPECT_GT(filled, 8);
    EXPECT_LT(filled, 32);
    EXPECT_EQ(draws(7), first);
    EXPECT_NE(draws(8), first);
}

TEST_F(SandboxTest, ResultsComeInALaterFrameAfterTheirTime) {
    SandboxConfig c;
    // Even with no latency the answer must not come inside the call, so a caller can finish its
    // own setup before its callback runs.
    c.Rule(AdNetwork::AdMob, AdFormat::Banner).loadSeconds = 0;
    c.Rule(AdNetwork::AdMob, AdFormat::Interstitial).fill = SandboxRule::Fill::Never;
    c.Rule(AdNetwork::AdMob, AdFormat::Interstitial).loadSeconds = 1;
    AdSandbox::Configure(c);
    AdSandbox* sandbox = AdSandbox::Current();
    std::vector<std::string> results;
    sandbox->Load(AdNetwork::AdMob, AdFormat::Banner,
                  [&](bool filled, const std::string&) { results.push_back(filled ? "banner" : "no banner"); }, "x");
    // The last argument is the error text used when the rule sets none of its own, which is why No
    // fill. comes back here.
    sandbox->Load(AdNetwork::AdMob, AdFormat::Interstitial,
                  [&](bool filled, const std::string& error) { results.push_back(filled ? "inter" : error); }, "No fill.");
    EXPECT_TRUE(results.empty()) << "never inside the call";
    Frames(1);
    EXPECT_EQ(results, std::vector<std::string>{"banner"}) << "a load without latency: the next frame";
    platform::Time::SetTimeScale(0);  // a paused game does not hold ads up
    // 1.1 s passes the 1 s load time in real seconds while scaled time stands still.
    RunSeconds(1.1);
    EXPECT_EQ(results, (std::vector<std::string>{"banner", "No fill."}));
    platform::Time::SetTimeScale(1);
}

TEST_F(SandboxTest, TheOverlayNamesTheAdCountsDownAndClosesOnTheCloseControl) {
    AdSandbox* sandbox = AdSandbox::Current();
    std::vector<std::string> events;
    AdSandbox::ShowHandlers h;
    h.opened = [&] { events.push_back("opened"); };
    h.earned = [&] { events.push_back("earned"); };
    h.closed = [&](bool completed) { events.push_back(completed ? "closed completed" : "closed early"); };
    ASSERT_TRUE(sandbox->Show(AdNetwork::UnityAds, AdFormat::Rewarded, "rewardedVideo (game 1234567)", h, "x"));
    // The refusal is the return value alone, and the ad already on screen carries on undisturbed.
    EXPECT_FALSE(sandbox->Show(AdNetwork::AdMob, AdFormat::Interstitial, "other", {}, "x")) << "one at a time";
    // Audio is paused within the Show call itself, a frame before opened is reported.
    EXPECT_TRUE(platform::AudioListener::pause());
    Frames(1);
    EXPECT_EQ(events, std::vector<std::string>{"opened"});
    EXPECT_TRUE(platform::GameObject::Find("AdSandbox/FullScreenAd"));
    EXPECT_EQ(Text("AdSandbox/FullScreenAd/Network"), "Unity Ads");
    EXPECT_EQ(Text("AdSandbox/FullScreenAd/Format"), "Rewarded video");
    EXPECT_EQ(Text("AdSandbox/FullScreenAd/Unit"), "Unit: rewardedVideo (game 1234567)");
    EXPECT_EQ(Text("AdSandbox/FullScreenAd/Countdown"), "Reward in 2 s");
    RunSeconds(1.2);
    // After about 1.2 s of a 2 s ad some 0.8 s remain, which is shown as 1 s.
    EXPECT_EQ(Text("AdSandbox/FullScreenAd/Countdown"), "Reward in 1 s");

    // Closing before the countdown ends forfeits the reward. Overlay, showing state and audio
    // pause end within the click, but the closed report waits for the next frame and no earned
    // comes before it.
    ASSERT_TRUE(platform::GameObject::Find("AdSandbox/FullScreenAd/CloseButton")->GetComponent<platform::Button>()->Click());
    EXPECT_FALSE(sandbox->IsShowing());
    EXPECT_FALSE(platform::GameObject::Find("AdSandbox/FullScreenAd")) << "the overlay is gone at once";
    EXPECT_FALSE(platform::AudioListener::pause());
    Frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"opened", "closed early"}));
}

TEST_F(SandboxTest, EachOutcomeEndsTheShowAsItSays) {
    struct Case {
        ShowOutcome outcome;
        double endsAfter;
        std::vector<std::string> events;
    };
    // The default show time is 2 s and closeAfter is set to 0.5 s. Completed ignores closeAfter
    // and runs to the end, while Skipped and ClosedEarly both stop at 0.5 s and report the same
    // events.
    const Case cases[] = {
        {ShowOutcome::Completed, 2, {"opened", "earned", "closed completed"}},
        {ShowOutcome::Skipped, 0.5, {"opened", "closed early"}},
        {ShowOutcome::ClosedEarly, 0.5, {"opened", "closed early"}},
        {ShowOutcome::FailedToShow, 0, {"failed: refused"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        SandboxConfig config;
        config.Rule(AdNetwork::IronSource, AdFormat::Rewarded).outcome = c.outcome;
        config.Rule(AdNetwork::IronSource, AdFormat::Rewarded).closeAfter = 0.5;
        config.Rule(AdNetwork::IronSource, AdFormat::Rewarded).showError = "refused";
        AdSandbox::Configure(config);
        std::vector<std::string> events;
        AdSandbox::ShowHandlers h;
        h.opened = [&] { events.push_back("opened"); };
        h.failed = [&](const std::string& e) { events.push_back("failed: " + e); };
        h.earned = [&] { events.push_back("earned"); };
        h.closed = [&](bool completed) { events.push_back(completed ? "closed completed" : "closed early"); };
        AdSandbox* sandbox = AdSandbox::Current();
        // Show returns true even when the outcome is a failure to show: the request was accepted,
        // and the failure arrives later through the failed handler without opened or closed.
        ASSERT_TRUE(sandbox->Show(AdNetwork::IronSource, AdFormat::Rewarded, "key", h, "x"));
        EXPECT_EQ(sandbox->IsShowing(), c.outcome != ShowOutcome::FailedToShow);
        // The state is sampled 0.1 s before the end and 0.2 s after it, so at 1.9 s and 2.2 s for
        // Completed. The condition keeps the time from going negative when endsAfter is 0.
        RunSeconds(c.endsAfter - 0.1 > 0 ? c.endsAfter - 0.1 : 0);
        EXPECT_EQ(sandbox->IsShowing(), c.outcome != ShowOutcome::FailedToShow);
        RunSeconds(0.3);
        EXPECT_FALSE(sandbox->IsShowing());
        EXPECT_EQ(events, c.events);
        EXPECT_FALSE(platform::AudioListener::pause());
    }
}

TEST_F(SandboxTest, ABannerIsDrawnWhileLoadedAndVisible) {
    AdSandbox* sandbox = AdSandbox::Current();
    platform::adclients::BannerInfo info;
    info.network = AdNetwork::IronSource;
    // The anchor is a fraction of the canvas measured from the bottom left, so this is bottom
    // centre: the banner's middle is expected at x = 640 and its lower edge at y = 0.
    info.anchor = {0.5f, 0};
    const int id = sandbox->AddBanner(info);
    Frames(1);
    EXPECT_FALSE(platform::GameObject::Find("AdSandbox/Banners/IronSourceBanner")) << "not loaded yet";
    // The drawing follows these two flags, but only when the next frame runs, hence the Frames
    // call before each lookup.
    sandbox->Banner(id)->loaded = sandbox->Banner(id)->visible = true;
    Frames(1);
    auto* view = platform::GameObject::Find("AdSandbox/Banners/IronSourceBanner");
    ASSERT_TRUE(view);
    const platform::Rect r = view->GetComponent<platform::RectTransform>()->GetCanvasRect();
    // The banner is 320 by 50 dp, scaled to canvas units by the sandbox's own factor.
    EXPECT_FLOAT_EQ(r.width, 320 * AdSandbox::kUnitsPerDp);
    EXPECT_FLOAT_EQ(r.height, 50 * AdSandbox::kUnitsPerDp);
    EXPECT_FLOAT_EQ(r.x + r.width / 2, 640);
    EXPECT_FLOAT_EQ(r.y, 0);
    // A negative top lies above the upper edge. Canvas y grows upwards, so the lower edge must end
    // up beyond the canvas height of 720. The same view object is moved, which lets the earlier
    // pointer be used again.
    sandbox->Banner(id)->topDp = -500;  // moved off the screen
    Frames(1);
    EXPECT_GT(view->GetComponent<platform::RectTransform>()->GetCanvasRect().y, 720);
    sandbox->RemoveBanner(id);
    Frames(1);
    // Looked up afresh by path, since the earlier pointer must not be used once the view has been
    // removed.
    EXPECT_FALSE(platform::GameObject::Find("AdSandbox/Banners/IronSourceBanner"));
}

}  // namespace
