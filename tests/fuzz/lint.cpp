// The linter (`citybus lint`): the first byte of an input picks the kind of
// document ('0' mediation ... '5' settings, by its value modulo 6), the rest
// is the document. Any bytes give findings without a crash or a throw; each
// finding has a well-formed JSON pointer and a message; the readers keep no
// state between documents, so the same text judged twice gives the same
// findings; and the kind detection reads any text.
#include <cstdint>
#include <string>
#include <vector>

#include "app/lint/lint.h"
#include "tests/fuzz/fuzz_support.h"

using citybus::fuzz::Require;

namespace {

// RFC 6901: empty, or "/" tokens in which "~" is only "~0" or "~1".
bool WellFormedPointer(const std::string& p) {
    if (p.empty()) return true;
    if (p[0] != '/') return false;
    for (std::size_t i = 0; i < p.size(); ++i)
        if (p[i] == '~' && (i + 1 == p.size() || (p[i + 1] != '0' && p[i + 1] != '1'))) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    citybus::fuzz::Log();
    if (size == 0) return 0;
    const auto kind = static_cast<app::lint::Kind>(data[0] % 6);
    const std::string_view text = citybus::fuzz::AsText(data + 1, size - 1);

    (void)app::lint::DetectKind(text, "maker/AdsMediation/com.maker.one.json");
    const std::vector<platform::Finding> first = app::lint::lint(text, kind);
    for (const platform::Finding& f : first) {
        Require(WellFormedPointer(f.pointer), "a finding's pointer is a JSON pointer", f.pointer);
        Require(!f.message.empty(), "a finding says what is wrong", f.pointer);
    }
    Require(app::lint::lint(text, kind) == first, "the same document gives the same findings",
            app::lint::KindName(kind));
    return 0;
}
