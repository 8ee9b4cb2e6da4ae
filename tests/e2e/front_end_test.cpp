// The front end through the built binary: boot, splash, main menu, the
// garage, the level list and the way back from a level. Each run drives the
// game with a script on a fresh data folder and ends with one `tree`.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "platform/prefs/player_prefs.h"
#include "tests/e2e/run_binary.h"
#include "tests/support/temp_dir.h"

namespace {

using citybus::test::RunGame;
using citybus::test::RunResult;
using citybus::test::TempDir;

// Script steps shared by the runs. The splash waits one second of game time.
constexpr const char* kBoot = "wait 1.1\n";
// These pieces are joined into scripts, so each ends with a line break. They click by object path,
// and a renamed object in the scene has to be renamed here too.
constexpr const char* kPlay = "click MainMenu/MainPanel/PlayButton\n";
constexpr const char* kLevel1 = "click MainMenu/LevelSelection/leftPanel/LevelsGrid/Level01\n";
// Long enough to pass the loading screen, which the test for picking level one still finds after
// 1.9 s.
constexpr const char* kToGameplay = "wait 2.1\n";
constexpr const char* kNoAutoplay = "autoplay is not available";
// The interstitial that Play and the settings show: while it is up it takes
// the keys, the back key included.
constexpr const char* kCloseAd = "click AdSandbox/FullScreenAd/CloseButton\n";

/// The object tree printed by `tree`: one line per active object.
class Tree {
public:
    // Each line is cut at its first " [": the path in front becomes the key, the rest is kept for
    // the component and state checks. Lines without that mark, such as other output, are skipped.
    // If a path appears twice, the later line wins.
    explicit Tree(const std::string& out) {
        std::istringstream in(out);
        std::string line;
        while (std::getline(in, line)) {
            const size_t space = line.find(" [");
            if (space != std::string::npos) lines_[line.substr(0, space)] = line.substr(space);
        }
    }
    // The tree prints active objects, so false can mean that the object is inactive as well as
    // that it does not exist.
    bool Has(const std::string& path) const { return lines_.count(path) > 0; }
    // An object that is not in the tree counts as not interactable, so a false result alone does
    // not prove that a disabled button is shown.
    bool Interactable(const std::string& path) const {
        auto it = lines_.find(path);
        return it != lines_.end() && it->second.find("{interactable") != std::string::npos;
    }
    /// Paths of the objects carrying a component of that type.
    std::vector<std::string> WithComponent(const std::string& type) const {
        std::vector<std::string> out;
        for (const auto& [path, rest] : lines_) {
            const size_t bracket = rest.find("] ");
            if (bracket == std::string::npos) continue;
            // The component names are the comma-separated word after "] ". A rest of the form "
            // [...] A,B {interactable" is cut to "A,B" and then yields A and B. Names are compared
            // whole, so "Level" does not match a longer type name that contains it.
            std::string components = rest.substr(bracket + 2);
            components = components.substr(0, components.find(' '));
            std::istringstream list(components);
            std::string c;
            while (std::getline(list, c, ','))
                if (c == type) out.push_back(path);
        }
        return out;
    }
    /// Names of the active direct children of `path`.
    std::vector<std::string> Children(const std::string& path) const {
        std::vector<std::string> out;
        // The slash at the end keeps siblings with a longer name out: children of Vehicle1 must
        // not include those of Vehicle10.
        const std::string prefix = path + "/";
        for (const auto& [p, rest] : lines_)
            if (p.rfind(prefix, 0) == 0 && p.find('/', prefix.size()) == std::string::npos)
                out.push_back(p.substr(prefix.size()));
        return out;
    }
    size_t size() const { return lines_.size(); }

private:
    // From path to the rest of its line. The map is sorted, so the lists made from it come in path
    // order and not in the order of the scene.
    std::map<std::string, std::string> lines_;
};

// GoogleTest builds a new fixture for each test, so a test starts with an empty data folder. The
// runs inside one test share that folder, and progress saved by one is there for the next.
class FrontEnd : public ::testing::Test {
protected:
    std::string Data() const { return dir.File("data").string(); }

