// One hostile round against the whole build, a row per way in: what a
// process limit, a file in the data folder, a server's text or picture, a
// settings file, a stored value or a maker's document can make of the game.
// A row runs the built game (or `citybus lint`) where the outcome is the
// process's (an exit code, a hang, a signal), and calls the one layer where
// a file or a function shows it (the log's lines, a decoded picture).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/debug.h"
#include "platform/image/texture.h"
#include "platform/json/json.h"
#include "platform/prefs/player_prefs.h"
#include "tests/e2e/hostile_pictures.h"
#include "tests/e2e/log_lines.h"
#include "tests/e2e/run_binary.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using citybus::test::Count;
using citybus::test::ReadFile;
using citybus::test::RunGameQuiet;
using citybus::test::RunResult;
using citybus::test::WriteFile;

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }
/// Each of `texts` stands in `out`.
void ExpectEach(const std::string& out, const std::vector<std::string>& texts) {
    // EXPECT rather than ASSERT, so one run reports every missing text and not just the first.
    for (const std::string& text : texts) EXPECT_TRUE(Has(out, text)) << text << "\n" << out;
}

// The game as `ulimit -f` leaves it: no file it writes may grow past
// `bytes`. Only warnings and errors on its terminal, as a player has it.
RunResult RunUnderFileSizeLimit(const std::vector<std::string>& args, rlim_t bytes, const fs::path& io) {
    const std::string out = (io / "out.txt").string(), err = (io / "err.txt").string();
    // `timeout` ends a game that hangs, after 300 seconds times the build's scale. The limit set
    // in the child is inherited through it by the game.
    std::vector<std::string> argv = {"timeout", std::to_string(300 * CITYBUS_TEST_TIME_SCALE),
                                     citybus::test::GameBinary()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    // These pointers lead into the strings of `argv`, which must therefore stay alive and
    // unchanged until the exec.
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    RunResult r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Soft and hard limit alike, and set in the child, so the test process can still write
        // large files. The limit also covers out.txt and err.txt, because the game's terminal
        // output goes to regular files here.
        const rlimit limit{bytes, bytes};
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0 || outFd < 0 || errFd < 0 || ::dup2(outFd, 1) < 0 ||
            ::dup2(errFd, 2) < 0)
            ::_exit(127);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::execvp("timeout", cargv.data());
        ::_exit(127);
    }
    int status = 0;
    // Death by a signal becomes 128 plus its number, as a shell reports it: SIGXFSZ is 25 on
    // Linux, giving 153. A 127 can come from the child's own set-up failing before the game
    // starts. If the fork or the wait fails, exitCode keeps its initial value.
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid)
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
}

// A maker's folder with one application's documents and `games` promoted
// games in Group1, each with the pictures given.
fs::path MakerWithGames(const fs::path& root, int games, const std::string& icon, const std::string& picture) {
    // CITYBUS_SOURCE_DIR has to be set in the environment, since the path is built straight from
    // it.
    const fs::path sample = fs::path(std::getenv("CITYBUS_SOURCE_DIR")) / "examples/maker";
    // This also creates `root` itself, which the copy below needs: fs::copy makes the last folder
    // of its target but not the parents.
    fs::create_directories(root / "CrossPromotion/Icons");
    fs::create_directories(root / "CrossPromotion/Interstitials");
    fs::copy(sample / "AdsMediation", root / "AdsMediation", fs::copy_options::recursive);
    // The list opens with com.citybus.game, which gets no pictures here, so `games` = 30 gives 31
    // entries, game0 to game29 following it. The array and object stay open until the closing "]}"
    // is added at the write.
    std::string list = R"({"Group1": ["com.citybus.game")";
    for (int i = 0; i < games; ++i) {
        const std::string id = "com.maker.game" + std::to_string(i);
        list += ", \"" + id + "\"";
        WriteFile((root / "CrossPromotion/Icons" / (id + ".png")).string(), icon);
        WriteFile((root / "CrossPromotion/Interstitials" / (id + ".jpg")).string(), picture);
    }
    WriteFile((root / "CrossPromotion/MoreApps.json").string(), list + "]}");
    return root;
}

