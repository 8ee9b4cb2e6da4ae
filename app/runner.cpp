#include "app/runner.h"
#include "app/window_memory.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "frontend/GameSettings.h"
#include "platform/adclients/ad_sandbox.h"
#include "platform/analyticsclients/analytics_clients.h"
#include "platform/app/application.h"
#include "platform/app/desktop.h"
#include "platform/app/script_runner.h"
#include "platform/audio/audio.h"
#include "platform/core/debug.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/net/web_request.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "scenes/scenes.h"

namespace app {
namespace {

// A variable that is set but empty counts as no display.
bool DisplayPresent() {
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (d && *d) || (w && *w);
}

struct Services {
    std::shared_ptr<platform::ConsoleLogSink> console;
    std::shared_ptr<platform::FileLogSink> file;

    bool Open(const platform::Settings& s, bool verbose) {
        // The terminal shows what a player should see; the file keeps all.
        console = std::make_shared<platform::ConsoleLogSink>(verbose ? platform::LogLevel::Info : platform::LogLevel::Warning);
        std::error_code ec;
        std::filesystem::create_directories(s.dataDir, ec);
        if (ec) {
            std::fprintf(stderr, "citybus: data folder %s cannot be created: %s\n", s.dataDir.c_str(),
                         ec.message().c_str());
            return false;
        }
        platform::Debug::AddSink(console);
        file = std::make_shared<platform::FileLogSink>(s.logFile);
        if (file->IsOpen())
            platform::Debug::AddSink(file);
        else
            platform::Debug::LogWarning("Log file " + s.logFile + " " + file->OpenError() +
                                        "; logging to the console only");
        platform::PlayerPrefs::Open(s.dataDir);
        platform::WebRequestOptions net = platform::WebRequest::Defaults();
        net.connectTimeoutMs = s.connectTimeoutMs;
        net.totalTimeoutMs = s.requestTimeoutMs;
        platform::WebRequest::SetDefaults(net);
        platform::AnalyticsClientsOptions analytics;
        analytics.dataDir = s.dataDir;
        analytics.version = CITYBUS_VERSION;
        analytics.sharing = frontend::GameSettings::ShareUsageData();
        analytics.uploader.collectorUrl = s.analyticsCollector;
        analytics.uploader.request.connectTimeoutMs = s.connectTimeoutMs;
        platform::AnalyticsClients::Open(analytics);
        return true;
    }
    ~Services() {
        platform::AnalyticsClients::Close();  // its uploader uses the network
        platform::WebRequest::Shutdown();
        platform::PlayerPrefs::Close();
        platform::Debug::ClearSinks();
    }
};

// The engine of one run and the backends it draws, sounds and reads input
// with: a window, an offscreen one for pictures, or the null backends.
struct Game {
    platform::Settings settings;
    platform::Engine engine;
    platform::InputState input;
    std::optional<platform::PhysicsWorld> physics;  // a system after the input
    platform::ScriptRunner script;
    std::unique_ptr<platform::DesktopBackends> desktop;
    platform::NullRenderBackend nullRender;
    platform::NullUiBackend nullUi;

    explicit Game(const platform::Settings& s) : settings(s) {
        engine.AddSystem(&input);
        physics.emplace(engine);
        script.out = &std::cout;
        script.frameStep = settings.headlessDt;
    }

    /// A player's window, paced by the display, at the frames' real length.
    bool Windowed() const { return desktop && !settings.headless; }

    // A window when there is a display; headless runs that must produce a
    // picture render offscreen (SDL's offscreen driver on software GL) but
    // keep the fixed frame step and stay silent.
    void OpenBackends(const Options& o, bool wantsPixels) {
        if (!settings.headless || wantsPixels) {
            if (settings.headless) setenv("SDL_VIDEODRIVER", "offscreen", 1);
            platform::DesktopOptions d;
            if (settings.headless && o.windowSize) {
                d.width = o.windowSize->first;
                d.height = o.windowSize->second;
            } else if (!settings.headless) {
                RestoreWindow(d, o.windowSize);
            }
            d.audio = !settings.headless;
            d.vsync = !settings.headless && o.maxFps.value_or(-1) != 0;
            std::string error;
            desktop = platform::DesktopBackends::Create(d, &error);
            if (!desktop) {
                platform::Debug::LogWarning("No window (" + error + "); running headless");
                settings.headless = true;
                platform::Application::Configure(settings);
            }
        }
        if (desktop) {
            desktop->Attach(engine);
            // Headless, only the screenshots need pixels.
            if (settings.headless) desktop->SetDrawOnRequest(true);
            if (!settings.headless) RememberWindow(desktop->windowService());
        } else {
            engine.AddSystem(&nullRender);
            engine.AddSystem(&nullUi);
        }
        script.onScreenshot = [this](const std::string& path) { return Screenshot(path); };
        script.onAutoplay = [this](bool on) { return scenes::EnableAutoplay(engine, on); };
    }

    bool Screenshot(const std::string& path) {
        if (desktop) return desktop->Screenshot(path);
        return nullRender.Screenshot(path);
    }

    /// Waits out the window's frame; the frame's real length, capped so that
    /// a stall does not fling the physics.
    double PaceWindow(const std::optional<int>& maxFps) {
        int fps = platform::Application::targetFrameRate();
        if (maxFps) fps = *maxFps == 0 ? 100000 : *maxFps;
        return std::min(desktop->PaceFrame(fps), 0.1);
    }

