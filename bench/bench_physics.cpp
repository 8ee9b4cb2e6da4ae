// The city at full traffic: one whole engine frame (drivers, pedestrians,
// Transform sync, callbacks, animation, the traffic manager) against Bullet's
// step alone on the same world. The ratio is what the engine layer adds on
// top of the simulation.
#include <memory>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "bench/ratio.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/vehicles/vehicles.h"

namespace {

using namespace platform;
using namespace platform::vehicles;

// The engine is declared before the world because the world is constructed from it; members are
// destroyed in reverse, so the world goes first. The manager pointer is a component created in the
// scene and is not owned here.
struct BusyCity {
    Engine engine;
    PhysicsWorld world{engine};
    TrafficManager* manager = nullptr;

    BusyCity() {
        engine.BuildScene("Bench", [&](Scene&) {
            City city = BuildCity(CityDesc{});
            auto* player = GameObject::Create("Player");
            auto* camGo = GameObject::Create("Camera");
            // One unit off the vertical keeps the view direction from running parallel to the Y
            // axis.
            camGo->transform()->SetPosition({0, 40, -1});
            camGo->transform()->LookAt({0, 0, 0});
            camGo->AddComponent<Camera>();
            auto* m = GameObject::Create("Traffic");
            manager = m->AddComponent<TrafficManager>();
            manager->player = player->transform();
            manager->network = city.network;
            TrafficPrefabs prefabs = DefaultTrafficPrefabs();
            manager->vehiclePrefabs = prefabs.vehicles;
            manager->pedestrianPrefabs = prefabs.pedestrians;
            manager->maxVehicles = 30;
            manager->maxPedestrians = 60;
            manager->spawnMinDistance = 20;
            manager->spawnsPerRound = 8;
        });
        // Ends as soon as both targets are met, or after 1000 ticks of 0.02 s (20 simulated
        // seconds) if they are not.
        for (int i = 0; i < 50 * 20 && (manager->liveVehicles < 30 || manager->livePedestrians < 60); ++i)
            engine.Tick(0.02);
        engine.RunFrames(100, 0.02);  // let the traffic get going
    }
};

// Builds the city on first use and shares it between both benchmarks. The held callback destroys
// it, so a returned reference must not outlive that; the next call then builds a new one.
BusyCity& City() {
    static std::unique_ptr<BusyCity> city;
    if (!city) {
        citybus::bench::ReleaseSharedScene();
        city = std::make_unique<BusyCity>();
        citybus::bench::HoldSharedScene([] { city.reset(); });
    }
    return *city;
}

void BM_CityFrame(benchmark::State& state) {
    BusyCity& c = City();
    for (auto _ : state) c.engine.Tick(0.02);
    // Read after the loop, so these are the counts at the end of the run, not the targets.
    state.counters["vehicles"] = c.manager->liveVehicles;
    state.counters["pedestrians"] = c.manager->livePedestrians;
}
BENCHMARK(BM_CityFrame)->Unit(benchmark::kMicrosecond);

void BM_CityStepSimulation(benchmark::State& state) {
    BusyCity& c = City();
    // The time step equals the fixed step, with at most one substep per call, matching the 0.02 s
    // of an engine tick.
    for (auto _ : state) c.world.bullet().stepSimulation(0.02f, 1, 0.02f);
}
BENCHMARK(BM_CityStepSimulation)->Unit(benchmark::kMicrosecond);

}  // namespace

// These strings must match the registered function names.
CITYBUS_RATIO("city_frame_vs_bullet_step", "BM_CityFrame", "BM_CityStepSimulation", 2.5);
