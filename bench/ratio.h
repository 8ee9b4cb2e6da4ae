#pragma once
// Speed targets as ratios of two benchmarks measured side by side in one run
// of citybus-bench. After the benchmarks, main prints one line per ratio:
//   RATIO <name> <value> target <target>
// where value is the mean real time per iteration of the numerator divided by
// that of the denominator, or "missing" when either did not run (filtered out
// or failed). A benchmark is named as registered ("BM_PrefsSetInt"); with
// arguments, either the base name (all its instances, pooled) or the full
// instance name ("BM_Load/64") may be given.
//
//   CITYBUS_RATIO("prefs_setint_vs_sqlite", "BM_PrefsSetInt", "BM_SqliteUpsert", 1.2);
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace benchmark {
class State;
namespace internal {
class Benchmark;
}
}  // namespace benchmark

namespace citybus::bench {

struct RatioTarget {
    std::string name;
    std::string numerator;
    std::string denominator;
    double target = 1.0;  // the value must stay at or below this
};

/// Registers a ratio; returns a dummy so it can run from a static initialiser.
int RegisterRatio(std::string name, std::string numerator, std::string denominator, double target);
/// Every registered ratio, in registration order.
const std::vector<RatioTarget>& RegisteredRatios();

/// The game's managers are process-wide singletons, so a scene a pair of
/// benchmarks keeps between them (built once, measured by both) must be gone
/// before another benchmark builds a scene of its own, or the new scene's
/// managers would find the old ones and stay inert. HoldSharedScene makes
/// `release` the way to end the scene kept now (ending the one before);
/// ReleaseSharedScene ends it, and every benchmark that builds a scene in
/// this process calls it first.
void HoldSharedScene(std::function<void()> release);
void ReleaseSharedScene();

/// Registers the two sides of a ratio in turns: `turns` runs of each, one
/// side's then the other's, pooled under each name. The machine's load
/// drifts over seconds; two single runs one after the other would time the
/// sides in different stretches of it, and the ratio would swing with it.
/// `configure` (unit, ...) applies to every run.
using BenchmarkFunction = void (*)(benchmark::State&);
void RegisterInTurns(int turns, std::pair<const char*, BenchmarkFunction> first,
                     std::pair<const char*, BenchmarkFunction> second,
                     const std::function<void(benchmark::internal::Benchmark*)>& configure = {});

/// True in the quick run (environment CITYBUS_BENCH_QUICK=1, which
/// tools/bench.sh --quick sets): every ratio is measured, with fewer
/// repetitions. An environment variable because benchmarks are registered
/// before main reads its arguments.
bool Quick();
/// The quick run's minimum time of a benchmark that sets none of its own.
inline constexpr double kQuickMinSeconds = 0.1;
/// In the quick run, a minimum time for each of `turns` runs of a side that
/// together take one quick run's time (call from a RegisterInTurns
/// configure; not with a fixed iteration count).
void QuickTurns(benchmark::internal::Benchmark* b, int turns);
/// `full` in a full run, `quick` in the quick one: for the iteration counts,
/// repetitions and minimum times set at registration.
template <class T>
T FullOrQuick(T full, T quick) {
    return Quick() ? quick : full;
}

}  // namespace citybus::bench

#define CITYBUS_RATIO_CONCAT_(a, b) a##b
#define CITYBUS_RATIO_CONCAT(a, b) CITYBUS_RATIO_CONCAT_(a, b)
#define CITYBUS_RATIO(name, numerator, denominator, target)                                      \
    [[maybe_unused]] static const int CITYBUS_RATIO_CONCAT(citybusRatio_, __COUNTER__) =        \
        ::citybus::bench::RegisterRatio(name, numerator, denominator, target)
