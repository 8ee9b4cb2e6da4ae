/*
 * Turns the command line and an optional JSON settings file into Options, reporting trouble as an
 * error text that is empty on success. One table, kSettings, describes the settings and drives the
 * file reader, the matching flags and their messages. ParseCommandLine loads the file first, lets
 * the flags write over it, checks combinations of options, and fills in default paths last.
 * HelpText builds its text from the same flag definitions, and ReadSettingsText can either stop at
 * the first fault or collect them all as findings.
 */
#include "app/cli.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "ads/PackageIdentifier.h"
#include "app/cli_validators.h"
#include "platform/app/checked_input.h"
#include "platform/json/findings.h"
#include "platform/json/json.h"

namespace app {
namespace {

using platform::Settings;

// Counts on the command line are strict whole numbers in range (no " 5",
// "+5", "0x10" or "2.9").
bool ToInt(const std::string& s, int& out, int lo, int hi) {
    const auto v = platform::ParseWholeNumber(s, lo, hi);
    // Written only on success, so a refused text leaves the caller's value alone. The cast loses
    // nothing because both bounds are ints.
    if (v) out = static_cast<int>(*v);
    return v.has_value();
}

// Longest run --seconds may ask for.
constexpr double kMaxSeconds = 86400;
// Frame steps: finer than 1 ms only multiplies frames; coarser than 0.1 s
// lets vehicles pass through walls.
constexpr double kMinDt = 1.0 / 1000, kMaxDt = 1.0 / 10;

// A frame step in seconds: a decimal number or a fraction "1/N".
std::optional<double> ToStep(const std::string& s) {
    // rfind with position 0 tests only the start of the text. N from 10 to 1000 matches the
    // decimal limits: "1/60" gives about 0.0167, while "1/5" would be 0.2 s and is refused.
    if (s.rfind("1/", 0) == 0) {
        const auto n = platform::ParseWholeNumber(std::string_view(s).substr(2), 10, 1000);
        if (!n) return std::nullopt;
        return 1.0 / static_cast<double>(*n);
    }
    return platform::ParseDecimal(s, kMinDt, kMaxDt);
}

// The settings a file and the command line share, each checked by one rule
// whichever of them gives the value.
struct SettingDef {
    // The kind selects the check in SetText and the wording in Needs, so a new kind has to be
    // handled in both.
    enum class Kind { Text, NonEmptyText, Folder, Milliseconds, PackageId };
    const char* key;   // in the settings file
    const char* flag;  // on the command line; null when only the file sets it
    Kind kind;
    // Each row sets exactly one of text and number. The setters branch on number being non-null,
    // not on kind, so a Milliseconds row must point to an int and the other kinds to a string.
    std::string Settings::*text = nullptr;
    int Settings::*number = nullptr;
    // Rows with a flag need both value and help, because AddSetting passes them to CLI11; a row
    // set only by the file can leave them null.
    const char* value = nullptr;  // the flag's value in the help
    const char* help = nullptr;
};

// Ten minutes. It also fits an int, which the cast in SetNumber relies on.
constexpr std::int64_t kMaxMilliseconds = 600000;

using Kind = SettingDef::Kind;
// The row order is the order of the keys in the help for --config and in the message about an
// unknown key. AddSetting's callbacks keep references to the rows, so the table must outlive the
// parser.
const SettingDef kSettings[] = {
    // The identifier becomes part of every request path and query the game
    // sends: the rule the game applies to the server's identifiers.
    {.key = "packageId", .flag = "--package-id", .kind = Kind::PackageId, .text = &Settings::packageId,
     .value = "ID", .help = "package identifier (default com.citybus.game)"},
    {.key = "adsServer", .flag = "--ads-server", .kind = Kind::Text, .text = &Settings::adsServer, .value = "HOST",
     .help = "the ads configuration server"},
    {.key = "analyticsServer", .flag = "--analytics-server", .kind = Kind::Text, .text = &Settings::analyticsServer,
     .value = "HOST", .help = "the analytics configuration server"},
    {.key = "crossPromoServer", .flag = "--crosspromo-server", .kind = Kind::Text,
     .text = &Settings::crossPromoServer, .value = "HOST", .help = "the cross-promotion server"},
    {.key = "dataDir", .flag = "--data-dir", .kind = Kind::Folder, .text = &Settings::dataDir, .value = "DIR",
     .help = "where progress, logs and analytics files live\n(default $XDG_DATA_HOME/citybus)"},
    {.key = "logFile", .flag = "--log-file", .kind = Kind::NonEmptyText, .text = &Settings::logFile, .value = "FILE",
     .help = "log file (default <data-dir>/citybus.log)"},
    {.key = "requestTimeoutMs", .flag = "--request-timeout-ms", .kind = Kind::Milliseconds,
     .number = &Settings::requestTimeoutMs, .value = "N", .help = "total time limit of each download (1 to 600000)"},
    {.key = "connectTimeoutMs", .flag = nullptr, .kind = Kind::Milliseconds, .number = &Settings::connectTimeoutMs},
    {.key = "analyticsCollector", .flag = "--analytics-collector", .kind = Kind::Text,
     .text = &Settings::analyticsCollector, .value = "URL",
     .help = "where the analytics events are sent (none by default: they stay in\n<data-dir>/analytics.sqlite3)"},
};

const SettingDef& FlagSetting(std::string_view flag) {
    // The null test comes first because connectTimeoutMs has no flag and a string_view cannot be
    // compared with a null pointer.
    for (const SettingDef& d : kSettings)
        if (d.flag && flag == d.flag) return d;
    std::abort();  // every flag asked for is in the table
}

// Keys must match exactly, including case; null tells the caller that the key is unknown.
const SettingDef* FileSetting(const std::string& key) {
    for (const SettingDef& d : kSettings)
        if (key == d.key) return &d;
    return nullptr;
}

// What a value of `d` must be: "needs ...", after the flag, or the file and key.
std::string Needs(const SettingDef& d) {
    switch (d.kind) {
        case Kind::Text: return "needs a text";
        case Kind::NonEmptyText: return "needs a text that is not empty";
        case Kind::Folder: return "needs a folder, a text that is not empty";
        case Kind::Milliseconds:
            return "needs milliseconds, a whole number from 1 to " + std::to_string(kMaxMilliseconds);
        // The rule's wording comes from the ads namespace, as does the test in SetText, so it is
        // not spelled out a second time here.
        case Kind::PackageId: return std::string("needs a package identifier (") + ads::kPackageIdentifierRule + ")";
    }
    return {};
}

// The range is tested on the 64-bit value before narrowing; cast first, 4294967297 would typically
// arrive as 1 and pass. A refused number leaves the settings unchanged.
bool SetNumber(const SettingDef& d, std::int64_t n, Settings& s) {
    if (n < 1 || n > kMaxMilliseconds) return false;
    s.*d.number = static_cast<int>(n);
    return true;
}

bool SetText(const SettingDef& d, const std::string& text, Settings& s) {
    // Only the Text kind may be empty. That lets --analytics-server "" clear a server named in the
    // settings file, after which the analytics download uses the built-in copy.
    if (d.kind != Kind::Text && text.empty()) return false;
    if (d.kind == Kind::PackageId && !ads::IsPackageIdentifier(text)) return false;
    s.*d.text = text;
    return true;
}

// A flag's value is text; its numbers are written in decimal.
bool SetFromFlag(const SettingDef& d, const std::string& text, Settings& s) {
    if (!d.number) return SetText(d, text, s);
    // Parses with the full 64-bit range so that the real limits live in SetNumber alone: "600001"
    // parses here and is refused there.
    const auto n = platform::ParseWholeNumber(text, std::numeric_limits<std::int64_t>::min(),
                                              std::numeric_limits<std::int64_t>::max());
    return n && SetNumber(d, *n, s);
}

// A settings file's numbers must be JSON integers and its texts JSON strings.
bool SetFromJson(const SettingDef& d, const nlohmann::json& v, Settings& s) {
    // The type is tested first because get would throw on a value that is not a string.
    if (!d.number) return v.is_string() && SetText(d, v.get<std::string>(), s);
    // A number written with a fraction is refused even if it is whole: 5000 is accepted, 5000.0 is
    // not.
    if (!v.is_number_integer()) return false;
    // The library keeps non-negative integers as unsigned, so one above 9223372036854775807 would
    // not survive the conversion to int64_t below.
    if (v.is_number_unsigned() &&
        v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return false;
    return SetNumber(d, v.get<std::int64_t>(), s);
}

// "0-19": levels A to B; "4,2,16,7": levels 0 to 19 in the order given,
// repeats played again. Empty, or what --levels needs.
std::string ReadLevels(const std::string& text, Options& o) {
    // A dash anywhere selects the range form, so "-5" or "4,2-5" is refused with the wording for a
    // range.
    if (text.find('-') == std::string::npos) {
        std::vector<int> list;
        for (size_t from = 0;;) {
            // For "4,2,16,7" the items start at positions 0, 2, 4 and 7, and the last finds no
            // comma and ends the loop. A trailing comma leaves an empty last item, which goes
            // through ToInt like the others.
            const size_t comma = text.find(',', from);
            const std::string item = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
            int n = 0;
            if (item.find_first_not_of("0123456789") != std::string::npos || !ToInt(item, n, 0, 19))
                return "needs a range like 0-19 or a list like 4,2,16 of levels from 0 to 19";
            list.push_back(n);
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        // Stored only after every item has passed, so a refused list leaves the options unchanged.
        o.levelList = std::move(list);
        return {};
    }
    const auto dash = text.find('-');
    int lo = 0, hi = 0;
    // The text is split at the first dash, so "0-5-9" fails on its second half, "5-9". "7-7" is a
    // single level, and "5-3" is refused because the range must not run backwards.
    if (!ToInt(text.substr(0, dash), lo, 0, 19) || !ToInt(text.substr(dash + 1), hi, 0, 19) || lo > hi)
        return "needs a range like 0-19";
    o.levels = std::make_pair(lo, hi);
    return {};
}

// "1920x1080" gives 1920 and 1080. The missing-x test must come first, since the substrings depend
// on that position. Width starts at 320 and height at 180, and both end at 16384.
std::optional<std::pair<int, int>> ReadWindowSize(const std::string& text) {
    const auto x = text.find('x');
    int w = 0, h = 0;
    if (x == std::string::npos || !ToInt(text.substr(0, x), w, 320, 16384) || !ToInt(text.substr(x + 1), h, 180, 16384))
        return std::nullopt;
    return std::make_pair(w, h);
}

// A flag whose value `read` reads into what `set` takes; what it cannot
// read is refused with `phrase`.
template <class Read, class Set>
void AddRead(CLI::App& cli, const char* flag, const char* value, const std::string& help, Read read,
             std::string phrase, Set set) {
    // The result is dereferenced without a test because CLI11 runs the check before the callback,
    // and the check uses the same read. The text is therefore read twice, so read must give the
    // same answer each time and have no side effects.
    cli.add_option_function<std::string>(flag, [read, set](const std::string& text) { set(*read(text)); }, help)
        ->check(Accepting([read](const std::string& text) { return read(text).has_value(); }, std::move(phrase)))
        ->type_name(value);
}

void AddSetting(CLI::App& cli, const char* flag, Settings& settings) {
    const SettingDef& d = FlagSetting(flag);
    // The callback holds references to the row and to settings, so settings must live until
    // parsing is done. It ignores SetFromFlag's result because the check below has already
    // accepted the text.
    cli.add_option_function<std::string>(
           flag, [&d, &settings](const std::string& text) { SetFromFlag(d, text, settings); }, d.help)
        ->check(Accepting(
            [&d](const std::string& text) {
                // The check runs the real setter on a scratch copy, so testing a value does not
                // alter the target and cannot disagree with the setter.
                Settings scratch;
                return SetFromFlag(d, text, scratch);
            },
            Needs(d)))
        ->type_name(d.value);
}

// The settings file's keys for --config's help, a few a line.
std::string SettingsKeys() {
    std::string texts, numbers;
    for (const SettingDef& d : kSettings) {
        std::string& list = d.number ? numbers : texts;
        // Length of the current line. Without a newline, rfind gives npos and adding 1 wraps to 0,
        // so the whole list counts. The first four text keys make 55 characters, more than 48, so
        // dataDir starts a new line.
        const size_t line = list.size() - std::min(list.size(), list.rfind('\n') + 1);
        list += (list.empty() ? "" : line > 48 ? ",\n" : ", ") + std::string(d.key);
    }
    return texts + " (texts),\n" + numbers + " (whole milliseconds,\n1 to " + std::to_string(kMaxMilliseconds) + ")";
}

// Every flag, in the order the help lists them, read into `o`.
void DefineFlags(CLI::App& cli, Options& o) {
    cli.name("citybus");
    cli.description("citybus - drive a bus through the city, park it, and cause some trouble.\n");
    // Called without a name, this removes CLI11's own help flag, so --help below is an ordinary
    // flag that just sets o.help.
    cli.set_help_flag();
    cli.get_formatter()->column_width(28);
    cli.add_flag("--help,-h", o.help, "show this text and exit");
    cli.add_flag("--version", o.version, "print the version and exit");
    cli.add_flag("--headless", o.headlessFlag, "run without a window or sound (the default when no display is present)");
    cli.add_option("--frames", o.frames, "run N frames (at most 10000000), then exit")
        ->transform(WholeNumber(0, platform::kMaxRunFrames,
                                "needs a whole number of frames from 0 to " + std::to_string(platform::kMaxRunFrames)))
        ->type_name("N");
    AddRead(
        cli, "--seconds", "S", "run S seconds of game frames (at most 86400), then exit",
        [](const std::string& text) {
            // The parser's lower bound lets 0 through, so the next line refuses it separately: a
            // run must have some length.
            const auto seconds = platform::ParseDecimal(text, 0, kMaxSeconds);
            return seconds && *seconds > 0 ? seconds : std::nullopt;
        },
        "needs a decimal number of seconds above 0 and at most 86400", [&o](double s) { o.seconds = s; });
    // The frame step has no row in kSettings, so only this flag can set it, not the settings file.
    AddRead(cli, "--dt", "SECONDS",
            "fixed frame step in headless mode, 0.001 to 0.1 or 1/N\nfor N from 10 to 1000 (default 1/60)", ToStep,
            "needs a frame step from 0.001 to 0.1 seconds (or 1/1000 to 1/10)",
            [&o](double step) { o.settings.headlessDt = step; });
    AddSetting(cli, "--data-dir", o.settings);
    // Read before the other flags (ParseCommandLine), so that they override it.
    cli.add_option_function<std::string>(
           "--config", [](const std::string&) {}, "a JSON settings file; flags override it. Keys:\n" + SettingsKeys())
        ->type_name("FILE");
    // This order is the order in the help. Each name must be a flag in kSettings, otherwise
    // FlagSetting aborts the program.
    for (const char* flag : {"--package-id", "--ads-server", "--analytics-server", "--crosspromo-server",
                             "--request-timeout-ms", "--log-file"})
        AddSetting(cli, flag, o.settings);
    cli.add_option("--level", o.level, "start straight in the gameplay scene at level N (0-19)")
        ->transform(WholeNumber(0, 19, "needs a level from 0 to 19"))
        ->type_name("N");
    cli.add_option_function<std::string>(
           "--levels", [&o](const std::string& text) { ReadLevels(text, o); },
           "with --autoplay: play levels A to B in turn and print a table;\n"
           "A,B,...: play the listed levels in that order, going through\n"
           "the menus between them, and print a table")
        ->check(CLI::Validator(
            [](std::string& text) {
                // A CLI11 validator returns an empty text to accept, which is also how ReadLevels
                // reports success. Reading into scratch options keeps the check from storing
                // anything; the callback above then reads the accepted text again.
                Options scratch;
                const std::string needs = ReadLevels(text, scratch);
                return needs.empty() ? needs : Refusal(needs, text);
            },
            ""))
        ->type_name("A-B|A,B,...");
    cli.add_option("--script", o.script, "drive the run from a script (see README)")->type_name("FILE");
    cli.add_flag("--autoplay", o.autoplay, "let the driver bot play");
    cli.add_option("--screenshot", o.screenshot, "write the last frame as a PNG when the run ends")->type_name("FILE");
    cli.add_option("--max-fps", o.maxFps, "cap the window's frame rate (0: unpaced, no vsync)")
        ->transform(WholeNumber(0, 1000, "needs frames per second (0: unpaced)"))
        ->type_name("N");
    cli.add_flag("--verbose", o.verbose,
                 "show every log line on the terminal (warnings and errors only otherwise)");
    AddRead(cli, "--window-size", "WxH", "open the window (or render offscreen) at that size, e.g. 1920x1080",
            ReadWindowSize, "needs WIDTHxHEIGHT like 1920x1080", [&o](std::pair<int, int> size) { o.windowSize = size; });
    cli.add_option("--ad-sandbox", o.adSandbox, "fill, latency and show outcomes of the test ads (see README)")
        ->type_name("FILE");
    AddSetting(cli, "--analytics-collector", o.settings);
    cli.add_flag("--analytics-dump", o.analyticsDump,
                 "print the analytics events waiting in the data folder as JSON lines\nand exit");
}

}  // namespace

std::string DefaultDataDir() {
    // A variable that is set but empty counts as unset. HOME=/home/me gives
    // /home/me/.local/share/citybus, and without either variable the folder is relative to the
    // working directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/citybus";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/citybus";
    return ".citybus";
}

// Nothing is parsed here; the scratch options only give the flags something to bind to.
std::string HelpText() {
    CLI::App cli;
    Options scratch;
    DefineFlags(cli, scratch);
    return cli.help();
}

std::string LoadSettingsFile(const std::string& path, platform::Settings& s) {
    std::string text;
    // ReadTextFile returns the reason for a failure and an empty text on success, so the settings
    // are touched only once the file has been read.
    if (std::string why = platform::ReadTextFile(path, text); !why.empty()) return "settings file " + path + " " + why;
    return ReadSettingsText(text, "settings file " + path, s, nullptr);
}

std::string ReadSettingsText(std::string_view text, const std::string& name, platform::Settings& s,
                             platform::Findings* findings) {
    if (findings) platform::JsonDocument::Parse(text, findings);  // for the keys it repeats
    if (std::string nul = platform::JsonTextError(text); !nul.empty()) {
        if (findings) findings->Add("", nul + ": the game does not start (exit code 2)");
        return name + " is not a JSON object (" + nul + ")";
    }
    // With exceptions turned off, a syntax error yields a discarded value instead of a throw.
    // Valid JSON that is not an object, such as a list, is refused by the same test.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        if (findings) findings->Add("", "not a JSON object: the game does not start (exit code 2)");
        return name + " is not a JSON object";
    }
    // The game stops at the first fault; findings name every one.
    std::string first;
    // nlohmann::json keeps its keys sorted, so the first fault is the first by key and not by
    // place in the file: adsServer comes before packageId. Values are stored as the loop goes, so
    // after an error the settings may already hold some keys.
    for (const auto& [key, value] : doc.items()) {
        std::string error;
        const SettingDef* d = FileSetting(key);
        if (!d) {
            std::string known;
            std::vector<std::string> keys;
            for (const SettingDef& k : kSettings) {
                known += (known.empty() ? "" : ", ") + std::string(k.key);
                keys.push_back(k.key);
            }
            error = name + ": unknown key '" + key + "' (known: " + known + ")";
            if (findings) {
                const std::string near = platform::ClosestName(key, keys);
                findings->Add(platform::PointerChild("", key),
                              "unknown key: the game does not start (exit code 2)" +
                                  (near.empty() ? std::string() : " (did you mean " + platform::QuoteJson(near) + "?)"));
            }
        } else if (!SetFromJson(*d, value, s)) {
            // dump shows the value as JSON, which makes a wrong type visible: requestTimeoutMs
            // given as a text ends in got "5", with the quotes.
            const std::string refusal = Needs(*d) + ", got " + value.dump();
            error = name + ": " + key + " " + refusal;
            if (findings)
                findings->Add(platform::PointerChild("", key), refusal + ": the game does not start (exit code 2)");
        }
        if (error.empty()) continue;
        // Without findings the first fault ends the reading. With them the loop goes on, still
        // storing valid keys, and the first error is returned at the end.
        if (!findings) return error;
        if (first.empty()) first = error;
    }
    return first;
}

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult r;
    Options& o = r.options;
    // The settings file comes first so that flags override it.
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--config") o.configFile = args[i + 1];
    // When --config is given more than once, the last one wins. A --config with no argument after
    // it is not picked up by the loop and is left to ParseArguments.
    if (!o.configFile.empty()) {
        r.error = LoadSettingsFile(o.configFile, o.settings);
        if (!r.error.empty()) return r;
    }
    CLI::App cli;
    // The flags write straight into r.options through references, so r has to stay in place until
    // parsing has finished.
    DefineFlags(cli, o);
    r.error = ParseArguments(cli, args);
    if (!r.error.empty()) return r;
    // What a length and a step ask for together.
    if (o.seconds && *o.seconds / o.settings.headlessDt > static_cast<double>(platform::kMaxRunFrames)) {
        // This has to wait until parsing is done, because the two flags may come in either order.
        // With a limit of 10000000 frames, 86400 s at 1/60 is 5184000 frames and passes, while at
        // 0.001 it is 86400000 and is refused.
        char text[160];
        std::snprintf(text, sizeof text, "--seconds %g at a frame step of %g s is more than %lld frames", *o.seconds,
                      o.settings.headlessDt, static_cast<long long>(platform::kMaxRunFrames));
        r.error = text;
        return r;
    }
    if (o.levels || !o.levelList.empty()) {
        // The comma operator stores the error and then yields r, so each of these lines sets the
        // message and returns in one statement.
        if (!o.autoplay) return r.error = "--levels needs --autoplay", r;
        if (o.level) return r.error = "--levels and --level cannot be used together", r;
        if (!o.script.empty()) return r.error = "--levels and --script cannot be used together", r;
    }
    if (o.settings.dataDir.empty()) o.settings.dataDir = DefaultDataDir();
    // Must follow the data folder's default, which it builds on: --data-dir /tmp/x puts the log at
    // /tmp/x/citybus.log unless a file or flag names another.
    if (o.settings.logFile.empty()) o.settings.logFile = o.settings.dataDir + "/citybus.log";
    return r;
}

}  // namespace app