    /// Runs `script` (which should end with `tree`) headless on the test's
    /// data folder.
    RunResult Run(const std::string& script, std::vector<std::string> extra = {}) {
        // Numbering the scripts gives each run its own file, script1.txt, script2.txt and so on.
        const std::string path = dir.File("script" + std::to_string(++runs) + ".txt").string();
        // The script must end with a line break, or its last command would run together with quit.
        citybus::test::WriteFile(path, script + "quit\n");
        std::vector<std::string> args = {"--headless", "--data-dir", Data(), "--script", path};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunGame(args);
    }

    /// Writes to or reads the store of the data folder between runs.
    void WithPrefs(const std::function<void()>& fn) {
        // The store is open here just for the length of `fn` and is closed before the next Run
        // starts the game on the same folder. Do not call Run from inside `fn`.
        platform::PlayerPrefs::Open(Data());
        fn();
        platform::PlayerPrefs::Close();
    }
    int Pref(const std::string& key, int fallback = 0) {
        // A key that was never written reads as the fallback, so a check against 0 cannot tell an
        // unset value from a stored zero.
        int v = fallback;
        WithPrefs([&] { v = platform::PlayerPrefs::GetInt(key, fallback); });
        return v;
    }

    /// Object name of vehicle `index` in the garage's catalog.
    static std::string VehicleName(size_t index) {
        // The name is read from the game's own asset file, so the tests follow a renamed vehicle.
        // Without CITYBUS_SOURCE_DIR the file is looked for below the current folder.
        const char* src = std::getenv("CITYBUS_SOURCE_DIR");
        const std::string text =
            citybus::test::ReadFile((std::filesystem::path(src ? src : ".") / "assets" / "vehicles.json").string());
        return platform::JsonDocument::Parse(text).Root()["vehicles"][index]["name"].Text();
    }

    // Numbers start at 1 and are padded to two digits: 1 gives Level01 and 20 gives Level20.
    static std::string LevelButton(int number) {
        return std::string("MainMenu/LevelSelection/leftPanel/LevelsGrid/Level") + (number < 10 ? "0" : "") +
               std::to_string(number);
    }
    /// The level list is up, with `last` the last level open.
    static void ExpectLevelListOpenTo(const Tree& t, int last) {
        SCOPED_TRACE("level list open to level " + std::to_string(last));
        EXPECT_FALSE(t.Has("MainMenu/MainPanel"));
        EXPECT_TRUE(t.Has("MainMenu/LevelSelection"));
        EXPECT_TRUE(t.Interactable(LevelButton(last)));
        EXPECT_FALSE(t.Has(LevelButton(last) + "/Lock"));
        // Just the border between open and locked is checked here, not the levels before it. For
        // the last level of the list this also holds because there is no next button.
        EXPECT_FALSE(t.Interactable(LevelButton(last + 1)));
    }

