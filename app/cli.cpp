#include "app/cli.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "ads/PackageIdentifier.h"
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
    enum class Kind { Text, NonEmptyText, Folder, Milliseconds, PackageId };
    const char* key;   // in the settings file
    const char* flag;  // on the command line; null when only the file sets it
    Kind kind;
    std::string Settings::*text = nullptr;
    int Settings::*number = nullptr;
};

constexpr std::int64_t kMaxMilliseconds = 600000;

const SettingDef kSettings[] = {
    // The identifier becomes part of every request path and query the game
    // sends: the rule the game applies to the server's identifiers.
    {"packageId", "--package-id", SettingDef::Kind::PackageId, &Settings::packageId},
    {"adsServer", "--ads-server", SettingDef::Kind::Text, &Settings::adsServer},
    {"analyticsServer", "--analytics-server", SettingDef::Kind::Text, &Settings::analyticsServer},
    {"crossPromoServer", "--crosspromo-server", SettingDef::Kind::Text, &Settings::crossPromoServer},
    {"dataDir", "--data-dir", SettingDef::Kind::Folder, &Settings::dataDir},
    {"logFile", "--log-file", SettingDef::Kind::NonEmptyText, &Settings::logFile},
    {"requestTimeoutMs", "--request-timeout-ms", SettingDef::Kind::Milliseconds, nullptr, &Settings::requestTimeoutMs},
    {"connectTimeoutMs", nullptr, SettingDef::Kind::Milliseconds, nullptr, &Settings::connectTimeoutMs},
    {"analyticsCollector", "--analytics-collector", SettingDef::Kind::Text, &Settings::analyticsCollector},
};

const SettingDef* FlagSetting(const std::string& flag) {
    for (const SettingDef& d : kSettings)
        if (d.flag && flag == d.flag) return &d;
    return nullptr;
}

const SettingDef* FileSetting(const std::string& key) {
    for (const SettingDef& d : kSettings)
        if (key == d.key) return &d;
    return nullptr;
}

// `name` is the flag, or the file and key: the message says where to look.
std::string Refusal(const SettingDef& d, const std::string& name, const std::string& shown) {
    std::string needs;
    switch (d.kind) {
        case SettingDef::Kind::Text: needs = "a text"; break;
        case SettingDef::Kind::NonEmptyText: needs = "a text that is not empty"; break;
        case SettingDef::Kind::Folder: needs = "a folder, a text that is not empty"; break;
        case SettingDef::Kind::Milliseconds:
            needs = "milliseconds, a whole number from 1 to " + std::to_string(kMaxMilliseconds);
            break;
        case SettingDef::Kind::PackageId:
            needs = std::string("a package identifier (") + ads::kPackageIdentifierRule + ")";
            break;
    }
    return name + " needs " + needs + ", got " + shown;
}

std::string SetNumber(const SettingDef& d, const std::string& name, std::int64_t n, const std::string& shown,
                      Settings& s) {
    if (n < 1 || n > kMaxMilliseconds) return Refusal(d, name, shown);
    s.*d.number = static_cast<int>(n);
    return {};
}

std::string SetText(const SettingDef& d, const std::string& name, const std::string& text, const std::string& shown,
                    Settings& s) {
    if (d.kind != SettingDef::Kind::Text && text.empty()) return Refusal(d, name, shown);
    if (d.kind == SettingDef::Kind::PackageId && !ads::IsPackageIdentifier(text)) return Refusal(d, name, shown);
    s.*d.text = text;
    return {};
}

// A flag's value is text; its numbers are written in decimal.
std::string SetFromFlag(const SettingDef& d, const std::string& text, Settings& s) {
    const std::string shown = "'" + text + "'";
    if (!d.number) return SetText(d, d.flag, text, shown, s);
    const auto n = platform::ParseWholeNumber(text, std::numeric_limits<std::int64_t>::min(),
                                              std::numeric_limits<std::int64_t>::max());
    return n ? SetNumber(d, d.flag, *n, shown, s) : Refusal(d, d.flag, shown);
}

