// Interstitials and rewarded videos by placeholder: the waterfall through a
// placeholder's networks, the one-second re-load after a show, what each
// network's events pay, and one reward per show.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/adclients/ad_sandbox.h"
#include "platform/android/java_bridge.h"
#include "platform/core/engine.h"
#include "tests/ads/ads_fixture.h"

namespace {

using ads::PlaceholderName;
using citybus::test::Document;
using platform::adclients::AdFormat;
using platform::adclients::AdNetwork;
using platform::adclients::AdSandbox;
using platform::adclients::SandboxConfig;
using platform::adclients::SandboxRule;
using platform::adclients::ShowOutcome;
namespace ironsource = platform::adclients::ironsource;

// Drives the manager's interstitial and rewarded requests against the ad sandbox and checks which
// network serves, what is logged and what is paid. A test sets its sandbox rules first, because
// StartWith serves the document, starts the manager and lets the first loads finish under whatever
// rules hold then. It then makes a request, compares the manager's log lines since a mark, and
// runs frames so that the show, the re-load and the reward can follow. With the default rules a
// re-load is ready about 1.5 s into a show (1 s of waiting, 0.5 s to fill) and the show ends at 2
// s.
constexpr const char* kNoVideo = "Rewarded video not available, Try again later.";

// Adds shorthand for sandbox rules, rewarded requests and the state of the screen to the ads
// fixture. The started manager itself comes from AdsTest.
class Waterfall : public citybus::test::AdsTest {
protected:
    /// Sandbox rules for this test, from the default.
    void Rules(const std::function<void(SandboxConfig&)>& edit) {
        // Starts from the default on each call, so a second call drops the edits of the first; a
        // test puts all its edits into one lambda. Call it before StartWith, or the first loads
        // run under the old rules.
        SandboxConfig config = SandboxConfig::Default();
        edit(config);
        AdSandbox::Configure(config);
    }
    static void NeverFills(SandboxConfig& c, AdNetwork network, AdFormat format) {
        // Affects one format of one network; the same network can still fill its other formats.
        c.Rule(network, format).fill = SandboxRule::Fill::Never;
    }