    TempDir dir;
    int runs = 0;
};

TEST_F(FrontEnd, BootShowsTheSplashThenTheMainMenuWithThePersistentRoot) {
    // One frame is well within the splash's wait of one second, so the menu must not be there yet.
    auto splash = Run("frames 1\ntree\n");
    ASSERT_EQ(splash.exitCode, 0) << splash.err;
    Tree first(splash.out);
    EXPECT_TRUE(first.Has("Splash"));
    EXPECT_FALSE(first.Has("MainMenu"));

    auto menu = Run(std::string(kBoot) + "tree\n");
    ASSERT_EQ(menu.exitCode, 0) << menu.err;
    Tree t(menu.out);
    EXPECT_FALSE(t.Has("Splash"));
    for (const char* button : {"PlayButton", "GarageButton", "ModesButton", "HelpButton", "SettingsButton", "ExitButton"})
        EXPECT_TRUE(t.Interactable(std::string("MainMenu/MainPanel/") + button)) << button;
    // The maker's root and the sound manager outlived the splash.
    EXPECT_EQ(t.WithComponent("QXAllPluginsDonotDestroy"), std::vector<std::string>{"QXAllPlugins"});
    // Exactly one: none would mean that the object was lost with the splash, two that the menu
    // scene had brought its own copy.
    EXPECT_EQ(t.WithComponent("QXAdsManager").size(), 1u);
    EXPECT_EQ(t.WithComponent("QXAnalyticsManager").size(), 1u);
    EXPECT_EQ(t.WithComponent("GTSoundManager").size(), 1u);
}

TEST_F(FrontEnd, PlayOpensTheLevelListWithOnlyLevelOneOpen) {
    // Nothing has been stored yet, so this is the list that a new player sees.
    auto r = Run(std::string(kBoot) + kPlay + "frames 1\ntree\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Tree t(r.out);
    ExpectLevelListOpenTo(t, 1);
    EXPECT_TRUE(t.Has(LevelButton(2) + "/Lock"));
    EXPECT_TRUE(t.Has(LevelButton(20) + "/Lock"));
    EXPECT_FALSE(t.Has(LevelButton(21)));
    // The same words are required in the test with a stored counter. If the game's message
    // changes, that test fails, while this check alone would go on passing.
    EXPECT_EQ(r.err.find("Level grid moved"), std::string::npos) << "a fresh list is not scrolled";
}

TEST_F(FrontEnd, PickingLevelOneShowsTheLoadingScreenThenTheGameplayScene) {
    // The two runs lie on either side of the change of scene: at 1.9 s the loading screen is up,
    // at 2.1 s the menu is gone.
    auto loading = Run(std::string(kBoot) + kPlay + kLevel1 + "wait 1.9\ntree\n");
    ASSERT_EQ(loading.exitCode, 0) << loading.err;
    EXPECT_TRUE(Tree(loading.out).Has("MainMenu/LoadingScreen"));

    auto level = Run(std::string(kBoot) + kPlay + kLevel1 + kToGameplay + "tree\n");
    ASSERT_EQ(level.exitCode, 0) << level.err;
    Tree t(level.out);
    EXPECT_FALSE(t.Has("MainMenu"));
    EXPECT_EQ(t.WithComponent("UIManager").size(), 1u);
    EXPECT_EQ(t.WithComponent("Level").size(), 1u) << "exactly the chosen level is active";
    // The persistent root came along from the splash and the menu, and the gameplay scene must not
    // add a second one.
    EXPECT_EQ(t.WithComponent("QXAdsManager").size(), 1u);
}

TEST_F(FrontEnd, TheBackKeyOpensTheExitConfirmationOnEveryPanel) {
    struct Case {
        const char* panel;
        // Script steps that lead from the main menu to the panel; empty for the main menu itself.
        std::string open;
        std::string shown;  // proves the panel was up when the key went down
    };
    // Settings and the level list close the interstitial first, since it would take the Escape
    // key. The purchase case stops at the popup without confirming, so no vehicle is bought in the
    // data folder that all the cases share.
    const Case cases[] = {
        {"main menu", "", "MainMenu/MainPanel"},
        {"help", "click MainMenu/MainPanel/HelpButton\n", "MainMenu/MainPanel/HelpPanel"},
        {"settings", std::string("click MainMenu/MainPanel/SettingsButton\n") + kCloseAd, "MainMenu/SettingPanel"},
        {"game modes", "click MainMenu/MainPanel/ModesButton\n", "MainMenu/GameModes"},
        {"garage", "click MainMenu/MainPanel/GarageButton\n", "MainMenu/VehicalSelection"},
        {"garage purchase popup",
         "click MainMenu/MainPanel/GarageButton\nclick MainMenu/VehicalSelection/NextButton\n"
         "click MainMenu/VehicalSelection/Vehicles/Vehicle1/BuyButton\n",
         "MainMenu/VehicalSelection/UnlockPanel"},
        {"level list", std::string(kPlay) + kCloseAd, "MainMenu/LevelSelection"},
        {"level list, second page", std::string(kPlay) + kCloseAd + "click MainMenu/LevelSelection/leftPanel/MoreButton\n",
         "MainMenu/LevelSelection/RightPanel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panel);
        // The frame before the key lets the panel come up, and the one after it lets the
        // confirmation appear before the tree is printed.
        auto r = Run(std::string(kBoot) + c.open + "frames 1\nkey Escape tap\nframes 1\ntree\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        Tree t(r.out);
        // The tree is printed after the key press, so this also shows that the panel stays active
        // beneath the confirmation.
        EXPECT_TRUE(t.Has(c.shown));
        EXPECT_TRUE(t.Interactable("MainMenu/ExitPanel/Box/NoButton"));
        EXPECT_TRUE(t.Interactable("MainMenu/ExitPanel/Box/YesButton"));
    }

    // No closes it and leaves the panel underneath as it was.
    auto cancel = Run(std::string(kBoot) + kPlay + kCloseAd + "key Escape tap\nclick MainMenu/ExitPanel/Box/NoButton\ntree\n");
    ASSERT_EQ(cancel.exitCode, 0) << cancel.err;
    EXPECT_FALSE(Tree(cancel.out).Has("MainMenu/ExitPanel"));
    EXPECT_TRUE(Tree(cancel.out).Has("MainMenu/LevelSelection"));
}

TEST_F(FrontEnd, AStoredCounterScrollsTheLevelGrid) {
    struct Case {
        // The stored value is one less than the number of the last open button: 7 opens the list
        // up to level 8, 19 up to level 20.
        int counter;
        int lastOpen;  // 1-based button number
        const char* gridX;
    };
    // Both positions are 180 units to the left for each open level: 8 times 180 is 1440, 20 times
    // 180 is 3600.
    const Case cases[] = {{7, 8, "-1440"}, {19, 20, "-3600"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("counter " + std::to_string(c.counter));
        // Written before the game starts, since the game is a separate process that finds it in
        // the data folder. The second case overwrites the value of the first.
        WithPrefs([&] { platform::PlayerPrefs::SetInt("CUNLOCKEDLEVELS", c.counter); });
        auto r = Run(std::string(kBoot) + kPlay + "frames 1\ntree\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // The line break closes the number, so that -1440 is not found inside a longer one such as
        // -14400.
        EXPECT_NE(r.err.find(std::string("Level grid moved to x ") + c.gridX + "\n"), std::string::npos) << r.err;
        Tree t(r.out);
        for (int number = 1; number <= 20; ++number)
            EXPECT_EQ(t.Interactable(LevelButton(number)), number <= c.lastOpen) << "Level" << number;
    }
}

// The garage on the way to a level: first without enough cash, then with
// exactly the price.
constexpr const char* kBuySecondVehicle =
    "click MainMenu/MainPanel/GarageButton\n"
    "click MainMenu/VehicalSelection/NextButton\n"
    "click MainMenu/VehicalSelection/Vehicles/Vehicle1/BuyButton\n"
    "click MainMenu/VehicalSelection/UnlockPanel/Box/YesButton\n"
    "frames 1\n";

TEST_F(FrontEnd, TheSecondVehicleIsBoughtOnceTheCashSuffices) {
    // Written out here and not read from the catalog, so a change of the second vehicle's price
    // there has to be repeated here.
    const int price = 750;  // assets/vehicles.json
    // 749, one short of the price, to test the edge of the comparison.
    WithPrefs([&] { platform::PlayerPrefs::SetInt("CTOTALCASH", price - 1); });
    auto poor = Run(std::string(kBoot) + kBuySecondVehicle + "tree\n");
    ASSERT_EQ(poor.exitCode, 0) << poor.err;
    Tree before(poor.out);
    EXPECT_TRUE(before.Has("MainMenu/VehicalSelection/WatchVideoPanel"));
    EXPECT_TRUE(before.Has("MainMenu/VehicalSelection/Busses/" + VehicleName(1) + "/Locked"));
    // The number in the key counts from 0, so 1 is the second vehicle.
    EXPECT_EQ(Pref("CUNLOCKEDVEHICLES1"), 0);
    EXPECT_EQ(Pref("CTOTALCASH"), price - 1);

    // The refused attempt left the folder otherwise as it was, so one more unit of cash is what
    // makes the same clicks succeed.
    WithPrefs([&] { platform::PlayerPrefs::SetInt("CTOTALCASH", price); });
    auto bought = Run(std::string(kBoot) + kBuySecondVehicle + "tree\n");
    ASSERT_EQ(bought.exitCode, 0) << bought.err;
    Tree after(bought.out);
    EXPECT_FALSE(after.Has("MainMenu/VehicalSelection/WatchVideoPanel"));
    EXPECT_FALSE(after.Has("MainMenu/VehicalSelection/UnlockPanel"));
    EXPECT_TRUE(after.Has("MainMenu/VehicalSelection/Busses/" + VehicleName(1)));
    EXPECT_FALSE(after.Has("MainMenu/VehicalSelection/Busses/" + VehicleName(1) + "/Locked"));
    EXPECT_TRUE(after.Has("MainMenu/VehicalSelection/Vehicles/Vehicle1/SelectedBadge"));
    EXPECT_EQ(Pref("CUNLOCKEDVEHICLES1"), 1);
    EXPECT_EQ(Pref("CCURRENTVEHICLE"), 1);
    // The price was taken once and in full: 750 minus 750.
    EXPECT_EQ(Pref("CTOTALCASH"), 0);

    // On the next visit the garage opens on it, without its lock.
    auto again = Run(std::string(kBoot) + "click MainMenu/MainPanel/GarageButton\nframes 1\ntree\n");
    ASSERT_EQ(again.exitCode, 0) << again.err;
    Tree revisit(again.out);
    // The whole list is compared, so the bought vehicle must be the one active model and the first
    // vehicle must be hidden.
    EXPECT_EQ(revisit.Children("MainMenu/VehicalSelection/Busses"), std::vector<std::string>{VehicleName(1)});
    EXPECT_FALSE(revisit.Has("MainMenu/VehicalSelection/Busses/" + VehicleName(1) + "/Locked"));
}

TEST_F(FrontEnd, TheBoughtVehicleIsTheOneInTheGameplayScene) {
    WithPrefs([] { platform::PlayerPrefs::SetInt("CTOTALCASH", 750); });
    // The garage's own Play button leads to the level list, so the purchase and the start of the
    // level happen in a single run.
    auto r = Run(std::string(kBoot) + kBuySecondVehicle + "click MainMenu/VehicalSelection/PlayButton\n" + kLevel1 +
                 kToGameplay + "tree\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Tree t(r.out);
    // Checked before the skip below, so that a script which never reached the level fails and is
    // not reported as skipped.
    ASSERT_EQ(t.WithComponent("UIManager").size(), 1u) << "not in the gameplay scene";
    const std::vector<std::string> pickers = t.WithComponent("BusSelection");
    if (pickers.empty()) GTEST_SKIP() << "the gameplay scene does not choose the vehicle model yet (BusSelection)";
    for (const std::string& picker : pickers)
        EXPECT_EQ(t.Children(picker), std::vector<std::string>{VehicleName(1)}) << picker;
}

TEST_F(FrontEnd, LeavingALevelThroughTheMenuButtonShowsTheMainMenuAndRestartReloads) {
    // Both runs start with these steps. The objective panel is closed before the pause button is
    // clicked, which the last check of this test relies on.
    const std::string inLevel = std::string(kBoot) + kPlay + kLevel1 + kToGameplay +
                                "click HUD/ObjectivePanel/CloseButton\nclick HUD/GamePlayPanel/PauseButton\n";
    auto menu = Run(inLevel + "click HUD/PausePanel/MainMenuButton\nwait 2.1\ntree\n");
    ASSERT_EQ(menu.exitCode, 0) << menu.err;
    Tree t(menu.out);
    EXPECT_TRUE(t.Has("MainMenu/MainPanel"));
    // The way back from a level ends on the main panel and not on the list from which the level
    // was chosen.
    EXPECT_FALSE(t.Has("MainMenu/LevelSelection"));

    auto restart = Run(inLevel + "click HUD/PausePanel/RestartButton\nframes 3\ntree\n");
    ASSERT_EQ(restart.exitCode, 0) << restart.err;
    Tree again(restart.out);
    EXPECT_EQ(again.WithComponent("UIManager").size(), 1u);
    // The shared steps closed this panel, so finding it again proves that the scene was loaded
    // anew and not just resumed.
    EXPECT_TRUE(again.Has("HUD/ObjectivePanel")) << "the level starts over with its objective";
}

// Completing a level needs the driver bot.
class FrontEndAutoplay : public FrontEnd {
protected:
    /// Seconds of game time the bot may take for level 0, plus the
    /// level-complete routine's wait and count-up.
    static double LevelOneWait() {
        const char* src = std::getenv("CITYBUS_SOURCE_DIR");
        const std::string text = citybus::test::ReadFile(
            (std::filesystem::path(src ? src : ".") / "assets" / "levels" / "level_00.json").string());
        // The budget comes from the level's own file, and 8 seconds are added for what follows the
        // drive: a budget of 90 makes the script wait 98.
        return platform::JsonDocument::Parse(text).Root()["botBudgetSeconds"].AsFloat(120) + 8;
    }
    // Turns the bot on by script once the level has loaded. The callers also pass --autoplay on
    // the command line and add their own last steps.
    std::string CompleteLevelOne() const {
        return std::string(kBoot) + kPlay + kLevel1 + kToGameplay + "autoplay on\nwait " +
               std::to_string(LevelOneWait()) + "\n";
    }
    bool BotMissing(const RunResult& r) const { return r.err.find(kNoAutoplay) != std::string::npos; }
};

TEST_F(FrontEndAutoplay, LevelOneCompletesAndPaysItsReward) {
    auto r = Run(CompleteLevelOne() + "tree\n", {"--autoplay"});
    // Skipped only if the game reported no autoplay and no level was unlocked. If the level was
    // completed in spite of the message, the checks below still run.
    if (BotMissing(r) && Pref("CUNLOCKEDLEVELS") == 0) GTEST_SKIP() << "the driver bot (--autoplay) is not built yet";
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Tree(r.out).Has("HUD/LevelCompletePanel"));
    // The counter goes from unset to 1, which by the rule of the level list opens level 2.
    EXPECT_EQ(Pref("CUNLOCKEDLEVELS"), 1);
    EXPECT_EQ(Pref("CTOTALCASH"), 200);
}

TEST_F(FrontEndAutoplay, NextLevelLandsOnTheLevelListWithLevelTwoOpen) {
    // The wait after the click is as long as the one for entering a level, since this too is a
    // change of scene.
    auto r = Run(CompleteLevelOne() + "click HUD/LevelCompletePanel/NextButton\nwait 2.1\ntree\n", {"--autoplay"});
    if (BotMissing(r) && Pref("CUNLOCKEDLEVELS") == 0) GTEST_SKIP() << "the driver bot (--autoplay) is not built yet";
    ASSERT_EQ(r.exitCode, 0) << r.err;
    Tree t(r.out);
    // Checks in the list itself what the previous test reads from the store: after level one,
    // level 2 is open and level 3 is not.
    ExpectLevelListOpenTo(t, 2);
}

}  // namespace
