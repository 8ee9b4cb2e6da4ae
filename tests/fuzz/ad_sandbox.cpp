// The ad sandbox file: any text is refused with a reason or read into rules
// whose numbers are inside the documented ranges.
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/adclients/ad_sandbox.h"
#include "tests/fuzz/fuzz_support.h"

using platform::adclients::SandboxConfig;
using platform::adclients::SandboxRule;

// Parses the input once and checks what comes back. Require aborts the process at the first broken
// rule, so returning 0 means the input passed, whether it was refused or read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    citybus::fuzz::Log();
    std::string error;
    const std::optional<SandboxConfig> config = SandboxConfig::Parse(citybus::fuzz::AsText(data, size), &error);
    if (!config) {
        // Refusal is an accepted result only if Parse filled in error; an empty reason aborts.
        citybus::fuzz::Require(!error.empty(), "a refused sandbox file says why");
        return 0;
    }
    for (const auto& network : config->rules)
        for (const SandboxRule& r : network) {
            citybus::fuzz::Require(std::isfinite(r.chance) && r.chance >= 0 && r.chance <= 1, "fill chance in 0..1");
            // Zero is allowed for these two but not for showSeconds below: closeAfter 0 passes,
            // showSeconds 0 aborts.
            for (double s : {r.loadSeconds, r.closeAfter})
                citybus::fuzz::Require(std::isfinite(s) && s >= 0 && s <= 3600, "seconds in 0..3600");
            citybus::fuzz::Require(std::isfinite(r.showSeconds) && r.showSeconds > 0 && r.showSeconds <= 3600,
                                   "show length above 0 and at most 3600 s");
        }
    return 0;
}
