// The wallet through the built binary, headless, on the built-in mediation
// document and the default ad sandbox (every video fills and is watched to
// its end): the cash panel opened from the main menu, the free claim, the
// three videos of offer 1, what the labels say (the `tree` command) and what
// is stored; then a screenshot of the main menu with its balance and of the
// open cash panel.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/image/texture.h"
#include "platform/prefs/player_prefs.h"
#include "tests/e2e/pictures.h"
#include "tests/e2e/log_lines.h"
#include "tests/e2e/run_binary.h"
#include "tests/support/temp_dir.h"

namespace {

using citybus::test::ArtefactDir;
using citybus::test::LoadPng;
using citybus::test::Distance;
using citybus::test::Mean;
using citybus::test::Region;

using citybus::test::Count;
using citybus::test::RunGame;
using citybus::test::RunResult;
using citybus::test::TempDir;

constexpr const char* kPlus = "MainMenu/MainPanel/CashDisplay/PlusButton";
constexpr const char* kPanel = "CashBundles/CashPanel/MainPage/Box/";
constexpr const char* kOk = "CashBundles/CashPanel/Confirmation/Box/OkButton";

/// The quoted text at the end of `path`'s line in the last tree printed, or
/// "<no line>".
std::string LabelOf(const std::string& out, const std::string& path) {
    std::string found = "<no line>";
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(path + " [", 0) != 0) continue;
        const size_t open = line.find(" \"");
        found = open == std::string::npos ? "<no text>" : line.substr(open + 2, line.size() - open - 3);
    }
    return found;
}

/// The line of `path` in the last tree printed.
std::string LineOf(const std::string& out, const std::string& path) {
    std::string found;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(path + " [", 0) == 0) found = line;
    return found;
}

class WalletEndToEnd : public ::testing::Test {
protected:
    RunResult Run(const std::string& script) {
        const std::string path = dir.File("script" + std::to_string(++runs) + ".txt").string();
        citybus::test::WriteFile(path, script + "tree\nquit\n");
        return RunGame({"--headless", "--data-dir", Data(), "--script", path});
    }
    std::string Data() const { return dir.File("data").string(); }
    int Pref(const std::string& key, int fallback = 0) {
        platform::PlayerPrefs::Open(Data());
        const int v = platform::PlayerPrefs::GetInt(key, fallback);
        platform::PlayerPrefs::Close();
        return v;
    }

    TempDir dir;
    int runs = 0;
};

TEST_F(WalletEndToEnd, TheClaimAndThreeVideosLandInTheStoreAndOnEveryDisplay) {
    std::string script = "wait 2\nclick " + std::string(kPlus) + "\nclick " + kPanel + "Offers/Offer0/Button\nclick " + kOk + "\n";
    for (int video = 0; video < 3; ++video) script += "click " + std::string(kPanel) + "Offers/Offer1/Button\nwait 3.5\n";
    script += "wait 4\n";  // the last count-up ends
    const RunResult r = Run(script);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    EXPECT_EQ(Pref("CTOTALCASH"), 1100);
    EXPECT_EQ(Pref("claimer1"), 10);
    EXPECT_EQ(Pref("ppVids1"), 3) << "refilled after paying";
    EXPECT_EQ(Pref("first_time_198452"), 10);

    EXPECT_EQ(LabelOf(r.out, "MainMenu/MainPanel/CashDisplay/Amount"), "1100$");
    EXPECT_EQ(LabelOf(r.out, std::string(kPanel) + "Wallet/Amount"), "1100$");
    EXPECT_EQ(LabelOf(r.out, "CashBundles/CashPanel/Confirmation/Box/Text"), "1000 CASH !");
    EXPECT_EQ(LabelOf(r.out, std::string(kPanel) + "Offers/Offer0/Button/Label"), "CLAIMED");
    EXPECT_EQ(LabelOf(r.out, std::string(kPanel) + "Offers/Offer1/Button/Label"), "WATCH 3 VIDEOS");
    EXPECT_EQ(Count(r.err, "ShowRewardedVideo(): PlaceholderName RewardedLocation1 Found"), 3) << "one request per video";
    EXPECT_EQ(Count(r.err, "Iron Source Rewarded Complete"), 3) << "each video watched to its end";

    // The next run reads it all back: the claim stays taken.
    const RunResult again = Run("wait 2\nclick " + std::string(kPlus) + "\nframes 2\n");
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(LabelOf(again.out, "MainMenu/MainPanel/CashDisplay/Amount"), "1100 ");
    EXPECT_EQ(LabelOf(again.out, std::string(kPanel) + "Offers/Offer0/Button/Label"), "CLAIMED");
    EXPECT_NE(LineOf(again.out, std::string(kPanel) + "Offers/Offer0/Button").find("{not interactable"), std::string::npos);
    EXPECT_EQ(Pref("CTOTALCASH"), 1100);
}

// ---- Screenshots -------------------------------------------------------------------

bool Gold(const std::array<double, 3>& c) { return c[0] > 170 && c[1] > 110 && c[2] < 110 && c[0] > c[2] + 90; }

TEST_F(WalletEndToEnd, TheMainMenuShowsTheBalanceAndTheOpenCashPanel) {
    const auto out = ArtefactDir();
    const std::string menu = (out / "wallet_main_menu.png").string(), panel = (out / "wallet_cash_panel.png").string();
    const RunResult r = Run("wait 2\nclick " + std::string(kPlus) + "\nclick " + kPanel + "Offers/Offer0/Button\nclick " + kOk +
                            "\nclick " + kPanel + "CloseButton\nwait 4\nscreenshot " + menu + "\nclick " + kPlus +
                            "\nframes 3\nscreenshot " + panel + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(LabelOf(r.out, "MainMenu/MainPanel/CashDisplay/Amount"), "100$");

    auto m = LoadPng(menu), p = LoadPng(panel);
    ASSERT_TRUE(m && p);
    ASSERT_EQ(m->Width(), 1280);
    const auto background = Mean(*m, {10, 150, 100, 40});
    // The display at the top right: a gold coin, the amount on a dark pill
    // edged in gold, a green plus.
    EXPECT_TRUE(Gold(Mean(*m, {1016, 46, 28, 28}))) << "no coin";
    EXPECT_TRUE(Gold(Mean(*m, {1080, 30, 80, 3}))) << "no gold edge";
    EXPECT_GT(Distance(Mean(*m, {1064, 48, 60, 24}), Mean(*m, {1130, 76, 50, 8})), 60) << "no amount on the pill";
    const auto plus = Mean(*m, {1200, 44, 8, 8});
    EXPECT_GT(plus[1], plus[0] + 60) << "no green plus";

    // The open panel: the menu dimmed behind a box edged in gold, three
    // offer cards with their buttons, the balance inside.
    EXPECT_LT(Mean(*p, {470, 230, 340, 80})[1], Mean(*m, {470, 230, 340, 80})[1] * 0.6) << "the menu is not dimmed";
    EXPECT_TRUE(Gold(Mean(*p, {400, 112, 480, 2}))) << "no gold edge on the panel";
    EXPECT_TRUE(Gold(Mean(*p, {295, 335, 24, 24}))) << "no coin on the free gift";
    EXPECT_GT(Distance(Mean(*p, {200, 470, 230, 40}), Mean(*p, {130, 560, 30, 30})), 60) << "no claim button";
    EXPECT_GT(Distance(Mean(*p, {640, 300, 100, 4}), background), 20) << "no offer card";
    EXPECT_EQ(LabelOf(r.out, std::string(kPanel) + "Wallet/Amount"), "100 ");
}

}  // namespace
