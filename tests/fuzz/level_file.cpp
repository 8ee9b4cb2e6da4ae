// Level files: any text read as a level document gives a record the
// gameplay scene can build without further checks.
#include <cmath>
#include <cstdint>
#include <vector>

#include "scenes/level_file.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using citybus::fuzz::Require;

void RequireFinite(const scenes::Pose& p, const char* what) {
    for (int i = 0; i < 3; ++i)
        Require(std::isfinite(p.position[i]) && std::isfinite(p.rotation[i]), what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    citybus::fuzz::Log();
    std::vector<scenes::LevelDiagnostic> diagnostics;
    const scenes::LevelDef level = scenes::ParseLevelFile(citybus::fuzz::AsText(data, size), "level_00.json", diagnostics);

    // The scene indexes the legs with CVehicle and counts down the task
    // counters: both must be what the reader promises.
    for (int leg : level.CVehicle)
        Require(leg >= 0 && static_cast<std::size_t>(leg) < level.levelthing.size(), "CVehicle names a leg that exists");
    for (int count : {level.carhits, level.bikehits, level.bushits, level.publicpunch, level.publicCatch,
                      level.Snatching, level.trafficVehicles, level.trafficPedestrians})
        Require(count >= 0, "counts are at least 0");
    Require(std::isfinite(level.time) && std::isfinite(level.botBudgetSeconds) && level.botBudgetSeconds >= 1,
            "times are finite and the bot's budget at least 1 s");
    for (const scenes::LegDef& leg : level.levelthing) {
        RequireFinite(leg.Player.pose, "leg vehicle pose is finite");
        RequireFinite(leg.ParkingPoint, "parking pose is finite");
        if (leg.Prntcheckpoints)
            for (const scenes::Pose& p : *leg.Prntcheckpoints) RequireFinite(p, "checkpoint pose is finite");
    }
    for (const scenes::ZoneDef& z : level.zones)
        for (int i = 0; i < 3; ++i) Require(std::isfinite(z.size[i]), "zone size is finite");
    if (!level.loaded) Require(!diagnostics.empty(), "a level that is not built says why");
    for (const auto& d : diagnostics) Require(!d.message.empty(), "diagnostics carry a message");
    return 0;
}
