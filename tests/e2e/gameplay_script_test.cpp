// The gameplay scene driven by a script through the real binary: a level
// starts straight from the command line, and the objective, pause and resume
// buttons work by object path.
#include <gtest/gtest.h>

#include "tests/e2e/run_binary.h"
#include "tests/support/temp_dir.h"

namespace {

using citybus::test::RunGame;

// Matches a path from the start of its line up to " [", so neither a longer name nor a deeper path
// counts. The second test covers the first line, which has no line break before it.
bool Listed(const std::string& tree, const std::string& path) {
    return tree.find("\n" + path + " [") != std::string::npos || tree.rfind(path + " [", 0) == 0;
}

TEST(GameplayScript, ObjectiveCloseThenPauseAndResumeByPath) {
    citybus::test::TempDir dir;
    const std::string script = dir.File("pause.txt").string();
    citybus::test::WriteFile(script,
                             "frames 5\n"
                             "tree\n"
                             "click HUD/ObjectivePanel/CloseButton\n"
                             "frames 5\n"
                             "tree\n"
                             "click HUD/GamePlayPanel/PauseButton\n"
                             "frames 5\n"
                             "tree\n"
                             "click HUD/PausePanel/ResumeButton\n"
                             "frames 5\n"
                             "tree\n");
    auto r = RunGame({"--headless", "--level", "0", "--data-dir", dir.File("data").string(), "--script", script});
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // Four trees, one after each step, separated by the start of the next.
    std::vector<std::string> trees;
    // The HUD root's line serves as the divider between trees. Anything a tree lists ahead of it
    // falls into the previous piece, and text before the first one is dropped.
    size_t at = r.out.find("HUD [");
    ASSERT_NE(at, std::string::npos) << r.out.substr(0, 2000);
    while (true) {
        // Starts one past the current mark; searching from `at` itself would find the same line
        // forever.
        const size_t next = r.out.find("HUD [", at + 1);
        // The last piece has no following mark and runs to the end of the output.
        trees.push_back(r.out.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos) break;
        at = next;
    }
    // Checked with ASSERT because the lines below index up to trees[3].
    ASSERT_GE(trees.size(), 4u) << r.out.substr(0, 2000);
    EXPECT_TRUE(Listed(trees[0], "HUD/ObjectivePanel")) << "level 0 opens with its objective";
    EXPECT_TRUE(Listed(trees[0], "Level_00"));
    EXPECT_FALSE(Listed(trees[1], "HUD/ObjectivePanel"));
    EXPECT_TRUE(Listed(trees[1], "HUD/GamePlayPanel"));
    EXPECT_TRUE(Listed(trees[2], "HUD/PausePanel"));
    EXPECT_FALSE(Listed(trees[3], "HUD/PausePanel"));
}

TEST(GameplayScript, EveryLevelStartsFromTheCommandLineWithoutErrors) {
    citybus::test::TempDir dir;
    // The option counts from 0, so 0 to 19 covers the twenty buttons of the level list. The runs
    // share one data folder.
    for (int level = 0; level <= 19; ++level) {
        // No script here: the frame count bounds the run.
        auto r = RunGame({"--headless", "--level", std::to_string(level), "--frames", "30", "--data-dir",
                          dir.File("data").string()});
        EXPECT_EQ(r.exitCode, 0) << "level " << level << ": " << r.err;
        // Looks for "E " at the start of a line, so a capital E inside a message does not count as
        // an error.
        EXPECT_EQ(r.err.find("\nE "), std::string::npos) << "level " << level << " logged an error:\n" << r.err;
    }
}

}  // namespace
