// The game against citybus-devserver serving the sample maker's folder, as a
// maker tries a change: the banner and the first interstitial from the
// networks the mediation document names, the cross-promotion icon on the
// main menu, the analytics batches in collected.jsonl; then the same folder
// with every server hanging: the main menu still comes up within the request
// limits, on the built-in documents, and the log says so. The main-menu frame
// is kept as an artefact (screenshots/maker_server_main_menu.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "tests/e2e/run_binary.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using citybus::test::DevServerProcess;
using citybus::test::ReadFile;
using citybus::test::RunGame;
using citybus::test::TempDir;
using citybus::test::WriteFile;

constexpr const char* kIcon = "QXAllPlugins/CrossPromoIcons/CrossPromoPannel/IconButton";
constexpr const char* kBanner = "AdSandbox/Banners/AdMobBanner";
constexpr const char* kFullScreenAd = "AdSandbox/FullScreenAd";
constexpr const char* kPlayButton = "MainMenu/MainPanel/PlayButton";
constexpr const char* kAds = "QXLogsManager: QXAdsManager: ";
constexpr const char* kAnalytics = "QXLogsManager: QXAnalyticsManager: ";

fs::path Source() { return fs::path(std::getenv("CITYBUS_SOURCE_DIR")); }

fs::path Artefact(const std::string& name) {
    const char* build = std::getenv("CITYBUS_BUILD_DIR");
    fs::path dir = fs::path(build ? build : ".") / "screenshots";
    fs::create_directories(dir);
    return dir / name;
}

// The sample folder, copied so that collected.jsonl is written there.
fs::path CopyOfSample(const TempDir& dir) {
    const fs::path root = dir.File("maker");
    fs::copy(Source() / "examples/maker", root, fs::copy_options::recursive);
    fs::remove(root / "collected.jsonl");
    return root;
}

std::vector<std::string> GameArgs(const TempDir& dir, const DevServerProcess& server, const std::string& script) {
    return {"--headless", "--data-dir", dir.File("data").string(), "--ads-server", server.Address(),
            "--analytics-server", server.Address(), "--crosspromo-server", server.Address(), "--analytics-collector",
            "http://" + server.Address() + "/collect", "--script", script};
}

// The objects each `tree` printed, by path, one list per tree: a tree starts
// again where the first tree's first object comes round again.
std::vector<std::vector<std::string>> Trees(const std::string& out) {
    std::vector<std::vector<std::string>> trees;
    std::istringstream in(out);
    std::string line, first;
    while (std::getline(in, line)) {
        const auto bracket = line.find(" [");
        if (bracket == std::string::npos || line.front() == ' ') continue;
        const std::string path = line.substr(0, bracket);
        if (first.empty()) first = path;
        if (path == first) trees.emplace_back();
        trees.back().push_back(path);
    }
    return trees;
}

bool Has(const std::vector<std::string>& tree, const std::string& path) {
    return std::find(tree.begin(), tree.end(), path) != tree.end();
}

bool Logged(const std::string& err, const std::string& text) { return err.find(text) != std::string::npos; }