    /// Asks for a rewarded video whose callback counts rewards.
    void AskReward(PlaceholderName placeholder, int& rewards) {
        // The counter is captured by reference and the manager keeps the callback after the show,
        // so the caller's variable must outlive any reward that can still arrive.
        manager->ShowRewardedVideo(placeholder, [&rewards](const std::string& state, const std::string& tag) {
            // Both the state and the tag must match, so a callback made for some other result
            // leaves the counter alone.
            if (state == "incentivized_result_complete" && tag == "QX_rewardedReceiveReward") ++rewards;
        });
    }
    bool Showing() {
        // There may be no sandbox object, for instance after ResetAds has destroyed it; that
        // counts as nothing showing.
        AdSandbox* s = AdSandbox::Find();
        return s && s->IsShowing();
    }
    // The list of alerts belongs to the bridge, not to a test or a manager, and ResetAds does not
    // empty it. Tests therefore compare with a count taken just before the request.
    static size_t Alerts() { return platform::android::JavaBridge::alerts().size(); }
};

// A rewarded request moves on from a network that has no video ready, but ends at one it has no
// rewarded branch for. Here Unity misses, QXAds ends the walk, and the loaded AdMob behind it is
// left alone. Interstitial lists differ: they step over an unknown name.
TEST_F(Waterfall, ARewardedListStopsAtANetworkWithoutRewardedVideos) {
    Rules([](SandboxConfig& c) { NeverFills(c, AdNetwork::UnityAds, AdFormat::Rewarded); });
    StartWith(Document("{}", R"({"LvlSelectionRewarded": {"Network": ["Unity", "QXAds", "Admob"]}})"));
    const size_t alerts = Alerts();
    const size_t mark = Mark();
    int rewards = 0;
    AskReward(PlaceholderName::LvlSelectionRewarded, rewards);
    // Compares the whole list in order, so an extra line, such as one for AdMob, fails the test as
    // surely as a missing one.
    EXPECT_EQ(ManagerLinesSince(mark),
              (std::vector<std::string>{
                  "ShowRewardedVideo(): PlaceholderName LvlSelectionRewarded Found",
                  "ShowRewardedVideo(): Adnetwork UNITY Found",
                  "Unity Rewarded Ad not available",
                  "ShowRewardedVideo(): Adnetwork QXADS Not Found Write in Json Server File or in Code",
              }));
    EXPECT_FALSE(Showing()) << "AdMob is not tried";
    EXPECT_EQ(Alerts(), alerts) << "and no alert is shown";
}

// A walk that reaches the end of its list shows the alert, whether the list was empty from the
// start or each network in it missed.
TEST_F(Waterfall, ARewardedListUsedUpOrEmptyAlertsThePlayer) {
    struct Case {
        const char* what;
        // The JSON array as text, spliced into the document below; "[]" gives
        // {"RewardedLocation1": {"Network": []}}.
        const char* list;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"empty", "[]", {"ShowRewardedVideo(): PlaceholderName RewardedLocation1 Found"}},
        {"nothing loaded",
         R"(["IronSource", "Facebook"])",
         {"ShowRewardedVideo(): PlaceholderName RewardedLocation1 Found", "ShowRewardedVideo(): Adnetwork IRONSOURCE Found",
          "Iron Spurce Rewarded Not available. Requesting again....", "ShowRewardedVideo(): Adnetwork FACEBOOK Found"}},
    };
    // Set once for both cases, so the second case relies on the rules outliving the sandbox object
    // that ResetAds destroys.
    Rules([](SandboxConfig& c) {
        NeverFills(c, AdNetwork::IronSource, AdFormat::Rewarded);
        NeverFills(c, AdNetwork::AudienceNetwork, AdFormat::Rewarded);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Also clears the log, so a case sees its own lines only. In the first round there is no
        // manager yet and ResetAds skips that step.
        ResetAds();
        StartWith(Document("{}", std::string(R"({"RewardedLocation1": {"Network": )") + c.list + "}}"));
        const size_t alerts = Alerts();
        const size_t mark = Mark();
        int rewards = 0;
        AskReward(PlaceholderName::RewardedLocation1, rewards);
        EXPECT_EQ(ManagerLinesSince(mark), c.lines);
        // Fatal on a mismatch, because the next line reads the last element and the list could be
        // empty.
        ASSERT_EQ(Alerts(), alerts + 1);
        EXPECT_EQ(platform::android::JavaBridge::alerts().back(), kNoVideo);
        EXPECT_TRUE(log->Contains(std::string("Alert dialog: ") + kNoVideo));
    }
    // The Audience Network line goes straight to the log, without the prefix.
    EXPECT_TRUE(log->Contains("FB Rewarded Ad not available. Requesting ad again ...."));
    // The log still holds the "nothing loaded" case here, since it is cleared at the start of a
    // case and not at its end.
    EXPECT_EQ(log->Count("QXLogsManager: QXAdsManager: FB Rewarded Ad not available"), 0);
}

// Two kinds of miss are stepped over within one call: Applovin, which the manager has no branch
// for, and Facebook, which has nothing loaded. AdMob then serves, so Unity, last in the list, gets
// no line.
TEST_F(Waterfall, AnInterstitialListSkipsWhatCannotServeAndTriesTheNextAtOnce) {
    Rules([](SandboxConfig& c) { NeverFills(c, AdNetwork::AudienceNetwork, AdFormat::Interstitial); });
    StartWith(Document(R"({"GamePlayFail": {"Network": ["Applovin", "Facebook", "Admob", "Unity"]}})", "{}"));
    // Taken before the request, because the miss replaces the member inside ShowInterstitial
    // itself; no frame runs between the call and the comparison below.
    const auto before = manager->_fbInterstitialAd;
    const size_t mark = Mark();
    manager->ShowInterstitial(PlaceholderName::GamePlayFail);
    EXPECT_EQ(ManagerLinesSince(mark),
              (std::vector<std::string>{
                  "ShowInterstitial(): PlaceholderName GamePlayFail Found",
                  "ShowInterstitial(): Adnetwork APPLOVIN Not Found Write in Json Server File or in Code",
                  "ShowInterstitial(): Adnetwork FACEBOOK Found",
                  "FB Interstitial Ad not available. Requesting ad again ....",
                  "ShowInterstitial(): Adnetwork ADMOB Found",
              }));
    EXPECT_NE(manager->_fbInterstitialAd, before) << "a new Audience Network interstitial is loading";
    // Must hold before the next line, which follows the sandbox and its current show without a
    // null check.
    ASSERT_TRUE(Showing());
    EXPECT_EQ(AdSandbox::Find()->CurrentShow()->network, AdNetwork::AdMob);
}

// An Audience Network ad is replaced by its re-load one second into its
// show; its close must dispose of the ad that closed, not of that re-load,
// which the next opening shows.
TEST_F(Waterfall, TheCloseOfAnAudienceNetworkAdDisposesOfThatAdNotOfItsReload) {
    // AdMob stands behind Facebook so that a lost re-load would be seen: the next opening would
    // fall through to AdMob and the network check would fail.
    StartWith(Document(R"({"GamePlayComplete": {"Network": ["Facebook", "Admob"]}})",
                       R"({"RewardedLocation1": {"Network": ["Facebook"]}})"));
    // The first opening shows the ad loaded at the start; the second and third show re-loads, each
    // of which has lived through the close of the ad before it.
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE("interstitial opening " + std::to_string(opening));
        manager->ShowInterstitial(PlaceholderName::GamePlayComplete);
        ASSERT_TRUE(Showing());
        EXPECT_EQ(AdSandbox::Find()->CurrentShow()->network, AdNetwork::AudienceNetwork);
        // Passes the re-load at 1 s, its fill at 1.5 s and the close at 2 s. The new ad is thus
        // already in place when the close event arrives.
        RunSeconds(3);
        ASSERT_FALSE(Showing());
        EXPECT_TRUE(manager->_isFBInterLoaded) << "the re-load came in before the close";
    }
    EXPECT_FALSE(log->Contains("FB Interstitial Ad not available"));

