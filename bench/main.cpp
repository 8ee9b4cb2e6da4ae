// citybus-bench: every benchmark of the project in one program. The console
// (or --benchmark_format) output is Google Benchmark's own; after it come the
// RATIO lines of ratio.h.
#include "bench/ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace citybus::bench {
namespace {

std::vector<RatioTarget>& Ratios() {
    static std::vector<RatioTarget> ratios;
    return ratios;
}

// Real seconds and iterations summed over every measured run of a name.
struct Timing {
    double seconds = 0.0;
    double iterations = 0.0;
};

// Passes everything to the usual display reporter and keeps the timings.
class CollectingReporter final : public benchmark::BenchmarkReporter {
public:
    explicit CollectingReporter(benchmark::BenchmarkReporter* display) : display_(display) {}

    bool ReportContext(const Context& context) override {
        display_->SetOutputStream(&GetOutputStream());
        display_->SetErrorStream(&GetErrorStream());
        return display_->ReportContext(context);
    }

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs) {
            // Repetitions come as iteration runs too; aggregates would count twice.
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
            for (const std::string& key : {run.benchmark_name(), run.run_name.function_name}) {
                auto& timing = timings_[key];
                timing.seconds += run.real_accumulated_time;
                timing.iterations += static_cast<double>(run.iterations);
                if (run.run_name.function_name == run.benchmark_name()) break;
            }
        }
        display_->ReportRuns(runs);
    }

    void Finalize() override { display_->Finalize(); }

    /// Mean real seconds per iteration, or a negative value if it never ran.
    double MeanSeconds(const std::string& name) const {
        const auto it = timings_.find(name);
        return it == timings_.end() ? -1.0 : it->second.seconds / it->second.iterations;
    }

private:
    benchmark::BenchmarkReporter* display_;
    std::map<std::string, Timing> timings_;
};

}  // namespace

int RegisterRatio(std::string name, std::string numerator, std::string denominator, double target) {
    Ratios().push_back({std::move(name), std::move(numerator), std::move(denominator), target});
    return 0;
}

const std::vector<RatioTarget>& RegisteredRatios() { return Ratios(); }

namespace {
std::function<void()>& SharedSceneRelease() {
    static std::function<void()> release;
    return release;
}
}  // namespace

void HoldSharedScene(std::function<void()> release) {
    ReleaseSharedScene();
    SharedSceneRelease() = std::move(release);
}

void ReleaseSharedScene() {
    if (std::function<void()> release = std::exchange(SharedSceneRelease(), nullptr)) release();
}

void RegisterInTurns(int turns, std::pair<const char*, BenchmarkFunction> first,
                     std::pair<const char*, BenchmarkFunction> second,
                     const std::function<void(benchmark::internal::Benchmark*)>& configure) {
    for (int i = 0; i < turns; ++i)
        for (const auto& [name, function] : {first, second}) {
            benchmark::internal::Benchmark* b = benchmark::RegisterBenchmark(name, function);
            if (configure) configure(b);
        }
}

void QuickTurns(benchmark::internal::Benchmark* b, int turns) {
    if (Quick()) b->MinTime(kQuickMinSeconds / turns);
}

bool Quick() {
    static const bool quick = [] {
        const char* v = std::getenv("CITYBUS_BENCH_QUICK");
        return v && std::string(v) == "1";
    }();
    return quick;
}

}  // namespace citybus::bench

int main(int argc, char** argv) {
    using citybus::bench::CollectingReporter;
    // The quick run times the benchmarks left to Google Benchmark's own
    // choice for a shorter while too, unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    std::string minTime = "--benchmark_min_time=" + std::to_string(citybus::bench::kQuickMinSeconds);
    const bool minTimeGiven = std::any_of(args.begin() + 1, args.end(), [](const char* a) {
        return std::string(a).rfind("--benchmark_min_time", 0) == 0;
    });
    if (citybus::bench::Quick() && !minTimeGiven) args.insert(args.begin() + 1, minTime.data());
    args.push_back(nullptr);
    argc = static_cast<int>(args.size()) - 1;
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    std::unique_ptr<benchmark::BenchmarkReporter> display(benchmark::CreateDefaultDisplayReporter());
    CollectingReporter reporter(display.get());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A scene still kept by the last benchmarks ends here, not among the
    // exit-time destructors, after the engine's own statics are gone.
    citybus::bench::ReleaseSharedScene();
    benchmark::Shutdown();

    std::fflush(stdout);
    for (const auto& ratio : citybus::bench::RegisteredRatios()) {
        const double numerator = reporter.MeanSeconds(ratio.numerator);
        const double denominator = reporter.MeanSeconds(ratio.denominator);
        if (numerator < 0.0 || denominator <= 0.0)
            std::printf("RATIO %s missing target %g\n", ratio.name.c_str(), ratio.target);
        else
            std::printf("RATIO %s %.3f target %g\n", ratio.name.c_str(), numerator / denominator, ratio.target);
    }
    return 0;
}
