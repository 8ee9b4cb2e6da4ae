// Scripts: any text is either refused with an error line or read into
// commands; what is read runs against nothing here (running needs a scene),
// so the target covers the reader and its number checks.
#include <cstdint>
#include <string>

#include "platform/app/script_runner.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& log = citybus::fuzz::Log();
    platform::ScriptRunner runner;
    const std::size_t before = log.lines;
    const bool ok = runner.Parse(std::string(citybus::fuzz::AsText(data, size)), "fuzz.txt");
    citybus::fuzz::Require(ok || log.lines > before, "a refused script says why");
    citybus::fuzz::Require(ok != runner.Failed(), "a refused script counts as failed, a read one does not");
    return 0;
}