// A settings file's numbers must be JSON integers and its texts JSON strings.
std::string SetFromJson(const SettingDef& d, const std::string& name, const nlohmann::json& v, Settings& s) {
    const std::string shown = v.dump();
    if (!d.number) return v.is_string() ? SetText(d, name, v.get<std::string>(), shown, s) : Refusal(d, name, shown);
    if (!v.is_number_integer()) return Refusal(d, name, shown);
    if (v.is_number_unsigned() &&
        v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return Refusal(d, name, shown);
    return SetNumber(d, name, v.get<std::int64_t>(), shown, s);
}

// "4,2,16,7": levels 0 to 19 in the order given; repeats are played again.
std::vector<int> ParseLevelList(const std::string& text, std::string& error) {
    std::vector<int> out;
    size_t from = 0;
    while (true) {
        const size_t comma = text.find(',', from);
        const std::string item = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        int n = 0;
        if (item.find_first_not_of("0123456789") != std::string::npos || !ToInt(item, n, 0, 19)) {
            error = "--levels needs a range like 0-19 or a list like 4,2,16 of levels from 0 to 19, got '" + text + "'";
            return {};
        }
        out.push_back(n);
        if (comma == std::string::npos) return out;
        from = comma + 1;
    }
}

}  // namespace

std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/citybus";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/share/citybus";
    return ".citybus";
}

std::string HelpText() {
    return R"(citybus - drive a bus through the city, park it, and cause some trouble.

Usage: citybus [options]

  --help                    show this text and exit
  --version                 print the version and exit
  --headless                run without a window or sound (the default when no display is present)
  --frames N                run N frames (at most 10000000), then exit
  --seconds S               run S seconds of game frames (at most 86400), then exit
  --dt SECONDS              fixed frame step in headless mode, 0.001 to 0.1 or 1/N
                            for N from 10 to 1000 (default 1/60)
  --data-dir DIR            where progress, logs and analytics files live
                            (default $XDG_DATA_HOME/citybus)
  --config FILE             a JSON settings file; flags override it. Keys:
                            packageId, adsServer, analyticsServer, crossPromoServer,
                            dataDir, logFile, analyticsCollector (texts),
                            requestTimeoutMs, connectTimeoutMs (whole milliseconds,
                            1 to 600000)
  --package-id ID           package identifier (default com.citybus.game)
  --ads-server HOST         the ads configuration server
  --analytics-server HOST   the analytics configuration server
  --crosspromo-server HOST  the cross-promotion server
  --request-timeout-ms N    total time limit of each download (1 to 600000)
  --log-file FILE           log file (default <data-dir>/citybus.log)
  --level N                 start straight in the gameplay scene at level N (0-19)
  --levels A-B              with --autoplay: play levels A to B in turn and print a table
  --levels A,B,...          with --autoplay: play the listed levels in that order, going
                            through the menus between them, and print a table
  --script FILE             drive the run from a script (see README)
  --autoplay                let the driver bot play
  --screenshot FILE         write the last frame as a PNG when the run ends
  --max-fps N               cap the window's frame rate (0: unpaced, no vsync)
  --verbose                 show every log line on the terminal (warnings and errors only otherwise)
  --window-size WxH         open the window (or render offscreen) at that size, e.g. 1920x1080
  --ad-sandbox FILE         fill, latency and show outcomes of the test ads (see README)
  --analytics-collector URL where the analytics events are sent (none by default: they stay in
                            <data-dir>/analytics.sqlite3)
  --analytics-dump          print the analytics events waiting in the data folder as JSON lines
                            and exit
)";
}

