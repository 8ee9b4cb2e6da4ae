#pragma once
// Application services: settings, the data folder, the package identifier,
// opening addresses, quitting, the target frame rate.
#include <optional>
#include <string>
#include <vector>

namespace platform {

/// Everything configurable from the settings file and the command line.
struct Settings {
    std::string packageId = "com.citybus.game";
    /// Hosts (with optional scheme and port) of the maker's servers; empty
    /// means none is configured and downloads fall back at once.
    std::string adsServer;
    std::string analyticsServer;
    std::string crossPromoServer;
    int connectTimeoutMs = 3000;
    int requestTimeoutMs = 3000;
    std::string dataDir;  // defaults to $XDG_DATA_HOME/citybus
    std::string logFile;  // defaults to <data>/citybus.log
    bool headless = false;
    double headlessDt = 1.0 / 60.0;
    /// Address (http or https) the analytics uploader posts events to;
    /// empty: events stay in the outbox of the data folder.
    std::string analyticsCollector;
};

class Application {
public:
    static const Settings& settings();
    static void Configure(const Settings& settings);

    /// The package identifier ("com.citybus.game" unless configured).
    static const std::string& identifier();
    static const std::string& dataPath();
    static bool isHeadless();

    /// Opens `url` in the browser or store. Only http, https and market
    /// addresses are opened (market://details?id=X becomes the store's web
    /// page); headless runs log and record instead. Never goes through a
    /// shell.
    static void OpenURL(const std::string& url);
    /// Addresses opened (or recorded) so far, for tests.
    static const std::vector<std::string>& openedUrls();
    /// The address that would be handed to the browser for `url`, or nothing
    /// when it is refused.
    static std::optional<std::string> BrowserAddressFor(const std::string& url);

    /// Ends the main loop at the end of the frame.
    static void Quit(int exitCode = 0);
    static bool quitRequested();
    static int exitCode();

    /// Frames per second the window paces to; -1 means the display's rate.
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);
};

}  // namespace platform