    const size_t alerts = Alerts();
    // Counts over both videos, so the expected total equals the number of the video just ended.
    int rewards = 0;
    for (int video = 1; video <= 2; ++video) {
        SCOPED_TRACE("rewarded video " + std::to_string(video));
        AskReward(PlaceholderName::RewardedLocation1, rewards);
        ASSERT_TRUE(Showing());
        EXPECT_EQ(AdSandbox::Find()->CurrentShow()->network, AdNetwork::AudienceNetwork);
        RunSeconds(3);
        EXPECT_EQ(rewards, video);
    }
    // The rewarded list has no second network, so a lost re-load would have raised the alert
    // instead.
    EXPECT_EQ(Alerts(), alerts);
    EXPECT_FALSE(log->Contains("FB Rewarded Ad not available"));

}

// Unlike an empty list, a placeholder that is not in the table ends the request without an alert.
// The two tables are separate: MainMenuPlay is listed for interstitials, which does not help a
// rewarded request.
TEST_F(Waterfall, APlaceholderMissingFromTheTableShowsNothing) {
    StartWith(Document(R"({"MainMenuPlay": {"Network": ["Admob"]}})", "{}"));
    const size_t alerts = Alerts();
    const size_t mark = Mark();
    int rewards = 0;
    manager->ShowInterstitial(PlaceholderName::HomeBtn);
    AskReward(PlaceholderName::MainMenuPlay, rewards);  // in the other table
    EXPECT_EQ(ManagerLinesSince(mark),
              (std::vector<std::string>{
                  "ShowInterstitial(): PlaceholderName HomeBtn Not Found Write in Json Server File or in Code",
                  "ShowRewardedVideo(): PlaceholderName MainMenuPlay Not Found Write in Json Server File or in Code"}));
    EXPECT_FALSE(Showing());
    EXPECT_EQ(Alerts(), alerts);
}

