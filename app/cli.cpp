#include "app/cli.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/json/findings.h"
#include "platform/json/json.h"

namespace app {
namespace {

bool ToInt(const std::string& s, int& out, int lo, int hi) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || !end || *end != '\0' || v < lo || v > hi) return false;
    out = static_cast<int>(v);
    return true;
}

bool ToDouble(const std::string& s, double& out) {
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && end && *end == '\0' && out > 0 && out < 1e9;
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
  --frames N                run N frames, then exit
  --seconds S               run S seconds of game frames, then exit
  --dt SECONDS              fixed frame step in headless mode (default 1/60)
  --data-dir DIR            where progress, logs and analytics files live
                            (default $XDG_DATA_HOME/citybus)
  --config FILE             a JSON settings file; flags override it
  --package-id ID           package identifier (default com.citybus.game)
  --ads-server HOST         the ads configuration server
  --analytics-server HOST   the analytics configuration server
  --crosspromo-server HOST  the cross-promotion server
  --request-timeout-ms N    total time limit of each download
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
    std::ifstream in(path);
    if (!in) return "settings file " + path + " cannot be read";
    std::string text;
    try {
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        text.clear();  // a folder opens, and fails only when read
    }
    return ReadSettingsText(text, "settings file " + path, s, nullptr);
}

std::string ReadSettingsText(const std::string& text, const std::string& name, platform::Settings& s,
                             platform::Findings* findings) {
    if (findings) platform::JsonDocument::Parse(text, findings);  // for the keys it repeats
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        if (findings) findings->Add("", "not a JSON object: the game does not start (exit code 2)");
        return name + " is not a JSON object";
    }
    // A value of the wrong type is passed over, as a key no setting has.
    auto ignored = [&](const char* key, const char* needs) {
        if (findings)
            findings->Add(platform::PointerChild("", key), std::string("needs ") + needs + ", got " +
                                                               doc[key].dump(-1, ' ', false,
                                                                             nlohmann::json::error_handler_t::replace) +
                                                               ": the game ignores it and keeps its default");
    };
    auto str = [&](const char* key, std::string& field) {
        if (!doc.contains(key)) return;
        if (doc[key].is_string()) field = doc[key].get<std::string>();
        else ignored(key, "a text");
    };
    auto num = [&](const char* key, int& field) {
        if (!doc.contains(key)) return;
        if (doc[key].is_number_integer()) field = doc[key].get<int>();
        else ignored(key, "a whole number of milliseconds");
    };
    str("packageId", s.packageId);
    str("adsServer", s.adsServer);
    str("analyticsServer", s.analyticsServer);
    str("crossPromoServer", s.crossPromoServer);
    str("dataDir", s.dataDir);
    str("logFile", s.logFile);
    num("requestTimeoutMs", s.requestTimeoutMs);
    num("connectTimeoutMs", s.connectTimeoutMs);
    str("analyticsCollector", s.analyticsCollector);
    if (findings) {
        static constexpr std::string_view kKeys[] = {"packageId", "adsServer", "analyticsServer", "crossPromoServer",
                                                     "dataDir", "logFile", "requestTimeoutMs", "connectTimeoutMs",
                                                     "analyticsCollector"};
        for (const auto& [key, value] : doc.items()) {
            if (std::find(std::begin(kKeys), std::end(kKeys), key) != std::end(kKeys)) continue;
            const std::string near = platform::ClosestName(key, {kKeys[0], kKeys[1], kKeys[2], kKeys[3], kKeys[4],
                                                                 kKeys[5], kKeys[6], kKeys[7], kKeys[8]});
            findings->Add(platform::PointerChild("", key),
                          "unknown key: the game ignores it" +
                              (near.empty() ? std::string() : " (did you mean " + platform::QuoteJson(near) + "?)"));
        }
    }
    return {};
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
            int n = 0;
            if (!value(v)) return r;
            if (!ToInt(v, n, 0, 1 << 30)) return r.error = "--frames needs a whole number, got '" + v + "'", r;
            o.frames = n;
        } else if (a == "--seconds") {
            double s = 0;
            if (!value(v)) return r;
            if (!ToDouble(v, s)) return r.error = "--seconds needs a positive number, got '" + v + "'", r;
            o.seconds = s;
        } else if (a == "--dt") {
            double s = 0;
            if (!value(v)) return r;
            if (!ToDouble(v, s) || s > 1) return r.error = "--dt needs a step between 0 and 1 second, got '" + v + "'", r;
            o.settings.headlessDt = s;
        } else if (a == "--data-dir") {
            if (!value(o.settings.dataDir)) return r;
            if (o.settings.dataDir.empty()) return r.error = "--data-dir needs a folder, got ''", r;
        } else if (a == "--config") {
            if (!value(v)) return r;
        } else if (a == "--package-id") {
            if (!value(o.settings.packageId)) return r;
        } else if (a == "--ads-server") {
            if (!value(o.settings.adsServer)) return r;
        } else if (a == "--analytics-server") {
            if (!value(o.settings.analyticsServer)) return r;
        } else if (a == "--crosspromo-server") {
            if (!value(o.settings.crossPromoServer)) return r;
        } else if (a == "--request-timeout-ms") {
            int n = 0;
            if (!value(v)) return r;
            if (!ToInt(v, n, 1, 600000)) return r.error = "--request-timeout-ms needs milliseconds, got '" + v + "'", r;
            o.settings.requestTimeoutMs = n;
        } else if (a == "--log-file") {
            if (!value(o.settings.logFile)) return r;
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
        } else if (a == "--analytics-collector") {
            if (!value(o.settings.analyticsCollector)) return r;
        } else if (a == "--analytics-dump") {
            o.analyticsDump = true;
        } else {
            r.error = "unknown option '" + a + "' (see --help)";
            return r;
        }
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
