// The settings file (--config): any text is refused with an error naming
// the file, or read into settings that hold only what the checks allow.
#include <cstdint>
#include <string>

#include "ads/PackageIdentifier.h"
#include "app/cli.h"
#include "tests/fuzz/fuzz_support.h"

using citybus::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    citybus::fuzz::Log();
    const platform::Settings defaults;
    platform::Settings s;
    const std::string error = app::ReadSettingsText(citybus::fuzz::AsText(data, size), "settings file fuzz.json", s, nullptr);
    if (!error.empty()) {
        Require(error.starts_with("settings file fuzz.json"), "an error names the file", error);
        return 0;
    }
    for (int ms : {s.requestTimeoutMs, s.connectTimeoutMs})
        Require(ms >= 1 && ms <= 600000, "time limits are 1 to 600000 ms");
    Require(ads::IsPackageIdentifier(s.packageId), "the package identifier is well formed");
    Require(s.dataDir == defaults.dataDir || !s.dataDir.empty(), "a data folder set by the file is not empty");
    Require(s.logFile == defaults.logFile || !s.logFile.empty(), "a log file set by the file is not empty");
    return 0;
}