    void Close() {
        engine.NotifyApplicationQuit();
        if (Windowed()) ForgetWindow(desktop->windowService());
        if (desktop) desktop->Detach(engine);
    }
};

int DumpAnalytics(const std::string& dataDir) {
    std::string error;
    if (platform::AnalyticsOutbox::Dump(dataDir, std::cout, error)) return 0;
    std::fprintf(stderr, "citybus: %s\n", error.c_str());
    return 1;
}

bool PlaysLevels(const Options& o) {
    return o.autoplay && (o.level || o.levels || !o.levelList.empty()) && o.script.empty();
}

// The driver bot playing levels to their end: one summary line for one
// level, a table for a range or a list (played through the menus); the exit
// code says whether every level completed.
int PlayLevels(Game& game, const Options& o) {
    const int first = o.levels ? o.levels->first : o.level.value_or(0);
    const int last = o.levels ? o.levels->second : o.level.value_or(0);
    scenes::BootFirstScene(game.engine);
    std::function<bool()> afterFrame;
    if (game.Windowed())
        afterFrame = [&game] {
            game.desktop->PaceFrame(platform::Application::targetFrameRate());
            return !platform::Application::quitRequested();
        };
    const double dt = game.settings.headlessDt;
    const int code = o.levelList.empty()
                         ? scenes::RunAutoplay(game.engine, first, last, dt, std::cout, afterFrame)
                         : scenes::RunAutoplayThroughMenus(game.engine, o.levelList, dt, std::cout, afterFrame);
    game.Close();
    return code;
}

// Frames a headless run lasts: --frames, --seconds of fixed steps, or 10 s
// when neither is given and no script ends it. -1: until the game quits or
// its script ends.
std::int64_t FrameLimit(const Options& o, const platform::Settings& settings) {
    std::int64_t limit = -1;
    if (o.frames) limit = *o.frames;
    if (o.seconds) limit = static_cast<std::int64_t>(*o.seconds / settings.headlessDt + 0.5);
    if (limit < 0 && o.script.empty() && settings.headless) limit = static_cast<std::int64_t>(10.0 / settings.headlessDt);
    return limit;
}

// The script driving a run: each Step hands out frames to run before the
// next; a headless script's sleep starts each frame at least one fixed step
// after the one before (a window's frames are paced by the display anyway).
class ScriptDriver {
public:
    ScriptDriver(Game& game, bool active)
        : game_(game),
          active_(active),
          step_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
              std::chrono::duration<double>(game.settings.headlessDt))) {}

    /// Before each frame; false when the run ends here.
    bool BeforeFrame(double dt, bool limited) {
        if (active_ && frames_ == 0) {
            frames_ = game_.script.Step(game_.engine, dt);
            if (platform::Application::quitRequested()) return false;
            if (frames_ == 0) {
                active_ = false;
                if (!limited) return false;  // the script ended the run
            }
        }
        if (active_ && game_.script.Paced() && frames_ > 0 && !game_.Windowed()) {
            next_ = std::max(next_ + step_, std::chrono::steady_clock::now());
            std::this_thread::sleep_until(next_);
        }
        return true;
    }
    void AfterFrame() {
        if (frames_ > 0) --frames_;
    }

private:
    Game& game_;
    bool active_;
    int frames_ = 0;
    const std::chrono::steady_clock::duration step_;
    std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now();
};

// Every run but the driver bot's levels: frames in a window or headless, a
// script's or as many as asked for, then the screenshot asked for.
int RunFrames(Game& game, const Options& o) {
    if (o.autoplay) scenes::EnableAutoplay(game.engine, true);
    scenes::BootFirstScene(game.engine, o.level.value_or(-1));
    const std::int64_t frameLimit = FrameLimit(o, game.settings);
    ScriptDriver script(game, !o.script.empty());
    std::int64_t frames = 0;
    double dt = game.settings.headlessDt;
    while (!platform::Application::quitRequested()) {
        if (frameLimit >= 0 && frames >= frameLimit) break;
        if (!script.BeforeFrame(dt, frameLimit >= 0)) break;
        game.engine.Tick(dt);
        ++frames;
        script.AfterFrame();
        if (game.Windowed()) dt = game.PaceWindow(o.maxFps);
    }
    int code = platform::Application::quitRequested() ? platform::Application::exitCode() : 0;
    if (!o.screenshot.empty() && !game.Screenshot(o.screenshot)) {
        platform::Debug::LogError("Screenshot " + o.screenshot + " was not written");
        code = 1;
    }
    game.Close();
    if (game.script.Failed()) code = 1;
    return code;
}

}  // namespace

int Run(const Options& o) {
    if (o.analyticsDump) return DumpAnalytics(o.settings.dataDir);
    platform::Settings settings = o.settings;
    settings.headless = o.headlessFlag || !DisplayPresent();
    platform::Application::Configure(settings);

    Services services;
    if (!services.Open(settings, o.verbose)) return 1;
    if (!o.adSandbox.empty()) platform::adclients::AdSandbox::ConfigureFromFile(o.adSandbox);

    Game game(settings);
    // A script that cannot be read or has a malformed line is refused before
    // the run, like a malformed flag.
    if (!o.script.empty() && !game.script.Load(o.script)) return 2;
    game.OpenBackends(o, !o.screenshot.empty() || game.script.UsesCommand("screenshot"));
    scenes::RegisterScenes(game.engine);
    return PlaysLevels(o) ? PlayLevels(game, o) : RunFrames(game, o);
}

}  // namespace app
