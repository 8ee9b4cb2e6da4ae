// The quick pass over plain JSON against nlohmann's parser: whenever the
// pass is sure of a text, it hands over the same events and ends as the
// parser does, also when the handler stops it part-way.
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/json/plain_scan.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/sax_recorder.h"

namespace {

using citybus::fuzz::Require;
using citybus::test::SaxRecorder;
using platform::PlainScan;

void Compare(std::string_view text, int refuseAt) {
    SaxRecorder quick(refuseAt), full(refuseAt);
    const PlainScan scan = platform::ScanPlainJson(text, quick);
    if (scan == PlainScan::Unsure) return;
    const bool parsed = nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &full);
    Require(quick.events == full.events, "the quick pass hands over nlohmann's events", text);
    Require((scan == PlainScan::Done) == parsed, "the quick pass ends as nlohmann's parser does", text);
    Require(scan != PlainScan::Stopped || refuseAt >= 0, "only a refusal stops the quick pass", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = citybus::fuzz::AsText(data, size);
    Compare(text, -1);
    // And stopped by its handler somewhere along the way.
    Compare(text, static_cast<int>(size % 7));
    return 0;
}
