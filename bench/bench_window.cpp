// Frames per second of the busiest level drawn in a window on a virtual X
// display (software OpenGL), against the same level headless. Each side runs
// the game binary twice, for a short and a long run, and counts only the
// difference, so that process, display and scene start-up fall out. The
// ratio is window frame time over headless frame time. The window draws the
// game's own look: the sun's shadows, distance fog, the textured city in
// batches (multisampling is off on a software rasteriser).
//
// Both sides play the level: a script closes the objective dialogue, which
// otherwise holds the game still (behind it the headless side would time an
// idle scene). Headless frames are short, so that side runs more of them for
// a difference well above the start-up's jitter; each side reports the time
// of kFrames frames.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/ratio.h"
#include "tests/support/quiet_process.h"

namespace {

constexpr int kFrames = 600;
// The quick run starts shorter runs and counts fewer extra frames on each side.
const int kShortRun = citybus::bench::FullOrQuick(120, 60);
const int kLongRun = kShortRun + citybus::bench::FullOrQuick(kFrames, kFrames / 5);
const int kHeadlessLongRun = kShortRun + citybus::bench::FullOrQuick(2400, 1200);
constexpr const char* kBusiestLevel = "18";

std::string GameBinary() {
    if (const char* bin = std::getenv("CITYBUS_BIN")) return bin;
    char self[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    return (n > 0 ? std::filesystem::path(std::string(self, static_cast<size_t>(n))).parent_path() : ".") / "citybus";
}

// Runs the command; the wall-clock seconds it took, or a negative number.
double TimeCommand(std::vector<std::string> args, bool keepDisplay) {
    const std::vector<std::string> env = citybus::test::Environment(keepDisplay, {"SDL_AUDIODRIVER=dummy"});
    const auto start = std::chrono::steady_clock::now();
    const int code = citybus::test::RunQuiet(std::move(args), &env);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return code == 0 ? seconds : -1;
}

// A script that closes the level's objective dialogue, next to `dataDir`.
std::string PlayScript(const std::string& dataDir) {
    const std::string path = dataDir + "-play.txt";
    if (std::FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs("frames 2\nclick HUD/ObjectivePanel/CloseButton\n", f);
        std::fclose(f);
    }
    return path;
}

std::vector<std::string> GameArgs(const std::string& dataDir, int frames) {
    return {GameBinary(), "--level", kBusiestLevel, "--frames", std::to_string(frames), "--data-dir", dataDir,
            "--script", PlayScript(dataDir)};
}

// Seconds that kFrames extra frames take, from a short and a `longRun`
// frames run, or negative.
template <class MakeArgs>
double TimeExtraFrames(MakeArgs make, int longRun = kLongRun) {
    const double shortTime = TimeCommand(make(kShortRun), false);
    const double longTime = TimeCommand(make(longRun), false);
    if (shortTime < 0 || longTime < 0) return -1;
    return std::max(longTime - shortTime, 1e-6) * kFrames / (longRun - kShortRun);
}

void Report(benchmark::State& state, double seconds, const char* what) {
    if (seconds < 0) {
        state.SkipWithError(what);
        return;
    }
    state.SetIterationTime(seconds);
    state.counters["fps"] = kFrames / seconds;
}

void BM_BusiestLevelXvfbWindow(benchmark::State& state) {
    const std::string data = std::filesystem::temp_directory_path() / "citybus-bench-window";
    for (auto _ : state) {
        auto make = [&](int frames) {
            std::vector<std::string> args = {"xvfb-run", "-a", "-s", "-screen 0 1280x720x24"};
            for (auto& a : GameArgs(data, frames)) args.push_back(a);
            args.push_back("--max-fps");
            args.push_back("0");
            return args;
        };
        Report(state, TimeExtraFrames(make), "xvfb-run or the game failed");
    }
}
BENCHMARK(BM_BusiestLevelXvfbWindow)->UseManualTime()->Iterations(citybus::bench::FullOrQuick(2, 1))->Unit(benchmark::kMillisecond);

void BM_BusiestLevelHeadless(benchmark::State& state) {
    const std::string data = std::filesystem::temp_directory_path() / "citybus-bench-headless";
    for (auto _ : state) {
        auto make = [&](int frames) {
            std::vector<std::string> args = GameArgs(data, frames);
            args.push_back("--headless");
            return args;
        };
        Report(state, TimeExtraFrames(make, kHeadlessLongRun), "the game failed");
    }
}
BENCHMARK(BM_BusiestLevelHeadless)->UseManualTime()->Iterations(citybus::bench::FullOrQuick(2, 1))->Unit(benchmark::kMillisecond);

// Drawing on a software renderer costs what it costs; the look (shadows,
// fog, textures) must not make a window frame dearer than about 25 headless
// frames of the level in play.
CITYBUS_RATIO("xvfb_window_vs_headless_frame_time", "BM_BusiestLevelXvfbWindow", "BM_BusiestLevelHeadless", 25);

}  // namespace
