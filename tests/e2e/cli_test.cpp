/*
 * Runs the built game as a separate process and checks its command line from outside, by exit
 * code, output and the files it leaves. Code 0 stands for a good run, 1 for a script that failed
 * while running and 2 for input refused beforehand. The refusal tests are tables that pair
 * arguments with the message they must produce, fed one by one through RunGame. Tests that need
 * files make them in their own TempDir and keep the data folder there too, so the tests share no
 * state.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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

    // The first entry spells out its type because the element type is deduced from it; the bare
    // braces after it then convert. The entries cover an unknown flag, a missing value, a
    // non-number, a level one past 19, a range running backwards and a zero step.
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
    // "0-3" is a good range and fails just for lack of --autoplay, and the clash of --levels with
    // --level is tried in both orders. No run.txt is written here, so the clash with --script has
    // to be reported without that file. The bad lists have an empty item ("4,,2" and "2,"), a
    // level past 19 or a space.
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
        // Quotes round each argument keep an empty one visible in a failure: the last case reads
        // '--data-dir' ''.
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
    // Code 1, not 2: the script could be read and its lines are well formed, and the missing
    // button shows up when the click is carried out.
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.err.find("no active button at No/Such/Button"), std::string::npos) << failed.err;

    // The log file holds the same line with its time stamp and level.
    const std::string logText = citybus::test::ReadFile(data + "/citybus.log");
    EXPECT_NE(logText.find(" E " + bad + ":2: no active button at No/Such/Button"), std::string::npos) << logText;

    // A script that cannot be read is refused before the run, like a bad flag.
    auto missing = RunGame({"--headless", "--data-dir", data, "--script", dir.File("none.txt").string()});
    EXPECT_EQ(missing.exitCode, 2);
}

// What a person may get wrong in a flag, the settings file or a script line:
// refused with exit code 2 and a message naming the flag, key or line, before
// the run starts; never a crash, a hang or a value quietly taken otherwise.
TEST(Cli, MistakenFlagsSettingsAndScriptLinesAreRefusedNamingWhatIsWrong) {
    TempDir dir;
    struct Case {
        std::vector<std::string> args;  // "{dir}", "{file}": a folder, the file below
        std::string file;               // settings file or script text
        std::string says;
    };
    // Several limits follow from a cap of 10000000 frames. 86400 seconds at a step of 0.001 would
    // be 86400000 frames, so that pair is refused. The longest wait is the cap times the step: at
    // 1/1000 it is 10000 seconds, so 10001 fails, and the 166666 of the default step fits 1/60. A
    // step may be a fraction, but 1/5 is 0.2, over the top of 0.1.
    const std::vector<Case> cases = {
        // Files that are not files.
        {{"--config", "{dir}"}, "", "settings file {dir} is a directory"},
        {{"--script", "{dir}"}, "", "Script {dir} is a directory"},
        {{"--config", "{dir}/none.json"}, "", "cannot be read"},
        // Steps and lengths that ask for billions of frames or none.
        {{"--dt", "1e-300", "--frames", "3"}, "", "--dt needs a frame step from 0.001 to 0.1"},
        {{"--dt", "1e-9"}, "", "--dt needs"},
        {{"--dt", "0.2"}, "", "--dt needs"},
        {{"--dt", "1/5"}, "", "--dt needs"},
        {{"--seconds", "1e8"}, "", "--seconds needs"},
        {{"--seconds", "0x10"}, "", "--seconds needs"},
        {{"--seconds", "0"}, "", "--seconds needs"},
        {{"--seconds", "86400", "--dt", "0.001"}, "", "more than 10000000 frames"},
        {{"--frames", " 5"}, "", "--frames needs a whole number"},
        {{"--frames", "2.9"}, "", "--frames needs a whole number"},
        {{"--frames", "+5"}, "", "--frames needs a whole number"},
        {{"--frames", "10000001"}, "", "--frames needs a whole number"},
        {{"--level", "0x1"}, "", "--level needs"},
        {{"--request-timeout-ms", "0"}, "", "--request-timeout-ms needs milliseconds"},
        {{"--request-timeout-ms", "9223372036854775807"}, "", "--request-timeout-ms needs milliseconds"},
        {{"--data-dir", ""}, "", "--data-dir needs a folder, a text that is not empty"},
        // The settings file by the same rules, naming the key.
        {{"--config", "{file}"}, R"({"requestTimeoutMs": 0})", ": requestTimeoutMs needs milliseconds"},
        {{"--config", "{file}"}, R"({"requestTimeoutMs": -5})", ": requestTimeoutMs needs milliseconds"},
        {{"--config", "{file}"}, R"({"requestTimeoutMs": 9223372036854775807})", ": requestTimeoutMs needs"},
        {{"--config", "{file}"}, R"({"requestTimeoutMs": "3000"})", ": requestTimeoutMs needs"},
        {{"--config", "{file}"}, R"({"connectTimeoutMs": 2.5})", ": connectTimeoutMs needs"},
        {{"--config", "{file}"}, R"({"adsServer": 5})", ": adsServer needs a text"},
        {{"--config", "{file}"}, R"({"dataDir": ""})", ": dataDir needs a folder, a text that is not empty"},
        {{"--config", "{file}"}, R"({"requestTimeoutMS": 10})", "unknown key 'requestTimeoutMS'"},
        {{"--config", "{file}"}, "[1, 2]", "is not a JSON object"},
        // Script lines: decimal numbers, whole where a count is asked, in range.
        {{"--script", "{file}"}, "frames 1\nwait 1e9\n", ":2: wait needs seconds"},
        {{"--script", "{file}"}, "frames 1e10\n", ":1: frames needs a whole number"},
        {{"--script", "{file}"}, "frames 2.9\n", ":1: frames needs a whole number"},
        {{"--script", "{file}"}, "wait 0x10\n", ":1: wait needs seconds"},
        {{"--script", "{file}"}, "wait -1\n", ":1: wait needs seconds"},
        {{"--script", "{file}"}, "wait 200000\n", ":1: wait needs seconds, a decimal number from 0 to 166666"},
        {{"--dt", "1/1000", "--script", "{file}"}, "wait 10001\n", ":1: wait needs seconds, a decimal number from 0 to 10000"},
        {{"--script", "{file}"}, "hold HUD/Pedal\n", ":1: 'hold' takes 2 argument(s)"},
        {{"--script", "{file}"}, "key Nope tap\n", ":1: unknown key 'Nope'"},
        {{"--script", "{file}"}, "autoplay maybe\n", ":1: autoplay takes on or off"},
    };
    // The folder has to exist, or the first two cases would name a missing path instead of a
    // directory.
    const std::string folder = dir.File("folder").string();
    std::filesystem::create_directory(folder);
    const std::string file = dir.File("input").string();
    // Works on its own copy and goes on searching behind the text just inserted, so a path that
    // itself held the placeholder would not be expanded without end. "{dir}/none.json" becomes the
    // folder's path followed by /none.json.
    auto fill = [&](std::string text) {
        for (const auto& [from, to] : {std::pair{std::string("{dir}"), folder}, {std::string("{file}"), file}})
            for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
                text.replace(at, from.size(), to);
        return text;
    };
    for (const Case& c : cases) {
        // The common flags come first, so in the empty --data-dir case the flag appears twice and
        // the second, empty one must still be refused.
        std::vector<std::string> args = {"--headless", "--data-dir", dir.File("data").string()};
        for (const std::string& a : c.args) args.push_back(fill(a));
        SCOPED_TRACE(args.back() + (c.file.empty() ? "" : " with " + c.file));
        // Written even when the case has no text, so that the previous case's text does not carry
        // over.
        citybus::test::WriteFile(file, c.file);
        auto r = RunGame(args, 20);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_NE(r.err.find(fill(c.says)), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST(Cli, ASettingsFileWithGoodValuesIsUsedAndFlagsOverrideIt) {
    TempDir dir;
    const std::string settings = dir.File("settings.json").string();
    // The path is spliced between two raw strings without JSON escaping, so it must hold no quote
    // or backslash.
    citybus::test::WriteFile(settings, R"({"requestTimeoutMs": 2500, "connectTimeoutMs": 400, "dataDir": ")" +
                                           dir.File("fromFile").string() + R"("})");
    auto fromFile = RunGame({"--headless", "--frames", "1", "--config", settings});
    EXPECT_EQ(fromFile.exitCode, 0) << fromFile.err;
    // The log file appears in the data folder in use, so finding it here shows that dataDir was
    // read from the settings.
    EXPECT_TRUE(std::filesystem::exists(dir.File("fromFile/citybus.log")));
    // A second folder name keeps the first run's log from passing for this one. The step 1/120 is
    // about 0.0083, inside the allowed 0.001 to 0.1.
    auto overridden = RunGame({"--headless", "--frames", "1", "--dt", "1/120", "--config", settings, "--data-dir",
                               dir.File("fromFlag").string()});
    EXPECT_EQ(overridden.exitCode, 0) << overridden.err;
    EXPECT_TRUE(std::filesystem::exists(dir.File("fromFlag/citybus.log")));
}

}  // namespace
