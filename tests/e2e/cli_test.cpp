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
