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

// Lets the bot play lists of levels and reads how it went from the table the game prints, one Row
// for each level. The tests keep their own running sum of the cash, where level n pays n * 50 +
// 200, and compare it with the table after each row. The last test has no table and looks for the
// stored totals in the output instead, over two runs that share a data directory.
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
        // A line counts only if all six fields can be read in order, which drops headings and the
        // summary: in "20 of 20 levels complete" the fourth field, "levels", is no number.
        if (in >> r.level >> r.result >> r.seconds >> r.budget >> r.cash >> r.unlocked) rows.push_back(r);
    }
    return rows;
}

TEST(Autoplay, TheBotCompletesEveryLevelInTurnWithinItsBudget) {
    TempDir dir;
    auto run = RunGame({"--headless", "--autoplay", "--levels", "0-19", "--data-dir", dir.File("data").string()}, 900);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    const std::vector<Row> rows = Table(run.out);
    // Stops the test when rows are missing, as the loop indexes all 20.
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
        // The first three levels pay 200, 250 and 300, so the rows show 200, 450 and 750, and the
        // last one 13500.
        EXPECT_EQ(r.cash, cash);
        // Completing level 0 gives 1, and so on up to 19, the last level's index; levels 18 and 19
        // both show 19.
        EXPECT_EQ(r.unlocked, std::min(i + 1, 19));
    }
    EXPECT_NE(run.out.find("20 of 20 levels complete"), std::string::npos) << run.out;
}

TEST(Autoplay, AListIsPlayedInItsOrderInOneRunThroughTheMenus) {
    TempDir dir;
    const std::string data = dir.File("data").string();
    auto run = RunGame({"--headless", "--autoplay", "--levels", "0,4,2,16,7,5", "--data-dir", data}, 600);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    const std::vector<Row> rows = Table(run.out);
    const int order[] = {0, 4, 2, 16, 7, 5};
    ASSERT_EQ(rows.size(), std::size(order)) << run.out;
    int cash = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        EXPECT_EQ(rows[i].level, order[i]);
        EXPECT_EQ(rows[i].result, "complete");
        cash += order[i] * 50 + 200;
        // In this order the levels pay 200, 400, 300, 1000, 550 and 450, so the column runs 200,
        // 600, 900, 1900, 2450, 2900.
        EXPECT_EQ(rows[i].cash, cash);
        // The count moves on only when the newest open level is completed. After level 0 that is
        // level 1, which is not in the list, so the count stays at 1.
        EXPECT_EQ(rows[i].unlocked, 1) << "only level 0 was the frontier";
    }
    EXPECT_NE(run.out.find("6 of 6 levels complete"), std::string::npos) << run.out;
    // Level 0 was picked with its button; the locked ones from the list all the same.
    const std::string log = citybus::test::ReadFile(data + "/citybus.log");
    EXPECT_EQ(log.find("Autoplay: level 0 is not offered"), std::string::npos);
    // All five lie beyond level 1, so each has to leave its own line in the log.
    for (int level : {4, 2, 16, 7, 5})
        EXPECT_NE(log.find("Autoplay: level " + std::to_string(level) + " is not offered by the level list (locked)"),
                  std::string::npos)
            << level;
}

TEST(Autoplay, ReplayingTheFirstLevelPaysAgainAndUnlocksNothingMore) {
    TempDir dir;
    const std::string data = dir.File("data").string();
    auto first = RunGame({"--headless", "--autoplay", "--level", "0", "--data-dir", data});
    EXPECT_EQ(first.exitCode, 0) << first.out << first.err;
    EXPECT_NE(first.out.find("level 0: complete in "), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("CTOTALCASH 200, CUNLOCKEDLEVELS 1"), std::string::npos) << first.out;

    // Uses the same data directory, so this run starts with the 200 and the one unlocked level of
    // the first.
    auto again = RunGame({"--headless", "--autoplay", "--level", "0", "--data-dir", data});
    EXPECT_EQ(again.exitCode, 0) << again.out;
    // The replay pays the full 200 again, which makes 400, while the unlock count stays at 1
    // because level 0 is no longer the newest open level.
    EXPECT_NE(again.out.find("CTOTALCASH 400, CUNLOCKEDLEVELS 1"), std::string::npos) << again.out;
}

}  // namespace
