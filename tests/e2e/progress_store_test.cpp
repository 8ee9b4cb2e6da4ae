// The progress store as the built game uses it: two instances on one data
// folder, and a folder whose store cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <string>

#include "platform/prefs/player_prefs.h"
#include "tests/e2e/run_binary.h"
#include "tests/support/temp_dir.h"

using citybus::test::RunGame;
using citybus::test::TempDir;

namespace {

TEST(ProgressStore, TwoInstancesPlayingAtOnceBothGetPaid) {
    TempDir dir;
    const std::string data = dir.File("data").string();
    auto play = [&] { return RunGame({"--headless", "--autoplay", "--level", "0", "--data-dir", data}); };
    // RunGame blocks until the game exits, so each run gets its own thread; a deferred launch
    // would play them one after the other at get().
    auto first = std::async(std::launch::async, play);
    auto second = std::async(std::launch::async, play);
    const auto a = first.get(), b = second.get();
    EXPECT_EQ(a.exitCode, 0) << a.out << a.err;
    EXPECT_EQ(b.exitCode, 0) << b.out << b.err;

    auto store = platform::PrefsStore::Open(data);
    // One run pays 200. If one instance overwrote the other's total instead of adding to it, this
    // would read 200, not 400.
    EXPECT_EQ(store->GetInt("CTOTALCASH"), 400);
    // Both runs finish the same level 0, so the unlock counts once.
    EXPECT_EQ(store->GetInt("CUNLOCKEDLEVELS"), 1);
    // The instance that finished last saw the other's reward too.
    const bool lastSawBoth = a.out.find("CTOTALCASH 400") != std::string::npos ||
                             b.out.find("CTOTALCASH 400") != std::string::npos;
    EXPECT_TRUE(lastSawBoth) << a.out << b.out;
}

TEST(ProgressStore, AStoreThatCannotBeWrittenPlaysWithTheSavedProgressAndSaysNotSaved) {
    TempDir dir;
    const std::string data = dir.File("data").string();
    auto before = RunGame({"--headless", "--autoplay", "--level", "0", "--data-dir", data});
    ASSERT_EQ(before.exitCode, 0) << before.out << before.err;
    // SQLite keeps the shared memory of a write-ahead log in a file of this name. A directory in
    // its place cannot be opened as that file, which breaks the store even for a user whom file
    // permissions do not stop.
    std::filesystem::create_directory(data + "/prefs.sqlite3-shm");

    auto run = RunGame({"--headless", "--autoplay", "--level", "0", "--data-dir", data});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.out.find("level 0: complete in "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("CTOTALCASH 200, CUNLOCKEDLEVELS 1, not saved"), std::string::npos) << run.out;
    // Each search resumes one character past the last match; without that step the loop would find
    // the same message forever.
    std::string::size_type at = 0;
    int said = 0;
    while ((at = run.err.find("progress will not be saved", at)) != std::string::npos) ++said, ++at;
    EXPECT_EQ(said, 1) << run.err;
    EXPECT_FALSE(std::filesystem::exists(data + "/prefs.sqlite3-wal"));
}

}  // namespace
