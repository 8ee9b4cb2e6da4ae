// `citybus lint` through the built binary: the sample maker's folder is
// clean (the maker's CI runs exactly this), a broken document names its
// pointer and what the game does, --json is JSON for CI, and the exit codes.
// It runs as a player would type it, without --verbose.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/json/json.h"
#include "tests/e2e/run_binary.h"
#include "tests/support/temp_dir.h"

namespace {

using citybus::test::RunGameQuiet;
using citybus::test::TempDir;
using citybus::test::WriteFile;

// CITYBUS_SOURCE_DIR must be set in the environment: getenv returns null for an unset variable,
// and a std::string cannot be built from null.
std::string Sample() { return std::string(std::getenv("CITYBUS_SOURCE_DIR")) + "/examples/maker"; }

TEST(LintCli, TheSampleMakersFolderIsClean) {
    const auto run = RunGameQuiet({"lint", Sample()}, 60);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    // The whole of stdout is compared, so adding a checked file to the sample folder changes the
    // count here, and the total of 4 (these 3 plus the broken one) in the next test.
    EXPECT_EQ(run.out, "3 files checked: no problems\n");
}

TEST(LintCli, FindingsExitCodesAndJson) {
    TempDir dir;
    const std::string broken = dir.File("com.citybus.game.json").string();
    // Two mistakes are planted: "admob" at index 1 of Network, hence the pointer ending in /1, and
    // no MainMenuPlay placeholder.
    WriteFile(broken, R"({"AllEnabled": true, "TestMode": true, "AdIDs": {"AdmobInterstitialID": "u"},
        "AdType": {"Interstitial": {"placeholder": {"PauseBtn": {"Network": ["Admob", "admob"]}}}}})");
    const std::string notes = dir.File("notes.json").string();
    // Valid JSON with no key to tell its kind by: exit 2 when linted alone, but 1 once --kind
    // analytics settles the question.
    WriteFile(notes, "{}");

    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string fragment;
    };
    // Exit 1 means the files were read and problems found; 2 means a file could not be judged or
    // the command line was wrong.
    const std::vector<Case> cases = {
        {{"lint", broken}, 1,
         broken + ": /AdType/Interstitial/placeholder/PauseBtn/Network/1: \"admob\" reads as NONE (network names are "
                  "case-sensitive: \"Admob\")\n"},
        {{"lint", broken}, 1, "placeholder MainMenuPlay is missing: the game asks for it when Play is pressed"},
        {{"lint", Sample(), broken}, 1, "4 files checked: "},
        {{"lint", dir.File("none.json").string()}, 2, "none.json: cannot be read"},
        {{"lint", notes}, 2, "its kind cannot be told"},
        {{"lint", "--kind", "analytics", notes}, 1, "/AnalyticsEnabled: missing: analytics are off for every player"},
        {{"lint", "--kind", "ads", notes}, 2, "--kind needs one of"},
        {{"lint"}, 2, "name at least one file or folder"},
        {{"lint", "--verbose", broken}, 2, "unknown option '--verbose'"},
    };
    for (const Case& c : cases) {
        const auto run = RunGameQuiet(c.args, 60);
        EXPECT_EQ(run.exitCode, c.exit) << c.fragment << "\n" << run.out << run.err;
        // Both streams are joined, so a case need not say which one carries its message.
        EXPECT_NE((run.out + run.err).find(c.fragment), std::string::npos) << run.out << run.err;
    }

    const auto json = RunGameQuiet({"lint", "--json", broken, notes}, 60);
    // The broken file alone gives 1 and the notes alone give 2; together the 2 wins.
    EXPECT_EQ(json.exitCode, 2);
    const platform::JsonDocument doc = platform::JsonDocument::Parse(json.out);
    ASSERT_TRUE(doc.IsValid()) << json.out;
    const auto files = doc.Root()["files"];
    // Fatal on a mismatch, because both entries are indexed below, in argument order.
    ASSERT_EQ(files.Size(), 2u);
    EXPECT_EQ(files[0]["kind"].Text(), "mediation");
    EXPECT_EQ(files[0]["findings"][std::size_t{0}]["pointer"].Text(), "/AdType/Interstitial/placeholder/PauseBtn/Network/1");
    EXPECT_TRUE(files[1]["kind"].IsNull());
    EXPECT_NE(files[1]["unreadable"].Text().find("kind cannot be told"), std::string::npos);
    // The file of unknown kind adds nothing to problems; it is counted only under unreadable.
    EXPECT_EQ(doc.Root()["problems"].AsInt(), static_cast<int>(files[0]["findings"].Size()));
    EXPECT_EQ(doc.Root()["unreadable"].AsInt(), 1);
}

}  // namespace
