// The driver bot plays the built game headless, through the same controls a
// player has, on the real physics.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/run_binary.h"
#include "tests/support/temp_dir.h"

using citybus::test::RunGame;
using citybus::test::TempDir;

namespace {

struct Row {
    int level = -1;
    std::string result;
    double seconds = 0, budget = 0;
    int cash = 0, unlocked = 0;
};

// The rows of the --levels table.
std::vector<Row> Table(const std::string& out) {
    std::vector<Row> rows;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        Row r;
        if (in >> r.level >> r.result >> r.seconds >> r.budget >> r.cash >> r.unlocked) rows.push_back(r);
    }
    return rows;
}

TEST(Autoplay, TheBotCompletesEveryLevelInTurnWithinItsBudget) {
    TempDir dir;
    auto run = RunGame({"--headless", "--autoplay", "--levels", "0-19", "--data-dir", dir.File("data").string()}, 900);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    const std::vector<Row> rows = Table(run.out);
    ASSERT_EQ(rows.size(), 20u) << run.out;
    int cash = 0;
    for (int i = 0; i < 20; ++i) {
        const Row& r = rows[static_cast<size_t>(i)];
        SCOPED_TRACE("level " + std::to_string(i));
        EXPECT_EQ(r.level, i);
        EXPECT_EQ(r.result, "complete");
        EXPECT_LE(r.seconds, r.budget);
        // Each completion pays once, and playing in order unlocks the next.
        cash += i * 50 + 200;
        EXPECT_EQ(r.cash, cash);
        EXPECT_EQ(r.unlocked, std::min(i + 1, 19));
    }
    EXPECT_NE(run.out.find("20 of 20 levels complete"), std::string::npos) << run.out;
}

TEST(Autoplay, ReplayingTheFirstLevelPaysAgainAndUnlocksNothingMore) {
    TempDir dir;
    const std::string data = dir.File("data").string();
    auto first = RunGame({"--headless", "--autoplay", "--level", "0", "--data-dir", data});
    EXPECT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_NE(first.out.find("level 0: complete in "), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("CTOTALCASH 200, CUNLOCKEDLEVELS 1"), std::string::npos) << first.out;

    auto again = RunGame({"--headless", "--autoplay", "--level", "0", "--data-dir", data});
    EXPECT_EQ(again.exitCode, 0) << again.out;
    EXPECT_NE(again.out.find("CTOTALCASH 400, CUNLOCKEDLEVELS 1"), std::string::npos) << again.out;
}

}  // namespace