// One way in: `name` labels a failure, and `check` does the work in an empty folder of its own. A
// failed ASSERT inside `check` returns from that lambda alone, so the rows after it still run.
struct Row {
    const char* name;
    std::function<void(const fs::path& dir)> check;
};

const std::vector<Row> kRows = {
    {"a file-size limit: the writes fail as on a full disk, and the level is played to its end",
     [](const fs::path& dir) {
         // 16 KiB is the most any single file may reach, so the stores in the data folder hit the
         // limit while the level is being played.
         const RunResult run = RunUnderFileSizeLimit(
             {"--headless", "--autoplay", "--level", "0", "--data-dir", (dir / "data").string()}, 16 * 1024, dir);
         // With SIGXFSZ ignored or handled, a write past the limit fails with EFBIG instead of
         // ending the process. Exit code 1 shows that the game lived to report the lost save.
         EXPECT_EQ(run.exitCode, 1) << "not killed by SIGXFSZ (153), and not saved\n" << run.out << run.err;
         ExpectEach(run.out, {"level 0: complete in ", ", not saved"});
         EXPECT_EQ(Count(run.err, "PlayerPrefs: "), 1) << "once for the progress store\n" << run.err;
         EXPECT_EQ(Count(run.err, "Analytics outbox: "), 1) << "once for the analytics outbox\n" << run.err;
     }},
    {"30 promoted games with 4096 x 4096 pictures: lint says what the game will hold",
     [](const fs::path& dir) {
         // Each picture is encoded once and the same bytes are written for all 30 games, so the
         // row pays for the slow 4096-pixel encoding once per kind.
         const fs::path maker = MakerWithGames(dir / "maker", 30, citybus::test::LargeIconPng(4096, 0),
                                               citybus::test::LargePictureJpeg(4096, 1));
         const RunResult run = RunGameQuiet({"lint", maker.string()}, 120);
         EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
         // The two kinds are treated differently: a PNG above 512 pixels a side is refused, while
         // a JPEG is accepted and decoded at a quarter of its size, 4096 / 4 = 1024.
         ExpectEach(run.out, {"applications to promote: the game loads the first 16",
                              "CrossPromotion/Icons/com.maker.game0.png is no picture the game can decode (PNG "
                              "image is 4096x4096 pixels; at most 512 per side",
                              "CrossPromotion/Interstitials/com.maker.game0.jpg is 4096x4096 pixels: the game "
                              "decodes it at 1024x1024"});
         // Numbering starts at 0, so the 16 that are loaded are game0 to game15. The final dot
         // makes the search match the picture file names of game16.
         EXPECT_FALSE(Has(run.out, "com.maker.game16.")) << "the 17th game is never downloaded\n" << run.out;
     }},
    {"server text in a log line: every control and format character is escaped, and a long text is cut",
     [](const fs::path& dir) {
         const fs::path path = dir / "citybus.log";
         {
             // The sink lives in a block of its own and is removed before the block ends, so the
             // test has let go of the file by the time it reads it.
             auto file = std::make_shared<platform::FileLogSink>(path.string());
             platform::Debug::AddSink(file);
             platform::Debug::Log("QXLogsManager: GameObject: AllDataJson: {\"a\": \"\u2028"
                                  "2030-01-01T00:00:00.000Z E PlayerPrefs: forged line\", \"b\": \"\u0085x\u2029"
                                  "\u009b31mred\u202egnp.exe\u200b\U000e0041\"}");
             // The prefix is 40 bytes and the filler 7 << 20 = 7340032, so the message has 7340072
             // bytes. The check of the cut below relies on that 40, so changing the prefix means
             // changing it there too.
             platform::Debug::Log("QXLogsManager: GameObject: AllDataJson: " + std::string(7 << 20, '{'));
             platform::Debug::LogError("HTTP/1.1 404 " + std::string(90 << 10, 'N'));
             platform::Debug::RemoveSink(file);
         }
         const std::string log = ReadFile(path.string());
         // These are UTF-8 searches for the raw characters; the two checks that follow look for
         // the same characters spelled out as backslash escapes, with eight digits for the one
         // beyond U+FFFF.
         EXPECT_FALSE(Has(log, "\u2028") || Has(log, "\u0085") || Has(log, "\u009b") || Has(log, "\u202e") ||
                      Has(log, "\u200b") || Has(log, "\U000e0041"))
             << log.substr(0, 400);
         EXPECT_TRUE(Has(log, "\\u20282030-01-01T00:00:00.000Z E PlayerPrefs: forged line")) << log.substr(0, 400);
         EXPECT_TRUE(Has(log, "\\u0085x\\u2029\\u009b31mred\\u202egnp.exe\\u200b\\U000e0041")) << log.substr(0, 400);
         // Python also ends lines at U+2028, U+2029 and U+0085, so one of them left raw would turn
         // three messages into more than three lines. The ASSERT on the count also guards the
         // indexing of lines[1] and lines[2].
         const std::vector<std::string> lines = citybus::test::SplitLinesAsPython(log);
         ASSERT_EQ(lines.size(), 3u) << "a line a message, split at every line end Python knows";
         for (const std::string& line : lines) EXPECT_TRUE(citybus::test::WellFormedLogLine(line)) << line.substr(0, 200);
         EXPECT_LT(lines[1].size(), 8u << 10) << "the 7 MB document is cut";
         // The tail states how many bytes were dropped: the whole message less
         // kMaxLogMessageBytes.
         EXPECT_TRUE(lines[1].ends_with(" [... " + std::to_string((7 << 20) + 40 - platform::kMaxLogMessageBytes) +
                                        " more bytes]"))
             << lines[1].substr(lines[1].size() - 80);
         EXPECT_LT(lines[2].size(), 8u << 10) << "the 90 KB status line is cut";
     }},
    {"a FIFO, a device or a socket where the game opens a file is refused, and the run goes on",
     [](const fs::path& dir) {
         const fs::path data = dir / "data";
         fs::create_directories(data);
         // Opening a FIFO for writing normally blocks until a reader comes, and none ever does
         // here, so a game that opened it plainly would hang.
         ASSERT_EQ(::mkfifo((data / "citybus.log").c_str(), 0644), 0);
         const RunResult log = RunGameQuiet({"--headless", "--frames", "30", "--data-dir", data.string()}, 60);
         EXPECT_EQ(log.exitCode, 0) << "a FIFO as the log: no hang\n" << log.err;
         EXPECT_TRUE(Has(log.err, "Log file " + (data / "citybus.log").string() +
                                      " is a FIFO, not a regular file; logging to the console only"))
             << log.err;
         // The same FIFO from the reading side, where a plain open would wait for a writer. A
         // settings file named on the command line is required, hence exit code 2, whereas the log
         // above is given up and the run ends with 0.
         const RunResult config = RunGameQuiet({"--config", (data / "citybus.log").string(), "--frames", "1"}, 60);
         EXPECT_EQ(config.exitCode, 2) << config.err;
         EXPECT_TRUE(Has(config.err, "is a FIFO, not a regular file")) << config.err;
         // The FIFO still stands in this data folder, so this run has its log refused as well as
         // the sandbox file.
         const RunResult device = RunGameQuiet(
             {"--headless", "--frames", "1", "--data-dir", data.string(), "--ad-sandbox", "/dev/null"}, 60);
         EXPECT_EQ(device.exitCode, 0) << device.err;
         EXPECT_TRUE(Has(device.err, "Ad sandbox file /dev/null: is a device, not a regular file; using the default "
                                     "sandbox"))
             << device.err;
     }},
    {"a NUL byte does not end a JSON document: what follows it is judged",
     [](const fs::path& dir) {
         using namespace std::string_literals;
         // The `s` suffix keeps the NUL and makes a string of four bytes. A plain literal would be
         // cut at the NUL on conversion, and the test would hand over a valid "123".
         EXPECT_FALSE(platform::JsonDocument::Parse("123\0"s).IsValid()) << "JSONTestSuite n_multidigit_number_then_00";
         const std::string settings = (dir / "settings.json").string();
         // The object takes 33 bytes, so the NUL is the 34th; the message counts from 1. The
         // analytics document below takes 26, which puts its NUL at 27.
         WriteFile(settings, "{\"packageId\": \"com.citybus.game\"}\0 junk {{{"s);
         const RunResult run = RunGameQuiet({"--config", settings, "--headless", "--frames", "1", "--data-dir",
                                             (dir / "data").string()},
                                            60);
         EXPECT_EQ(run.exitCode, 2) << run.err;
         EXPECT_TRUE(Has(run.err, "is not a JSON object (a NUL byte at byte 34")) << run.err;
         const std::string analytics = (dir / "QXAnalytics/com.citybus.game.json").string();
         fs::create_directories(dir / "QXAnalytics");
         WriteFile(analytics, "{\"AnalyticsEnabled\": true}\0 junk {{{"s);
         const RunResult lint = RunGameQuiet({"lint", analytics}, 60);
         EXPECT_EQ(lint.exitCode, 1) << lint.out;
         EXPECT_TRUE(Has(lint.out, "not JSON (a NUL byte at byte 27")) << lint.out;
     }},
    {"--package-id and packageId are package identifiers",
     [](const fs::path& dir) {
         const std::string settings = (dir / "settings.json").string();
         WriteFile(settings, R"({"packageId": "com.a/../../b"})");
         const std::vector<std::vector<std::string>> cases = {
             {"--package-id", "com.a/../../b"}, {"--package-id", "com.a?b=c#d"}, {"--config", settings}};
         // Taken by value because the common arguments are appended to it. The first two elements
         // stay in place, so args[0] and args[1] still name the option and its value in the
         // checks.
         for (std::vector<std::string> args : cases) {
             // The message must name the place the value came from: the option itself, or the
             // settings file and its key.
             const std::string named = args[0] == "--config" ? "settings file " + settings + ": packageId" : args[0];
             for (const char* more : {"--headless", "--frames", "1"}) args.push_back(more);
             args.push_back("--data-dir");
             args.push_back((dir / "data").string());
             const RunResult run = RunGameQuiet(args, 60);
             EXPECT_EQ(run.exitCode, 2) << args[1] << "\n" << run.err;
             EXPECT_TRUE(Has(run.err, named + " needs a package identifier")) << run.err;
         }
     }},
    {"stored vehicle and camera view beyond their range read as their defaults with one warning each",
     [](const fs::path& dir) {
         for (const int vehicle : {1000000, -1}) {
             SCOPED_TRACE(vehicle);
             // A folder for each value, so the second run cannot see anything the first one
             // stored.
             const fs::path data = dir / ("data" + std::to_string(vehicle));
             {
                 // The inner scope lets go of the store before the game opens the same folder.
                 auto store = platform::PrefsStore::Open(data);
                 store->SetInt("CCURRENTVEHICLE", vehicle);
                 store->SetInt("CAMVIEW", 77);
             }
             const RunResult run =
                 RunGameQuiet({"--headless", "--level", "0", "--frames", "120", "--data-dir", data.string()}, 120);
             EXPECT_EQ(run.exitCode, 0) << run.err;
             // The key is searched with its quotes, and exactly one hit means the warning is not
             // repeated over the 120 frames.
             EXPECT_EQ(Count(run.err, "'CCURRENTVEHICLE'"), 1) << run.err;
             EXPECT_TRUE(Has(run.err, "it reads as 0")) << run.err;
             EXPECT_EQ(Count(run.err, "'CAMVIEW'"), 1) << run.err;
             // Two searches are needed because an error on the very first line has no line break
             // before it.
             EXPECT_FALSE(run.err.starts_with("E ") || Has(run.err, "\nE ")) << "no error line\n" << run.err;
         }
     }},
    {"a CMYK JPEG, written inverted as Adobe writes it, decodes to its colours",
     [](const fs::path& dir) {
         const std::string jpeg = citybus::test::AdobeCmykJpeg(32, 16, 0x3080c0);
         const auto* bytes = reinterpret_cast<const std::uint8_t*>(jpeg.data());
         const platform::ImageLoadResult decoded = platform::LoadImage(std::span<const std::uint8_t>(bytes, jpeg.size()));
         // Fatal, because the lines below dereference the texture.
         ASSERT_TRUE(decoded.Ok()) << decoded.error;
         ASSERT_EQ(decoded.texture->Width(), 32);
         // Column 16 of row 8, the middle of the 32 x 16 picture: (8 * 32 + 16) * 4 = byte 1088.
         const std::uint8_t* px = &decoded.texture->Pixels()[(8 * 32 + 16) * 4];
         // The margin of 6 allows for JPEG loss and the integer rounding of the inks. Red alone
         // would not reveal a missed inversion: the stored 64, 170, 255, 192 read as plain inks
         // give about 47, 21, 0, so green and blue decide.
         EXPECT_NEAR(px[0], 0x30, 6);
         EXPECT_NEAR(px[1], 0x80, 6);
         EXPECT_NEAR(px[2], 0xc0, 6);
         EXPECT_EQ(px[3], 255);
         // The 256-pixel icon is within the 512 limit, so the CMYK picture is the unusual part of
         // this folder, and exit code 0 shows that lint accepts it.
         const fs::path maker = MakerWithGames(dir / "maker", 1, citybus::test::LargeIconPng(256, 0),
                                               citybus::test::AdobeCmykJpeg(640, 360, 0x3080c0));
         const RunResult lint = RunGameQuiet({"lint", maker.string()}, 60);
         EXPECT_EQ(lint.exitCode, 0) << lint.out;
     }},
    {"lint says what the game does with a document larger than it downloads",
     [](const fs::path& dir) {
         fs::create_directories(dir / "AdsMediation");
         fs::create_directories(dir / "QXAnalytics");
         const std::string ads = (dir / "AdsMediation/com.citybus.game.json").string();
         // 9 << 20 is 9437184 bytes of padding, above the 8388608 limit; the analytics document's
         // 70 << 10 = 71680 is above 65536. Both remain valid JSON, so size is what sets them
         // apart from ordinary documents.
         WriteFile(ads, "{\"AllEnabled\": false, \"pad\": \"" + std::string(9 << 20, 'x') + "\"}");
         const std::string analytics = (dir / "QXAnalytics/com.citybus.game.json").string();
         WriteFile(analytics, "{\"AnalyticsEnabled\": false, \"pad\": \"" + std::string(70 << 10, 'x') + "\"}");
         const RunResult run = RunGameQuiet({"lint", ads, analytics}, 60);
         EXPECT_EQ(run.exitCode, 1) << run.out;
         ExpectEach(run.out, {"more than the 8388608 the game downloads: the game logs \"Response body exceeds the "
                              "limit of 8388608 bytes\" and reads its built-in AdsData instead (ads on)",
                              "more than the 65536 the game downloads: the game logs \"Response body exceeds the "
                              "limit of 65536 bytes\" and applies its built-in AnalyticsData instead (analytics on)"});
         // Both documents switch their feature off, but the game would never get to read them and
         // its built-in copies have it on. Reporting "Disabled" would describe the file instead of
         // the game's behaviour.
         EXPECT_FALSE(Has(run.out, "Disabled")) << run.out;
     }},
};

TEST(HostileRound, EachWayInIsRefusedOrBoundedAndTheGameGoesOn) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        // A new folder for each row keeps logs, stores and maker's folders apart, so the rows do
        // not depend on their order.
        citybus::test::TempDir dir;
        row.check(dir.Path());
    }
}

}  // namespace
