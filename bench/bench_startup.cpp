// Start-up next to the splash's designed wait. The numerator spawns the
// built game headless with a script that quits right after the main menu's
// first frame: process start, the store opened, the splash and its
// persistent managers built, the splash's wait run as fixed frames, the
// main menu built and stepped once, then shutdown. Headless frames are not
// paced to the clock, so the splash's wait costs only its frames' work and
// the run's wall time is what start-up adds to the wait a player sees. The
// denominator sleeps that wait (the splash's own changeAfter, read from the
// scene), so the ratio reads as "start-up costs this fraction of the
// designed one-second splash".
//
// Spawning the binary (rather than building the scenes in-process) keeps
// process start, dynamic linking and opening the SQLite store in the
// measurement. The data folder is made once and reused, as on a player's
// machine after the first launch. Needs the citybus binary next to
// citybus-bench (both are written to the build folder).
#include "bench/ratio.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "frontend/FScript/SplashScreen.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "scenes/scenes.h"
#include "tests/support/quiet_process.h"

namespace {

// The splash's wait, as its scene sets it.
float SplashWaitSeconds() {
    static const float seconds = [] {
        citybus::bench::ReleaseSharedScene();
        platform::Engine engine;
        scenes::RegisterScenes(engine);
        engine.LoadSceneImmediate(scenes::kSplashScene);
        auto* splash = platform::FindObjectOfType<frontend::FScript::SplashScreen>();
        return splash ? splash->changeAfter : -1.0f;
    }();
    return seconds;
}

std::filesystem::path GameBinary() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path("citybus") : self.parent_path() / "citybus";
}

class StartupRun {
public:
    StartupRun() {
        std::string pattern = "/tmp/citybus-bench-startup-XXXXXX";
        if (!mkdtemp(pattern.data())) return;
        dir_ = pattern;
        // The splash starts its wait in the first frame and the load happens
        // at the end of the frame the wait ends in; the frame after that is
        // the main menu's first.
        std::ofstream(dir_ / "script.txt") << "wait " << SplashWaitSeconds() << "\nframes 2\nquit\n";
        const std::vector<std::string> args = {GameBinary().string(), "--headless", "--data-dir",
                                               (dir_ / "data").string(), "--script", (dir_ / "script.txt").string()};
        args_ = args;
    }
    ~StartupRun() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    bool Ready() const { return !dir_.empty() && std::filesystem::exists(args_.front()); }

    /// The run's exit code, or -1 when it could not be started.
    int Once() { return citybus::test::RunQuiet(args_); }

private:
    std::filesystem::path dir_;
    std::vector<std::string> args_;
};

void BM_StartupToMainMenu(benchmark::State& state) {
    // Headless whatever the machine has; no sound device is opened.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    StartupRun run;
    if (!run.Ready()) {
        state.SkipWithError("the citybus binary is not next to citybus-bench; build it first");
        return;
    }
    if (run.Once() != 0) {  // first launch creates the store; not timed
        state.SkipWithError("citybus did not reach the main menu");
        return;
    }
    for (auto _ : state) {
        if (run.Once() != 0) {
            state.SkipWithError("citybus did not reach the main menu");
            return;
        }
    }
}
BENCHMARK(BM_StartupToMainMenu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(citybus::bench::FullOrQuick(20, 6));

void BM_SplashWait(benchmark::State& state) {
    const float seconds = SplashWaitSeconds();
    if (seconds < 0) {
        state.SkipWithError("the splash scene has no SplashScreen");
        return;
    }
    for (auto _ : state) std::this_thread::sleep_for(std::chrono::duration<float>(seconds));
}
BENCHMARK(BM_SplashWait)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(citybus::bench::FullOrQuick(3, 1));

}  // namespace

// Start-up should cost little next to the one-second splash.
CITYBUS_RATIO("startup_to_main_menu_vs_splash_wait", "BM_StartupToMainMenu", "BM_SplashWait", 0.25);