std::string LoadSettingsFile(const std::string& path, platform::Settings& s) {
    std::string text;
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
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        if (findings) findings->Add("", "not a JSON object: the game does not start (exit code 2)");
        return name + " is not a JSON object";
    }
    // The game stops at the first fault; findings name every one.
    std::string first;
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
        } else {
            Settings scratch = s;
            error = SetFromJson(*d, name + ": " + key, value, scratch);
            if (error.empty()) s = scratch;
            else if (findings)
                findings->Add(platform::PointerChild("", key),
                              error.substr(name.size() + 2 + key.size() + 1) + ": the game does not start (exit code 2)");
        }
        if (error.empty()) continue;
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
    if (!o.configFile.empty()) {
        r.error = LoadSettingsFile(o.configFile, o.settings);
        if (!r.error.empty()) return r;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                r.error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--headless") {
            o.headlessFlag = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--frames") {
            if (!value(v)) return r;
            const auto n = platform::ParseWholeNumber(v, 0, platform::kMaxRunFrames);
            if (!n)
                return r.error = "--frames needs a whole number of frames from 0 to " +
                                 std::to_string(platform::kMaxRunFrames) + ", got '" + v + "'",
                       r;
            o.frames = static_cast<int>(*n);
        } else if (a == "--seconds") {
            if (!value(v)) return r;
            const auto seconds = platform::ParseDecimal(v, 0, kMaxSeconds);
            if (!seconds || *seconds <= 0)
                return r.error = "--seconds needs a decimal number of seconds above 0 and at most 86400, got '" + v +
                                 "'",
                       r;
            o.seconds = *seconds;
        } else if (a == "--dt") {
            if (!value(v)) return r;
            const auto step = ToStep(v);
            if (!step)
                return r.error = "--dt needs a frame step from 0.001 to 0.1 seconds (or 1/1000 to 1/10), got '" + v +
                                 "'",
                       r;
            o.settings.headlessDt = *step;
        } else if (a == "--config") {
            if (!value(v)) return r;
        } else if (a == "--level") {
            int n = 0;
            if (!value(v)) return r;
            if (!ToInt(v, n, 0, 19)) return r.error = "--level needs a level from 0 to 19, got '" + v + "'", r;
            o.level = n;
        } else if (a == "--levels") {
            if (!value(v)) return r;
            if (v.find('-') == std::string::npos) {
                std::string error;
                o.levelList = ParseLevelList(v, error);
                if (!error.empty()) return r.error = error, r;
                continue;
            }
            const auto dash = v.find('-');
            int lo = 0, hi = 0;
            if (dash == std::string::npos || !ToInt(v.substr(0, dash), lo, 0, 19) ||
                !ToInt(v.substr(dash + 1), hi, 0, 19) || lo > hi)
                return r.error = "--levels needs a range like 0-19, got '" + v + "'", r;
            o.levels = std::make_pair(lo, hi);
        } else if (a == "--max-fps") {
            int n = 0;
            if (!value(v)) return r;
            if (!ToInt(v, n, 0, 1000)) return r.error = "--max-fps needs frames per second (0: unpaced), got '" + v + "'", r;
            o.maxFps = n;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--window-size") {
            if (!value(v)) return r;
            const auto x = v.find('x');
            int w = 0, h = 0;
            if (x == std::string::npos || !ToInt(v.substr(0, x), w, 320, 16384) || !ToInt(v.substr(x + 1), h, 180, 16384))
                return r.error = "--window-size needs WIDTHxHEIGHT like 1920x1080, got '" + v + "'", r;
            o.windowSize = std::make_pair(w, h);
        } else if (a == "--script") {
            if (!value(o.script)) return r;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return r;
        } else if (a == "--ad-sandbox") {
            if (!value(o.adSandbox)) return r;
        } else if (a == "--analytics-dump") {
            o.analyticsDump = true;
        } else if (const SettingDef* d = FlagSetting(a)) {
            if (!value(v)) return r;
            if (r.error = SetFromFlag(*d, v, o.settings); !r.error.empty()) return r;
        } else {
            r.error = "unknown option '" + a + "' (see --help)";
            return r;
        }
    }
    // What a length and a step ask for together.
    if (o.seconds && *o.seconds / o.settings.headlessDt > static_cast<double>(platform::kMaxRunFrames)) {
        char text[160];
        std::snprintf(text, sizeof text, "--seconds %g at a frame step of %g s is more than %lld frames", *o.seconds,
                      o.settings.headlessDt, static_cast<long long>(platform::kMaxRunFrames));
        r.error = text;
        return r;
    }
    if (o.levels || !o.levelList.empty()) {
        if (!o.autoplay) return r.error = "--levels needs --autoplay", r;
        if (o.level) return r.error = "--levels and --level cannot be used together", r;
        if (!o.script.empty()) return r.error = "--levels and --script cannot be used together", r;
    }
    if (o.settings.dataDir.empty()) o.settings.dataDir = DefaultDataDir();
    if (o.settings.logFile.empty()) o.settings.logFile = o.settings.dataDir + "/citybus.log";
    return r;
}

}  // namespace app
