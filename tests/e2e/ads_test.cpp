// Ads through the built binary, headless, on the built-in mediation
// document: with an ad sandbox that fills nothing and with one that fills
// everything, what the log says for one interstitial and one rewarded
// request, the level list's unlock by video and the garage's video for cash,
// all driven through the menus by script.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/prefs/player_prefs.h"
#include "tests/e2e/run_binary.h"
#include "tests/support/temp_dir.h"

namespace {

using citybus::test::RunGame;
using citybus::test::RunResult;
using citybus::test::TempDir;

// Each test hands the game a sandbox file and a menu script, then judges the run from three sides:
// the ad messages that Requests picks out of stderr, the tree on stdout that HasLine searches, and
// the stored values that Pref reads. Run numbers its runs and gives each a data directory of its
// own. Pref therefore needs the number of a run that has already ended.
constexpr const char* kPrefix = "QXLogsManager: QXAdsManager: ";
// Past the splash, with the first ads loaded.
constexpr const char* kBoot = "wait 2\n";
// The Play button brings an interstitial and the unlock a rewarded video. With ads that show for 2
// seconds, the waits of 2.5 and 3 seconds let each one end before the script goes on.
constexpr const char* kUnlockByVideo =
    "click MainMenu/MainPanel/PlayButton\n"
    "wait 2.5\n"
    "click MainMenu/LevelSelection/leftPanel/MoreButton\n"
    "click MainMenu/LevelSelection/RightPanel/UnlockButton\n"
    "wait 3\n";
// The data directory is new and holds no cash, so saying yes to the purchase leads to the panel
// that offers a video instead.
constexpr const char* kVideoForCash =
    "click MainMenu/MainPanel/GarageButton\n"
    "click MainMenu/VehicalSelection/NextButton\n"
    "click MainMenu/VehicalSelection/Vehicles/Vehicle1/BuyButton\n"
    "click MainMenu/VehicalSelection/UnlockPanel/Box/YesButton\n"
    "click MainMenu/VehicalSelection/WatchVideoPanel/Box/WatchVideoButton\n"
    "wait 3\n";

class AdsEndToEnd : public ::testing::Test {
protected:
    std::string Data() const { return dir.File("data").string(); }

    RunResult Run(const std::string& sandbox, const std::string& script) {
        // The counter goes up first, so the first run uses sandbox1.json, script1.txt and data1,
        // and afterwards runs is the number of the latest run.
        const std::string n = std::to_string(++runs);
        const std::string sandboxPath = dir.File("sandbox" + n + ".json").string();
        const std::string scriptPath = dir.File("script" + n + ".txt").string();
        citybus::test::WriteFile(sandboxPath, sandbox);
        // The tree is printed after the script's last step, so HasLine sees the final state of the
        // menus; quit then ends the game so that RunGame can return.
        citybus::test::WriteFile(scriptPath, script + "tree\nquit\n");
        return RunGame({"--headless", "--data-dir", Data() + n, "--ad-sandbox", sandboxPath, "--script", scriptPath});
    }
    // The store is opened in the test's own process, and closed again so that the next call can
    // open another run's directory. A key that was never written reads as 0, just like a stored 0.
    int Pref(int run, const std::string& key) {
        platform::PlayerPrefs::Open(Data() + std::to_string(run));
        const int v = platform::PlayerPrefs::GetInt(key, 0);
        platform::PlayerPrefs::Close();
        return v;
    }

