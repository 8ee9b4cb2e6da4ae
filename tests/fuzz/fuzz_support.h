#pragma once
// Shared by the fuzz targets (one per reader of outside input, each a
// LLVMFuzzerTestOneInput over the game's own code).
//
// The log stays on: every line a reader writes is still formatted and handed
// to a sink, which keeps nothing (a reader that logs megabytes per input
// would otherwise exhaust the fuzzer's memory and hide the real finding).
// A target may ask the sink to check that each line is one printable line,
// for readers that promise to escape what a server sent.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/debug.h"

namespace citybus::fuzz {

/// Stops the run with a message: libFuzzer records the input as a crash.
[[noreturn]] inline void Broken(std::string_view what, std::string_view detail = {}) {
    std::fprintf(stderr, "fuzz invariant broken: %.*s\n", static_cast<int>(what.size()), what.data());
    if (!detail.empty()) std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
    std::abort();
}

inline void Require(bool ok, std::string_view what, std::string_view detail = {}) {
    if (!ok) Broken(what, detail);
}

class QuietLog final : public platform::LogSink {
public:
    /// When set, a line with a byte below 0x20 (tab aside) or 0x7f fails.
    bool requirePrintable = false;
    std::size_t lines = 0;

    void Write(platform::LogLevel, std::chrono::system_clock::time_point, std::string_view message) override {
        ++lines;
        if (!requirePrintable) return;
        for (char c : message) {
            const auto b = static_cast<unsigned char>(c);
            if ((b < 0x20 && b != '\t') || b == 0x7f) Broken("a log line carries a control byte", message.substr(0, 200));
        }
    }
};

/// Replaces every log sink by one quiet sink, once per process.
inline QuietLog& Log() {
    static const std::shared_ptr<QuietLog> sink = [] {
        auto s = std::make_shared<QuietLog>();
        platform::Debug::ClearSinks();
        platform::Debug::AddSink(s);
        return s;
    }();
    return *sink;
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace citybus::fuzz
