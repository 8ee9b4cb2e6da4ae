// Analytics through the built binary: the events a played level leaves in
// the outbox, as --analytics-dump shows them, and events that survive the
// game being killed and reach a collector once it comes up.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/analyticsclients/analytics_clients.h"
#include "platform/json/json.h"
#include "tests/e2e/run_binary.h"
#include "tests/support/http_server.h"
#include "tests/support/quiet_process.h"
#include "tests/support/temp_dir.h"


namespace {

using citybus::test::RunGame;
using citybus::test::TempDir;

// Plays the built game from scripts and compares the events it stores with exact lists. The data
// directory is the only thing successive launches share, so the order of runs inside a test
// matters. Stored events are read back as lines of JSON, either by launching the game again to
// dump them or in this process through DumpOf. Parse turns those lines into records and EventsOf
// picks out one service's names. The kill test also opens the analytics clients in this process,
// on the dead game's directory, to deliver what it left.
struct Dumped {
    std::string service, session, event;
    std::int64_t seq = 0;
};

// Expects one JSON object per line and keeps their order. Lines that are not valid JSON are
// skipped, so the result can be shorter than the input, and empty input gives an empty list.
std::vector<Dumped> Parse(const std::string& lines) {
    std::vector<Dumped> out;
    std::istringstream in(lines);
    std::string line;
    while (std::getline(in, line)) {
        const platform::JsonDocument doc = platform::JsonDocument::Parse(line);
        if (!doc.IsValid()) continue;
        out.push_back({doc.Root()["service"].Text(), doc.Root()["session"].Text(), doc.Root()["event"].Text(),
                       doc.Root()["seq"].AsInt()});
    }
    return out;
}

// Outbox order and duplicates are kept, so comparing the result with a list checks sequence and
// repeats as well as presence.
std::vector<std::string> EventsOf(const std::vector<Dumped>& all, const std::string& service) {
    std::vector<std::string> out;
    for (const auto& d : all)
        if (d.service == service) out.push_back(d.event);
    return out;
}

// The level file is numbered from zero, so level_00.json belongs to the button Level01. Without
// CITYBUS_SOURCE_DIR the path is relative to the working directory.
double LevelOneBudget() {
    const char* src = std::getenv("CITYBUS_SOURCE_DIR");
    const std::string text = citybus::test::ReadFile(
        (std::filesystem::path(src ? src : ".") / "assets" / "levels" / "level_00.json").string());
    return platform::JsonDocument::Parse(text).Root()["botBudgetSeconds"].AsFloat(120);
}

// Two tests share these steps, and their expected lists follow this order. The six clicks account
// for four events: help, settings, play and level-1-play. The two CloseButton clicks add none.
constexpr const char* kBootToLevelOne =
    "wait 1.1\n"
    "click MainMenu/MainPanel/HelpButton\n"
    "click MainMenu/MainPanel/HelpPanel/Box/CloseButton\n"
    "click MainMenu/MainPanel/SettingsButton\n"
    "click MainMenu/SettingPanel/Box/CloseButton\n"
    "click MainMenu/MainPanel/PlayButton\n"
    "click MainMenu/LevelSelection/leftPanel/LevelsGrid/Level01\n"
    "wait 2.1\n";

TEST(AnalyticsE2E, APlayedLevelLeavesEveryEventInOrderForBothServices) {
    TempDir dir;
    const std::string data = dir.File("data").string();
    const std::string script = dir.File("play.txt").string();
    // The long wait must outlast the bot's drive, or NextButton is clicked before the level is
    // complete. It is the level's budget plus 8 seconds, so a budget of 120 waits 128.
    citybus::test::WriteFile(script, std::string(kBootToLevelOne) +
                                         "click HUD/ObjectivePanel/CloseButton\n"
                                         "click HUD/GamePlayPanel/PauseButton\n"
                                         "click HUD/PausePanel/ResumeButton\n"
                                         "autoplay on\n"
                                         "wait " + std::to_string(LevelOneBudget() + 8) + "\n"
                                         "click HUD/LevelCompletePanel/NextButton\n"
                                         "wait 2.1\n"
                                         "quit\n");
    auto run = RunGame({"--headless", "--autoplay", "--data-dir", data, "--script", script});
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // The first process has ended by now, so its OnApplicationQuit is already stored.
    auto dump = RunGame({"--analytics-dump", "--data-dir", data});
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    const std::vector<Dumped> all = Parse(dump.out);
    const std::vector<std::string> game = {
        "GameLaunch-com.citybus.game", "help-ban-click", "settings-btn-click", "play-btn-click", "level-1-play",
        "OnApplicationPause", "OnApplicationResume", "level-1-complete", "OnApplicationQuit"};
    EXPECT_EQ(EventsOf(all, "flurry"), game) << dump.out;
    // The platform service gets the same sequence with gameStart in front, so its list is built
    // from the other one.
    std::vector<std::string> platformEvents = {"gameStart"};
    platformEvents.insert(platformEvents.end(), game.begin(), game.end());
    EXPECT_EQ(EventsOf(all, "platform"), platformEvents) << dump.out;
    for (const auto& d : all) EXPECT_EQ(d.session, all.front().session) << "one run, one session";
}

// Runs the game in the background until killed.
class Background {
public:
    explicit Background(std::vector<std::string> args) {
        args.insert(args.begin(), citybus::test::GameBinary());
        const std::vector<std::string> env = citybus::test::Environment(/*keepDisplay=*/false);
        pid_ = citybus::test::SpawnQuiet(std::move(args), &env);
    }
    // A failed ASSERT leaves the test early; this still ends the child, whose script would
    // otherwise keep waiting.
    ~Background() { Kill(); }
    // Tells only that a process was started and not yet killed here. A game that exited by itself
    // still counts; Kill's result reveals that.
    bool Running() const { return pid_ > 0; }
    /// SIGKILL; true when the game was still running.
    bool Kill() {
        if (pid_ <= 0) return false;
        // With WNOHANG, waitpid returns 0 while the child runs and its pid once it has ended, so a
        // game that quit early yields false.
        const bool alive = waitpid(pid_, nullptr, WNOHANG) == 0;
        ::kill(pid_, SIGKILL);
        // Blocks until the process is really gone, so a dump taken after Kill sees no further
        // writes from it.
        waitpid(pid_, nullptr, 0);
        // Makes the destructor's later call return at once instead of signalling a pid that may
        // have been reused.
        pid_ = -1;
        return alive;
    }

private:
    pid_t pid_ = -1;
};

// Cheap enough to poll while the game runs. The error is dropped, so a failed dump looks like one
// without the awaited event and the caller tries again.
std::string DumpOf(const std::string& data) {
    std::ostringstream out;
    std::string error;
    platform::AnalyticsOutbox::Dump(data, out, error);
    return out.str();
}

TEST(AnalyticsE2E, EventsOfAKilledRunReachTheCollectorExactlyOnceWhenItComesUp) {
    TempDir dir;
    const std::string data = dir.File("data").string();
    const std::string script = dir.File("level.txt").string();
    // There is no quit, and the wait far exceeds the test's 60-second limit, so the kill is what
    // ends the run.
    citybus::test::WriteFile(script, std::string(kBootToLevelOne) + "autoplay on\nwait 10000\n");
    // Nothing listens on this port, so uploads fail and the events stay in the outbox.
    const std::string down = "http://127.0.0.1:" + std::to_string(citybus::test::ClosedPort()) + "/collect";

    std::vector<Dumped> killed;
    {
        Background game({"--headless", "--autoplay", "--data-dir", data, "--script", script,
                         "--analytics-collector", down});
        ASSERT_TRUE(game.Running());
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // level-1-play is the last event of the boot steps, so the earlier ones are stored once it
        // appears.
        while (DumpOf(data).find("\"level-1-play\"") == std::string::npos) {
            ASSERT_LT(std::chrono::steady_clock::now(), giveUp) << DumpOf(data);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(game.Kill()) << "the game ended before it was killed";
        killed = Parse(DumpOf(data));
    }
    const std::vector<std::string> before = {"GameLaunch-com.citybus.game", "help-ban-click", "settings-btn-click",
                                             "play-btn-click", "level-1-play"};
    auto flurry = EventsOf(killed, "flurry");
    // Autoplay may add events before the kill, so only the first five are compared. This check
    // also keeps begin() + 5 within the list.
    ASSERT_GE(flurry.size(), before.size());
    EXPECT_EQ(std::vector<std::string>(flurry.begin(), flurry.begin() + 5), before);

    // The collector comes up; the next start sends the outbox.
    using Key = std::tuple<std::string, std::string, std::int64_t>;
    std::mutex mutex;
    std::map<Key, int> received;
    // Declared after the mutex and the map, so it is destroyed before them; its handler refers to
    // both.
    citybus::test::LoopbackServer collector;
    collector.Post("/collect", [&](const httplib::Request& req, httplib::Response& res) {
        const platform::JsonDocument doc = platform::JsonDocument::Parse(req.body);
        // The handler runs on a server thread while the test runs on its own.
        std::lock_guard lock(mutex);
        for (const auto& e : doc.Root().Elements())
            ++received[{e["service"].Text(), e["session"].Text(), e["seq"].AsInt()}];
        res.status = 200;
    });
    platform::AnalyticsClientsOptions next;
    next.dataDir = data;
    next.uploader.collectorUrl = collector.Url("/collect");
    platform::AnalyticsClients::Open(next);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Running out of time does not fail here; undelivered events show up in the checks below.
    while (platform::AnalyticsClients::Outbox().Count() > 0 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    platform::AnalyticsClients::Close();

    std::lock_guard lock(mutex);
    // Must come before the loop, because received[...] inserts a zero entry for a missing key and
    // would change the size. That zero is how a lost event shows; one sent twice shows as 2.
    EXPECT_EQ(received.size(), killed.size());
    for (const auto& d : killed) EXPECT_EQ((received[{d.service, d.session, d.seq}]), 1) << d.event;
    EXPECT_EQ(DumpOf(data), "") << "nothing is left to send again";
}

// What an event carries beside its name, as --analytics-dump shows it, and
// the settings' "Share anonymous usage data" switch across runs.
TEST(AnalyticsE2E, EventsCarryTheInstallAndVersionAndTheSettingsSwitchStopsThem) {
    TempDir dir;
    const std::string data = dir.File("data").string();
    auto run = [&](const std::string& lines) {
        const std::string script = dir.File("script.txt").string();
        citybus::test::WriteFile(script, "wait 1.1\n" + lines + "quit\n");
        auto r = RunGame({"--headless", "--data-dir", data, "--script", script});
        EXPECT_EQ(r.exitCode, 0) << r.err;
    };
    // Returns a value, so it uses EXPECT: a failing ASSERT returns void and would not compile
    // here.
    auto dump = [&] {
        auto d = RunGame({"--analytics-dump", "--data-dir", data});
        EXPECT_EQ(d.exitCode, 0) << d.err;
        return d.out;
    };
    const std::string settings = "click MainMenu/MainPanel/SettingsButton\n";
    // One click flips the switch, so the same line turns sharing off and later on again.
    const std::string share = "click MainMenu/SettingPanel/Box/ShareUsageRow/Value\n";

    const auto versionRun = RunGame({"--version"});
    ASSERT_EQ(versionRun.out.rfind("citybus ", 0), 0u) << versionRun.out;
    // The prefix "citybus " is 8 characters long. For "citybus 1.2" and a newline at index 11, the
    // length is 11 - 8 = 3, giving "1.2".
    const std::string version = versionRun.out.substr(8, versionRun.out.find('\n') - 8);

    run(settings);
    const std::string install = citybus::test::ReadFile(data + "/install_id").substr(0, 32);
    const std::string first = dump();
    std::istringstream lines(first);
    int events = 0;
    for (std::string line; std::getline(lines, line); ++events) {
        const platform::JsonDocument doc = platform::JsonDocument::Parse(line);
        EXPECT_EQ(doc.Root()["install"].Text(), install) << line;
        EXPECT_EQ(doc.Root()["version"].Text(), version) << line;
    }
    // Without this, an empty dump would pass, since the loop would check nothing.
    EXPECT_GT(events, 0) << first;

    // Off: what waited is gone, and neither this run nor the next records.
    run(settings + share);
    // Empty also covers this run's own launch and settings click, made before the switch, and its
    // quit afterwards.
    EXPECT_EQ(dump(), "");
    run(settings);
    EXPECT_EQ(dump(), "");

    // On again: recorded again, under the same install.
    run(settings + share + "click MainMenu/SettingPanel/Box/CloseButton\n" + settings);
    const std::vector<Dumped> again = Parse(dump());
    // Sharing was still off at launch and at the first settings click, so neither appears. Only
    // the second click and the quit follow the switch.
    EXPECT_EQ(EventsOf(again, "flurry"), (std::vector<std::string>{"settings-btn-click", "OnApplicationQuit"}));
    EXPECT_EQ(citybus::test::ReadFile(data + "/install_id").substr(0, 32), install);
}

}  // namespace