    /// What a QA reader follows from the first request on: the manager's
    /// requests, shows and rewards, the alert and the unlock; loads and
    /// readiness reports are left out.
    static std::vector<std::string> Requests(const std::string& err) {
        std::vector<std::string> out;
        std::istringstream in(err);
        std::string line;
        // Stays true from the first message that begins with "Show"; whatever comes earlier,
        // alerts included, is dropped.
        bool started = false;
        while (std::getline(in, line)) {
            // Two characters stand before each message, and substr(2) would throw on a shorter
            // line.
            if (line.size() < 2) continue;
            std::string message = line.substr(2);
            // rfind with position 0 looks only at the start of the string, which makes it a
            // "begins with" test.
            if (message.rfind(kPrefix, 0) == 0) {
                // With the prefix cut off, a manager line begins with its own text, such as
                // "ShowInterstitial(): ...", and can start the list below.
                message = message.substr(std::string(kPrefix).size());
            } else if (message.rfind("Alert dialog: ", 0) != 0 && message != "Level Unlocked") {
                continue;
            }
            started = started || message.rfind("Show", 0) == 0;
            if (!started) continue;
            bool load = false;
            // The words match anywhere in a message and by case, hence both "Loaded" and "loaded".
            // "Unity Ad not available" stays in, because "Availability" is not part of it.
            for (const char* l : {"Loaded", "loaded", "failed to load", "FailedToLoad", "OnUnityAdsReady",
                                  "OnUnityAdsDidError", "Availability", "BannerAd"})
                load = load || message.find(l) != std::string::npos;
            if (!load) out.push_back(message);
        }
        return out;
    }
    static bool HasLine(const std::string& out, const std::string& path) {
        // The " [" after the path stops a match on a longer one: asking for ".../Level02" does not
        // find ".../Level02/Lock [". The second half covers the first line of the output, which
        // has no line break before it.
        return out.find("\n" + path + " [") != std::string::npos || out.rfind(path + " [", 0) == 0;
    }