TEST_F(Waterfall, EveryShownNetworkButCrossPromotionIsReloadedOnce) {
    struct Case {
        const char* network;
        // Routines expected to start with the show; 0 for the cross promotion, which is not loaded
        // again this way.
        int reloads;
    };
    for (const Case c : {Case{"Admob", 1}, Case{"Unity", 1}, Case{"Facebook", 1}, Case{"IronSource", 1}, Case{"QXAds", 0}}) {
        SCOPED_TRACE(c.network);
        ResetAds();
        // ResetAds leaves the cross-promotion objects standing, so they are built in the first
        // round and reused after that.
        if (!crossPromo) AddLoadedCrossPromo();
        StartWith(Document(std::string(R"({"LvlSelectNext": {"Network": [")") + c.network + R"("]}})", "{}"));
        // Counted after the start, so that routines already running do not enter the difference.
        const int routines = engine.liveRoutineCount();
        manager->ShowInterstitial(PlaceholderName::LvlSelectNext);
        // Read straight after the call with no frame between, which shows that the re-load is
        // scheduled by the request and not by a later event.
        EXPECT_EQ(engine.liveRoutineCount() - routines, c.reloads);
        if (std::string(c.network) == "QXAds") {
            EXPECT_TRUE(crossPromo->_interstitialPanel->activeSelf());
            // This ad uses its own panel instead of a sandbox show, so no timer of the sandbox
            // closes it and the test has to.
            crossPromo->hideInterstitial();
        } else {
            EXPECT_TRUE(Showing());
        }
        // Just past the one second that a re-load routine waits.
        RunSeconds(1.1);
        EXPECT_EQ(engine.liveRoutineCount(), routines) << "each re-load routine ends after its one action";
        // Brings the round to 3.1 s, past the 2 s end of a sandbox show, before the next round
        // resets everything.
        RunSeconds(2);
    }
}

// The show runs on real time but the wait before the re-load runs on game time, so a pause stops
// the second and not the first.
TEST_F(Waterfall, TheReloadAfterThePauseInterstitialWaitsForTheGameToResume) {
    StartWith(Document(R"({"PauseBtn": {"Network": ["Admob"]}})", "{}"));
    ASSERT_TRUE(manager->AM_Interstitial->IsLoaded());
    manager->ShowInterstitial(PlaceholderName::PauseBtn);
    platform::Time::SetTimeScale(0);  // the game pauses after asking
    // Long enough for the 2 s show to end, and for a re-load to be ready at 1.5 s if the wait
    // ignored the time scale.
    RunSeconds(4);
    EXPECT_FALSE(Showing()) << "the ad runs on in real time";
    EXPECT_FALSE(manager->AM_Interstitial->IsLoaded()) << "no re-load while the game is paused";
    platform::Time::SetTimeScale(1);
    // Still short of the one second of waiting, so the load has not even been asked for.
    RunSeconds(0.9);
    EXPECT_FALSE(manager->AM_Interstitial->IsLoaded());
    // Makes 1.6 s since the game resumed, just over the 1 s wait plus the 0.5 s fill.
    RunSeconds(0.7);  // one second of game time, then the load
    EXPECT_TRUE(manager->AM_Interstitial->IsLoaded());
}

// Every network and every way its video ends, asked for once or asked for
// again while the video plays (a second press, a key under the ad): the
// second request is refused, pays nothing, and the video on screen pays
// what it earned.
TEST_F(Waterfall, WhatEachNetworkPaysForHowItsVideoEnds) {
    struct Network {
        const char* name;
        const char* member;  // in the manager's lines
        AdNetwork sandbox;
    };
    const Network networks[] = {{"Admob", "ADMOB", AdNetwork::AdMob},
                                {"Unity", "UNITY", AdNetwork::UnityAds},
                                {"Facebook", "FACEBOOK", AdNetwork::AudienceNetwork},
                                {"IronSource", "IRONSOURCE", AdNetwork::IronSource}};
    const ShowOutcome outcomes[] = {ShowOutcome::Completed, ShowOutcome::Skipped, ShowOutcome::ClosedEarly,
                                    ShowOutcome::FailedToShow};
    const char* const outcomeNames[] = {"completed", "skipped", "failed to show", "closed early"};
    for (const Network& n : networks)
        for (const ShowOutcome outcome : outcomes)
            for (const bool again : {false, true}) {
                SCOPED_TRACE(std::string(n.name) + ", " + outcomeNames[static_cast<int>(outcome)] +
                             (again ? ", asked again during the show" : ", asked once"));
                // Watched to the end pays; closing an Audience Network video
                // counts as watching it; a show that fails pays nothing.
                const bool closes = outcome == ShowOutcome::Skipped || outcome == ShowOutcome::ClosedEarly;
                // The conditional applies to the whole "or". A skipped AdMob video gives 0, a
                // skipped Audience Network video gives 1, and a completed one gives 1 on each
                // network.
                const int paid = outcome == ShowOutcome::Completed ||
                                         (closes && n.sandbox == AdNetwork::AudienceNetwork) ? 1 : 0;
                const bool shows = outcome != ShowOutcome::FailedToShow;
                // A second network behind it, which a second request would
                // reach while the first plays; its videos end the same way.
                const bool admob = n.sandbox == AdNetwork::AdMob;
                // Must differ from the network under test, or a second request reaching it could
                // not be told from the first show.
                const AdNetwork next = admob ? AdNetwork::UnityAds : AdNetwork::AdMob;
                ResetAds();
                // Rules come after the reset and before the start, so the loads of this round
                // already see them. Starting from the default also removes the outcomes of the
                // round before.
                Rules([&](SandboxConfig& config) {
                    for (const AdNetwork network : {n.sandbox, next}) {
                        config.Rule(network, AdFormat::Rewarded).outcome = outcome;
                        // Set against the runs below: at 1.0 s the video still plays and nothing
                        // may be paid, at 3.0 s it has ended.
                        config.Rule(network, AdFormat::Rewarded).closeAfter = 1.5;
                    }
                });
                // For Unity this gives ["Unity", "Admob"], for AdMob ["Admob", "Unity"].
                const std::string list = std::string(R"([")") + n.name + (admob ? R"(", "Unity"])" : R"(", "Admob"])");
                StartWith(Document("{}", R"({"ItemSelectionRewarded": {"Network": )" + list + "}}"));
                // Separate counters tell which request was paid; with one counter, a reward going
                // to the refused callback would look correct.
                int rewards = 0, secondRewards = 0;
                AskReward(PlaceholderName::ItemSelectionRewarded, rewards);
                if (shows) {
                    ASSERT_TRUE(Showing());
                    EXPECT_EQ(AdSandbox::Find()->CurrentShow()->network, n.sandbox);
                    EXPECT_TRUE(platform::AudioListener::pause()) << "the game is silent under the ad";
                }
                RunSeconds(0.5);
                if (again) {
                    const size_t mark = Mark();
                    AskReward(PlaceholderName::ItemSelectionRewarded, secondRewards);
                    // After a failed show nothing is on screen to refuse for, so no refusal line
                    // is expected; the second request must still pay nothing.
                    if (shows) {
                        EXPECT_EQ(ManagerLinesSince(mark),
                                  std::vector<std::string>{
                                      std::string("ShowRewardedVideo(): PlaceholderName ItemSelectionRewarded refused: "
                                                  "a rewarded video of ") + n.member + " is still on screen"});
                        ASSERT_TRUE(Showing());
                        EXPECT_EQ(AdSandbox::Find()->CurrentShow()->network, n.sandbox) << "the show on screen stays";
                    }
                }
                RunSeconds(0.5);
                EXPECT_EQ(rewards, 0) << "nothing is paid before the video ends";
                RunSeconds(2);
                EXPECT_FALSE(Showing());
                // The silence has to end with the ad however the video ended, or the game would
                // stay mute.
                EXPECT_FALSE(platform::AudioListener::pause());
                EXPECT_EQ(rewards, paid);
                EXPECT_EQ(secondRewards, 0) << "a refused request's callback is never paid";
                EXPECT_FALSE(log->Contains("Reward ignored"));
                if (n.sandbox == AdNetwork::UnityAds && shows) {
                    EXPECT_TRUE(log->Contains(std::string("Unity Ads: OnUnityAdsDidFinish() rewardedVideo") +
                                              (paid ? "Finished" : "Skipped")));
                }
                if (again && shows) {
                    // The refusal ends with the show: the next request plays.
                    RunSeconds(1);
                    AskReward(PlaceholderName::ItemSelectionRewarded, secondRewards);
                    EXPECT_TRUE(Showing());
                }
            }
}

