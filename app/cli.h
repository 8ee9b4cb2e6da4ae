#pragma once
// Command line and settings file of the citybus executable.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app/application.h"

namespace platform {
class Findings;
}

namespace app {

struct Options {
    platform::Settings settings;
    bool help = false;
    bool version = false;
    bool headlessFlag = false;
    std::optional<int> frames;
    std::optional<double> seconds;
    std::optional<int> level;
    std::optional<std::pair<int, int>> levels;  // --levels A-B
    /// --levels A,B,...: levels in the order given, played through the menus.
    std::vector<int> levelList;
    std::string script;
    std::string screenshot;  // write one PNG after the run
    bool autoplay = false;
    /// Window frame cap: 0 = unpaced (no vsync), unset = the game's target.
    std::optional<int> maxFps;
    std::string configFile;
    /// Info lines on the terminal too (warnings and errors only otherwise;
    /// the log file always has everything).
    bool verbose = false;
    /// The window's size for this run, points; the remembered one otherwise.
    std::optional<std::pair<int, int>> windowSize;
    /// --ad-sandbox: the ad sandbox's rules (empty: the built-in default).
    std::string adSandbox;
    /// Print the analytics outbox as JSON lines and exit.
    bool analyticsDump = false;
};

struct ParseResult {
    Options options;
    /// Empty when the command line is valid.
    std::string error;
};

/// Flags override the settings file named by --config.
ParseResult ParseCommandLine(const std::vector<std::string>& args);
/// Reads a JSON settings file into `settings`; an error text when it cannot.
std::string LoadSettingsFile(const std::string& path, platform::Settings& settings);
/// The same for a settings file's text, `name` naming it in the error
/// ("settings file PATH"): the first fault, as the game refuses the file at
/// it. With `findings`, every fault (a key no setting has, a value of the
/// wrong type or range) and every key the file repeats goes there as well.
std::string ReadSettingsText(std::string_view text, const std::string& name, platform::Settings& settings,
                             platform::Findings* findings);
std::string HelpText();
/// $XDG_DATA_HOME/citybus, or ~/.local/share/citybus.
std::string DefaultDataDir();

}  // namespace app