TEST(MakerServerE2E, TheSampleFolderServesBannerInterstitialIconAndCollectsTheEvents) {
    TempDir dir;
    const fs::path root = CopyOfSample(dir);
    DevServerProcess server(root.string(), {"--log", dir.File("requests.log").string()});
    ASSERT_GT(server.Port(), 0) << server.Output();

    const std::string shot = Artefact("maker_server_main_menu.png").string();
    fs::remove(shot);
    // The icon comes from the server, in real time, which headless frames
    // outrun: waited for, not assumed after so many frames.
    WriteFile(dir.File("script.txt"), "wait 2\nwaitfor " + std::string(kIcon) + "\nscreenshot " + shot +
                                          "\ntree\nclick " + kPlayButton + "\nwait 0.5\ntree\nwait 10\nquit\n");
    const auto run = RunGame(GameArgs(dir, server, dir.File("script.txt").string()), 120);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // Both documents came from the server; neither built-in copy was read.
    EXPECT_TRUE(Logged(run.err, std::string(kAds) + "Ads are enabled From Server Side")) << run.err;
    EXPECT_TRUE(Logged(run.err, std::string(kAnalytics) + "Analytics are enabled From Server Side"));
    EXPECT_FALSE(Logged(run.err, "jsonString: ")) << "a built-in copy was read";

    const auto trees = Trees(run.out);
    ASSERT_EQ(trees.size(), 2u) << run.out;
    EXPECT_TRUE(Has(trees[0], kBanner)) << "the document's banner network is Admob";
    EXPECT_TRUE(Has(trees[0], kIcon)) << "the cross-promotion icon on the main menu";
    EXPECT_FALSE(Has(trees[0], kFullScreenAd));
    // MainMenuPlay lists Admob first, and AdMob has an ad: nothing else is tried.
    EXPECT_TRUE(Has(trees[1], kFullScreenAd)) << "the interstitial at MainMenuPlay";
    EXPECT_TRUE(Logged(run.err, std::string(kAds) + "ShowInterstitial(): PlaceholderName MainMenuPlay Found"));
    EXPECT_TRUE(Logged(run.err, std::string(kAds) + "ShowInterstitial(): Adnetwork ADMOB Found"));
    EXPECT_FALSE(Logged(run.err, std::string(kAds) + "ShowInterstitial(): Adnetwork UNITY Found"));
    EXPECT_TRUE(fs::exists(shot));

    // Every batch the collector acknowledged, once, with the run's events.
    std::istringstream lines(ReadFile((root / "collected.jsonl").string()));
    std::string line;
    std::vector<std::string> events;
    int batches = 0;
    while (std::getline(lines, line)) {
        const platform::JsonDocument batch = platform::JsonDocument::Parse(line);
        ASSERT_TRUE(batch.IsValid()) << line;
        ++batches;
        EXPECT_EQ(batch.Root()["count"].AsInt(), static_cast<int>(batch.Root()["events"].Size()));
        for (const auto& e : batch.Root()["events"].Elements())
            if (e["service"].Text() == "flurry") events.push_back(e["event"].Text());
    }
    EXPECT_GE(batches, 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "GameLaunch-com.citybus.game"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "play-btn-click"), 1);

    const std::string requests = ReadFile(dir.File("requests.log").string());
    for (const char* asked : {"GET /AdsMediation/com.citybus.game.json 200", "GET /QXAnalytics/com.citybus.game.json 200",
                              "GET /CrossPromotion/MoreApps.json 200",
                              "GET /CrossPromotion/Icons/com.citybus.taxirush.png 200", "POST /collect 200"})
        EXPECT_TRUE(Logged(requests, asked)) << asked << "\n" << requests;
}

TEST(MakerServerE2E, WithEveryServerHangingTheMainMenuComesUpWithinTheLimitsOnTheBuiltInDocuments) {
    TempDir dir;
    const fs::path root = CopyOfSample(dir);
    // The sample's own scenario, switched on.
    std::string faults = ReadFile((Source() / "examples/maker/faults.json").string());
    const std::string off = "\"active\": []";
    ASSERT_NE(faults.find(off), std::string::npos);
    faults.replace(faults.find(off), off.size(), "\"active\": [\"every-server-hangs\"]");
    WriteFile(dir.File("faults.json"), faults);
    DevServerProcess server(root.string(), {"--faults", dir.File("faults.json").string(), "--log",
                                            dir.File("requests.log").string()});
    ASSERT_GT(server.Port(), 0) << server.Output();

    constexpr int kLimitMs = 1000;
    WriteFile(dir.File("script.txt"), "wait 2.5\ntree\nquit\n");
    std::vector<std::string> args = GameArgs(dir, server, dir.File("script.txt").string());
    args.insert(args.end(), {"--request-timeout-ms", std::to_string(kLimitMs)});
    const auto started = std::chrono::steady_clock::now();
    const auto run = RunGame(args, 120);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const auto trees = Trees(run.out);
    ASSERT_EQ(trees.size(), 1u) << run.out;
    EXPECT_TRUE(Has(trees[0], kPlayButton)) << "the main menu is up";
    EXPECT_FALSE(Has(trees[0], kIcon)) << "no cross-promotion without its server";
    // The two start-up downloads waited out the limit side by side, and no
    // longer: one limit, the 2.5 s of the script, and the start and end of a
    // run, which take longer the slower the build.
    EXPECT_GE(seconds, kLimitMs / 1000.0);
    EXPECT_LT(seconds, kLimitMs / 1000.0 + (2.5 + 10) * CITYBUS_TEST_TIME_SCALE) << "the start-up waited past its limit";

    // The fall-backs, as a QA reader finds them in the log.
    EXPECT_TRUE(Logged(run.err, std::string(kAds) + "jsonString: ")) << "the built-in AdsData\n" << run.err;
    EXPECT_TRUE(Logged(run.err, std::string(kAnalytics) + "jsonString: ")) << "the built-in AnalyticsData";
    EXPECT_TRUE(Logged(run.err, "E QXLogsManager: AdMediationServerController: "));
    EXPECT_TRUE(Logged(run.err, "E QXLogsManager: QXAnalyticsServerController: "));
    EXPECT_TRUE(Logged(run.err, std::string(kAds) + "Ads are enabled From Server Side")) << "the built-in copy enables ads";

    // Nothing was acknowledged, so nothing was collected.
    EXPECT_EQ(ReadFile((root / "collected.jsonl").string()), "");
    EXPECT_TRUE(Logged(ReadFile(dir.File("requests.log").string()), "(every-server-hangs): hang"));
}

}  // namespace