// The first request stores its callback even though it ends in the alert. The second must replace
// it, so that the Unity video pays the request that started it.
TEST_F(Waterfall, TheLatestCallbackIsTheOneThatIsPaid) {
    Rules([](SandboxConfig& c) { NeverFills(c, AdNetwork::AdMob, AdFormat::Rewarded); });
    StartWith(Document("{}", R"({"LvlSelectionRewarded": {"Network": ["Admob"]}, "ItemSelectionRewarded": {"Network": ["Unity"]}})"));
    int first = 0, second = 0;
    AskReward(PlaceholderName::LvlSelectionRewarded, first);  // nothing to show: the alert
    AskReward(PlaceholderName::ItemSelectionRewarded, second);
    RunSeconds(3);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(Waterfall, OneRewardedShowPaysOnce) {
    StartWith(Document("{}", R"({"RewardedLocation1": {"Network": ["IronSource"]}})"));
    int rewards = 0;
    // Raises the network's reward event directly, which lets the test choose its moment instead of
    // waiting for the end of a show.
    auto strayReward = [] { ironsource::IronSourceEvents::onRewardedVideoAdRewardedEvent.Raise({}); };

    // A reward event while no video shows pays nothing.
    strayReward();
    EXPECT_TRUE(log->Contains("Reward ignored: no rewarded video of IRONSOURCE is on screen"));

    AskReward(PlaceholderName::RewardedLocation1, rewards);
    ASSERT_TRUE(Showing());
    strayReward();  // the network reports the reward early...
    EXPECT_EQ(rewards, 1);
    RunSeconds(3);  // ...and again when the video ends
    EXPECT_EQ(rewards, 1);
    EXPECT_TRUE(log->Contains("Reward ignored: this rewarded video has already paid its reward"));

    // The callback stays stored, but a later stray event pays nothing.
    ASSERT_TRUE(manager->tmpOnRewardedComplete);
    strayReward();
    EXPECT_EQ(rewards, 1);

    // A reward from another network than the one showing pays nothing.
    AskReward(PlaceholderName::RewardedLocation1, rewards);
    ASSERT_TRUE(Showing());
    manager->HandleUserEarnedReward({"coins", 10});
    EXPECT_EQ(rewards, 1);
    RunSeconds(3);
    EXPECT_EQ(rewards, 2);
}

// The sandbox reports events one frame after their cause, so code that calls a show must not
// expect its handlers to have run on return.
TEST_F(Waterfall, EventsComeInALaterFrameThanTheCallThatCausedThem) {
    StartWith(Document(R"({"MainMenuPlay": {"Network": ["Admob"]}})", R"({"RewardedLocation1": {"Network": ["Admob"]}})"));
    int rewards = 0;
    AskReward(PlaceholderName::RewardedLocation1, rewards);
    EXPECT_FALSE(log->Contains("HandleRewardedAdOpening event received")) << "not inside the show call";
    Frames(1);
    EXPECT_TRUE(log->Contains("HandleRewardedAdOpening event received"));
    // Closing it early with the close control, as a player would.
    auto* close = platform::GameObject::Find("AdSandbox/FullScreenAd/CloseButton");
    // Fatal if the control is missing, since the next line calls through the pointer.
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(close->GetComponent<platform::Button>()->Click());
    // The screen is free at once, while the closed event is still to come in the next frame.
    EXPECT_FALSE(Showing());
    EXPECT_EQ(log->Count("HandleRewardedAdClosed event received"), 0);
    Frames(1);
    // The video was closed in its second frame, long before its 2 s were up, and AdMob does not
    // pay for an early close.
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(log->Count("HandleRewardedAdClosed event received"), 1);
}

}  // namespace
