// Engine core: the per-frame cost of routines and of ticking behaviours,
// each against the plain loop it replaces.
#include <functional>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/ratio.h"
#include "platform/core/engine.h"

namespace {

constexpr int kCount = 10000;
constexpr double kFrame = 1.0 / 60.0;
constexpr float kPeriod = 1.0f;

// ---- 10,000 routines waiting on WaitForSeconds ------------------------------

class Waiter : public platform::Behaviour {
public:
    long fired = 0;
    platform::Routine Tick(float firstWait) {
        co_await platform::WaitForSeconds{firstWait};
        for (;;) {
            ++fired;
            co_await platform::WaitForSeconds{kPeriod};
        }
    }
};

void BM_RoutinesWaitForSeconds(benchmark::State& state) {
    platform::Engine engine;
    Waiter* waiter = nullptr;
    engine.BuildScene("Bench", [&](platform::Scene&) {
        waiter = platform::GameObject::Create("Waiter")->AddComponent<Waiter>();
    });
    // Staggered so that about one in sixty ends its wait each frame.
    for (int i = 0; i < kCount; ++i) waiter->StartCoroutine(waiter->Tick(kPeriod * i / kCount));
    engine.RunFrames(2, kFrame);
    for (auto _ : state) engine.Tick(kFrame);
    benchmark::DoNotOptimize(waiter->fired);
}
BENCHMARK(BM_RoutinesWaitForSeconds);

void BM_FunctionTimers(benchmark::State& state) {
    struct Timer {
        float remaining;
        std::function<void()> fire;
    };
    long fired = 0;
    std::vector<Timer> timers;
    timers.reserve(kCount);
    for (int i = 0; i < kCount; ++i) timers.push_back({kPeriod * i / kCount, [&fired] { ++fired; }});
    for (auto _ : state) {
        for (Timer& t : timers) {
            t.remaining -= static_cast<float>(kFrame);
            if (t.remaining <= 0) {
                t.fire();
                t.remaining += kPeriod;
            }
        }
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(fired);
}
BENCHMARK(BM_FunctionTimers);

CITYBUS_RATIO("routines_wait_vs_function_timers", "BM_RoutinesWaitForSeconds", "BM_FunctionTimers", 2.0);

// ---- 10,000 behaviours with an empty Update ---------------------------------

class Idle : public platform::Behaviour {
public:
    void Update() override { asm volatile(""); }
};

void BM_EmptyUpdateBehaviours(benchmark::State& state) {
    platform::Engine engine;
    engine.BuildScene("Bench", [&](platform::Scene&) {
        for (int i = 0; i < kCount; ++i) platform::GameObject::Create("Idle")->AddComponent<Idle>();
    });
    engine.RunFrames(2, kFrame);  // starts, and drops the callbacks nobody overrides
    for (auto _ : state) engine.Tick(kFrame);
}
BENCHMARK(BM_EmptyUpdateBehaviours);

// The same behaviours, called directly: what the engine's tick adds on top
// of the calls themselves.
void BM_PlainVirtualCalls(benchmark::State& state) {
    platform::Engine engine;
    std::vector<platform::Behaviour*> list;
    engine.BuildScene("Bench", [&](platform::Scene&) {
        for (int i = 0; i < kCount; ++i) list.push_back(platform::GameObject::Create("Idle")->AddComponent<Idle>());
    });
    engine.RunFrames(2, kFrame);
    for (auto _ : state) {
        for (platform::Behaviour* b : list) b->Update();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainVirtualCalls);

CITYBUS_RATIO("empty_update_vs_virtual_calls", "BM_EmptyUpdateBehaviours", "BM_PlainVirtualCalls", 1.5);

}  // namespace