    TempDir dir;
    int runs = 0;
};

constexpr const char* kFillsNothing = R"({"default": {"fill": "never"}})";
// Loading takes 0.5 seconds, well within the 2 seconds of kBoot, so ads are ready before the first
// click.
constexpr const char* kFillsEverything = R"({"default": {"fill": "always", "loadSeconds": 0.5, "showSeconds": 2}})";

TEST_F(AdsEndToEnd, WithNothingToShowTheRequestsTryEveryNetworkAndTheVideoAlerts) {
    const RunResult r = Run(kFillsNothing, std::string(kBoot) + kUnlockByVideo);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Each request goes down its own list of networks until one can show, and here none can. The
    // alert comes once, after the last rewarded network, and the interstitial that found nothing
    // gives none. The lists must be equal, so an extra line or another order fails.
    EXPECT_EQ(Requests(r.err), (std::vector<std::string>{
                                   "ShowInterstitial(): PlaceholderName MainMenuPlay Found",
                                   "ShowInterstitial(): Adnetwork ADMOB Found",
                                   "ShowInterstitial(): Adnetwork UNITY Found",
                                   "Unity Ad not available",
                                   "ShowInterstitial(): Adnetwork QXADS Found",
                                   "QXAd Ad not available",
                                   "ShowRewardedVideo(): PlaceholderName LvlSelectionRewarded Found",
                                   "ShowRewardedVideo(): Adnetwork ADMOB Found",
                                   "ShowRewardedVideo(): Adnetwork UNITY Found",
                                   "Unity Rewarded Ad not available",
                                   "ShowRewardedVideo(): Adnetwork IRONSOURCE Found",
                                   "Iron Spurce Rewarded Not available. Requesting again....",
                                   "Alert dialog: Rewarded video not available, Try again later.",
                               }));
    EXPECT_TRUE(HasLine(r.out, "QXNativePopup/Dim/Box/OKButton"));
    EXPECT_FALSE(HasLine(r.out, "AdSandbox/Banners/AdMobBanner")) << "no banner filled";
    // Fails only when Level02 has a label but no lock, which is how an unlocked level looks in the
    // tree.
    EXPECT_FALSE(HasLine(r.out, "MainMenu/LevelSelection/leftPanel/LevelsGrid/Level02/Label") &&
                 !HasLine(r.out, "MainMenu/LevelSelection/leftPanel/LevelsGrid/Level02/Lock"));
    EXPECT_EQ(Pref(runs, "CUNLOCKEDLEVELS"), 0);
}

TEST_F(AdsEndToEnd, WithEverythingFilledTheVideoUnlocksTheNextLevel) {
    const RunResult r = Run(kFillsEverything, std::string(kBoot) + kUnlockByVideo);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // ADMOB has an ad for both requests, so the search stops there and no UNITY line follows. The
    // reward, and with it the unlock, comes before the video is closed.
    EXPECT_EQ(Requests(r.err), (std::vector<std::string>{
                                   "ShowInterstitial(): PlaceholderName MainMenuPlay Found",
                                   "ShowInterstitial(): Adnetwork ADMOB Found",
                                   "ShowRewardedVideo(): PlaceholderName LvlSelectionRewarded Found",
                                   "ShowRewardedVideo(): Adnetwork ADMOB Found",
                                   "HandleRewardedAdOpening event received",
                                   "HandleRewardedAdRewarded event received for 10 coins",
                                   "Level Unlocked",  // the level list writes it twice per unlock
                                   "Level Unlocked",
                                   "HandleRewardedAdClosed event received",
                               }));
    EXPECT_TRUE(HasLine(r.out, "AdSandbox/Banners/AdMobBanner"));
    EXPECT_FALSE(HasLine(r.out, "AdSandbox/FullScreenAd")) << "the video has ended";
    EXPECT_FALSE(HasLine(r.out, "MainMenu/LevelSelection/leftPanel/LevelsGrid/Level02/Lock"));
    EXPECT_EQ(Pref(runs, "CUNLOCKEDLEVELS"), 1);
}

TEST_F(AdsEndToEnd, TheGaragesVideoPaysOnlyWhenAVideoPlayed) {
    const RunResult none = Run(kFillsNothing, std::string(kBoot) + kVideoForCash);
    ASSERT_EQ(none.exitCode, 0) << none.err;
    // Has to be read before the next Run, which moves runs on to another data directory.
    EXPECT_EQ(Pref(runs, "CTOTALCASH"), 0);
    EXPECT_TRUE(HasLine(none.out, "MainMenu/VehicalSelection/WatchVideoPanel"));
    EXPECT_NE(none.err.find("Alert dialog: Rewarded video not available, Try again later."), std::string::npos);

    const RunResult paid = Run(kFillsEverything, std::string(kBoot) + kVideoForCash);
    ASSERT_EQ(paid.exitCode, 0) << paid.err;
    // The second run starts from an empty data directory too, so 50 is the whole payment for one
    // video and not a sum over both runs.
    EXPECT_EQ(Pref(runs, "CTOTALCASH"), 50);
    EXPECT_FALSE(HasLine(paid.out, "MainMenu/VehicalSelection/WatchVideoPanel")) << "the panel closes once paid";
    const auto lines = Requests(paid.err);
    // Guards the indexing below, as an empty list has no first or last line.
    ASSERT_GE(lines.size(), 3u);
    // This placement asks UNITY first, where the level list's began with ADMOB. Only the first two
    // lines and the last are fixed; what comes between is left open.
    EXPECT_EQ(lines[0], "ShowRewardedVideo(): PlaceholderName ItemSelectionRewarded Found");
    EXPECT_EQ(lines[1], "ShowRewardedVideo(): Adnetwork UNITY Found");
    EXPECT_EQ(lines.back(), "Unity Ads: OnUnityAdsDidFinish() rewardedVideoFinished");
}

TEST_F(AdsEndToEnd, TheMainMenuOffersRateUsAndMoreGames) {
    // The last click gets one frame to take effect before the tree is printed, so the panel it
    // opens can be found there.
    const RunResult r = Run(kFillsNothing, std::string(kBoot) +
                                               "click MainMenu/MainPanel/RateUsButton\n"
                                               "click MainMenu/RateUsPanel/Box/YesButton\n"
                                               "click MainMenu/MainPanel/MoreGamesButton\n"
                                               "frames 1\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Pref(runs, "CRATEUS"), 1);
    EXPECT_NE(r.err.find("OpenURL: market://details?id=com.citybus.game"), std::string::npos);
    EXPECT_FALSE(HasLine(r.out, "MainMenu/RateUsPanel"));
    EXPECT_TRUE(HasLine(r.out, "MainMenu/MoreGamesPanel/Box/YesButton"));
}

}  // namespace
