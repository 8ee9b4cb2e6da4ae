#include "app/runner.h"
#include "app/window_memory.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <iostream>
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

}  // namespace

int Run(const Options& o) {
    if (o.analyticsDump) {
        std::string error;
        if (platform::AnalyticsOutbox::Dump(o.settings.dataDir, std::cout, error)) return 0;
        std::fprintf(stderr, "citybus: %s\n", error.c_str());
        return 1;
    }
    platform::Settings settings = o.settings;
    settings.headless = o.headlessFlag || !DisplayPresent();
    platform::Application::Configure(settings);

    Services services;
    if (!services.Open(settings, o.verbose)) return 1;
    if (!o.adSandbox.empty()) platform::adclients::AdSandbox::ConfigureFromFile(o.adSandbox);

    platform::Engine engine;
    platform::InputState input;
    engine.AddSystem(&input);
    platform::PhysicsWorld physics(engine);

    platform::ScriptRunner script;
    script.out = &std::cout;
    // A script that cannot be read or has a malformed line is refused before
    // the run, like a malformed flag.
    script.frameStep = settings.headlessDt;
    if (!o.script.empty() && !script.Load(o.script)) return 2;
    const bool wantsPixels = !o.screenshot.empty() || script.UsesCommand("screenshot");

    // A window when there is a display; headless runs that must produce a
    // picture render offscreen (SDL's offscreen driver on software GL) but
    // keep the fixed frame step and stay silent.
    std::unique_ptr<platform::DesktopBackends> desktop;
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
    platform::NullRenderBackend nullRender;
    platform::NullUiBackend nullUi;
    if (desktop) {
        desktop->Attach(engine);
        // Headless, only the screenshots need pixels.
        if (settings.headless) desktop->SetDrawOnRequest(true);
        if (!settings.headless) RememberWindow(desktop->windowService());
    } else {
        engine.AddSystem(&nullRender);
        engine.AddSystem(&nullUi);
    }
    auto screenshot = [&](const std::string& path) {
        if (desktop) return desktop->Screenshot(path);
        return nullRender.Screenshot(path);
    };
    script.onScreenshot = screenshot;
    script.onAutoplay = [&](bool on) { return scenes::EnableAutoplay(engine, on); };

    scenes::RegisterScenes(engine);

    // The driver bot playing levels to their end: one summary line, or a
    // table for a range; the exit code says whether every level completed.
    if (o.autoplay && (o.level || o.levels || !o.levelList.empty()) && o.script.empty()) {
        const int first = o.levels ? o.levels->first : o.level.value_or(0);
        const int last = o.levels ? o.levels->second : o.level.value_or(0);
        scenes::BootFirstScene(engine);
        std::function<bool()> afterFrame;
        if (desktop && !settings.headless)
            afterFrame = [&] {
                desktop->PaceFrame(platform::Application::targetFrameRate());
                return !platform::Application::quitRequested();
            };
        const int code = o.levelList.empty()
                             ? scenes::RunAutoplay(engine, first, last, settings.headlessDt, std::cout, afterFrame)
                             : scenes::RunAutoplayThroughMenus(engine, o.levelList, settings.headlessDt, std::cout,
                                                               afterFrame);
        engine.NotifyApplicationQuit();
        if (desktop && !settings.headless) ForgetWindow(desktop->windowService());
        if (desktop) desktop->Detach(engine);
        return code;
    }
    if (o.autoplay) scenes::EnableAutoplay(engine, true);
    scenes::BootFirstScene(engine, o.level.value_or(-1));

    const double fixedDt = settings.headlessDt;
    int64_t frameLimit = -1;
    if (o.frames) frameLimit = *o.frames;
    if (o.seconds) frameLimit = static_cast<int64_t>(*o.seconds / fixedDt + 0.5);
    // A headless run without a limit or a script would never end.
    if (frameLimit < 0 && o.script.empty() && settings.headless) frameLimit = static_cast<int64_t>(10.0 / fixedDt);

    int64_t frames = 0;
    int scriptFrames = 0;
    bool scriptActive = !o.script.empty();
    double dt = fixedDt;
    // A script's sleep: each frame starts at least one fixed step after the
    // one before (a window's frames are paced by the display anyway).
    const auto step = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(fixedDt));
    auto nextFrame = std::chrono::steady_clock::now();
    while (!platform::Application::quitRequested()) {
        if (frameLimit >= 0 && frames >= frameLimit) break;
        if (scriptActive && scriptFrames == 0) {
            scriptFrames = script.Step(engine, dt);
            if (platform::Application::quitRequested()) break;
            if (scriptFrames == 0) {
                scriptActive = false;
                if (frameLimit < 0) break;  // the script ended the run
            }
        }
        if (scriptActive && script.Paced() && scriptFrames > 0 && (!desktop || settings.headless)) {
            nextFrame = std::max(nextFrame + step, std::chrono::steady_clock::now());
            std::this_thread::sleep_until(nextFrame);
        }
        engine.Tick(dt);
        ++frames;
        if (scriptFrames > 0) --scriptFrames;
        if (desktop && !settings.headless) {
            // Real frame time, capped so a stall does not fling the physics.
            int fps = platform::Application::targetFrameRate();
            if (o.maxFps) fps = *o.maxFps == 0 ? 100000 : *o.maxFps;
            dt = std::min(desktop->PaceFrame(fps), 0.1);
        }
    }
    int code = platform::Application::quitRequested() ? platform::Application::exitCode() : 0;
    if (!o.screenshot.empty() && !screenshot(o.screenshot)) {
        platform::Debug::LogError("Screenshot " + o.screenshot + " was not written");
        code = 1;
    }
    engine.NotifyApplicationQuit();
    if (desktop && !settings.headless) ForgetWindow(desktop->windowService());
    if (desktop) desktop->Detach(engine);
    if (script.Failed()) code = 1;
    return code;
}

}  // namespace app
