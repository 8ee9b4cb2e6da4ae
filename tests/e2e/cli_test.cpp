#include <gtest/gtest.h>

#include "tests/e2e/run_binary.h"
#include "tests/support/temp_dir.h"

using citybus::test::RunGame;
using citybus::test::TempDir;

namespace {

TEST(Cli, HelpVersionAndUnknownFlags) {
    auto help = RunGame({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--autoplay"), std::string::npos);
    EXPECT_EQ(RunGame({"--version"}).exitCode, 0);

    for (std::vector<std::string> bad : {std::vector<std::string>{"--bogus"}, {"--frames"}, {"--frames", "x"},
                                         {"--level", "20"}, {"--levels", "5-2"}, {"--dt", "0"}}) {
        auto r = RunGame(bad);
        EXPECT_EQ(r.exitCode, 2) << bad[0];
        EXPECT_NE(r.err.find("citybus: "), std::string::npos) << bad[0];
    }
}

TEST(Cli, LevelsOnlyWithAutoplayAndNeverBesideLevelOrAScriptAndNoEmptyDataDir) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--levels", "0-3"}, "--levels needs --autoplay"},
        {{"--levels", "4,2"}, "--levels needs --autoplay"},
        {{"--autoplay", "--levels", "0-3", "--level", "2"}, "--levels and --level cannot be used together"},
        {{"--level", "2", "--autoplay", "--levels", "4,2"}, "--levels and --level cannot be used together"},
        {{"--autoplay", "--levels", "4,2", "--script", "run.txt"}, "--levels and --script cannot be used together"},
        {{"--autoplay", "--levels", "4,,2"}, "--levels needs a range like 0-19 or a list"},
        {{"--autoplay", "--levels", "4,20"}, "--levels needs a range like 0-19 or a list"},
        {{"--autoplay", "--levels", "4, 2"}, "--levels needs a range like 0-19 or a list"},
        {{"--autoplay", "--levels", "2,"}, "--levels needs a range like 0-19 or a list"},
        {{"--data-dir", ""}, "--data-dir needs a folder"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += "'" + a + "' ";
        auto r = RunGame(c.args);
        EXPECT_EQ(r.exitCode, 2) << shown;
        EXPECT_NE(r.err.find(std::string("citybus: ") + c.message), std::string::npos) << shown << r.err;
    }
}

TEST(Cli, ScriptErrorsMakeTheRunExitOne) {
    TempDir dir;
    const std::string ok = dir.File("ok.txt").string(), bad = dir.File("bad.txt").string();
    citybus::test::WriteFile(ok, "frames 2\ntree\n");
    citybus::test::WriteFile(bad, "frames 2\nclick No/Such/Button\nframes 1\n");
    const std::string data = dir.File("data").string();

    auto good = RunGame({"--headless", "--data-dir", data, "--script", ok});
    EXPECT_EQ(good.exitCode, 0) << good.err;

    auto failed = RunGame({"--headless", "--data-dir", data, "--script", bad});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.err.find("no active button at No/Such/Button"), std::string::npos) << failed.err;

    // The log file holds the same line with its time stamp and level.
    const std::string logText = citybus::test::ReadFile(data + "/citybus.log");
    EXPECT_NE(logText.find(" E " + bad + ":2: no active button at No/Such/Button"), std::string::npos) << logText;

    auto missing = RunGame({"--headless", "--data-dir", data, "--script", dir.File("none.txt").string()});
    EXPECT_EQ(missing.exitCode, 1);
}

}  // namespace
