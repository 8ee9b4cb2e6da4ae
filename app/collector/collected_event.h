#pragma once
// One analytics event as the collector takes it from a game's batch, and
// the check every event of a batch passes before any of it is stored.
//
// A batch is the body of POST /collect: a JSON array of event objects,
// as the game's uploader sends them (README, "Analytics"):
//   {"install": 32 lowercase hex digits, "version": text, "service": text,
//    "session": 32 lowercase hex digits, "seq": whole number from 1,
//    "time": "YYYY-MM-DDTHH:MM:SS.mmmZ", "event": text, "number": whole number}
// "number" is optional. "install" and "version" are optional too: games
// older than them send neither, and their events are kept with an empty
// install (counted as events and sessions, not as players). Members the
// collector does not know are passed over, so that a newer game's batches
// are still taken. An event is named uniquely by (install, service,
// session, seq); a batch sent again adds nothing.
//
// Outside input: everything here. A batch is refused whole, with the first
// reason, when any event fails the check.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app::collector {

struct CollectedEvent {
    std::string install;  ///< empty for an older game's event
    std::string version;  ///< the game's version; empty when not sent
    std::string service;
    std::string session;
    std::int64_t seq = 0;
    std::int64_t timeMs = 0;  ///< the game's clock, milliseconds since 1970 UTC
    std::string event;
    std::optional<std::int64_t> number;

    /// Days since 1970 of timeMs (UTC).
    std::int64_t Day() const;
    /// The level of "level-N-play", "level-N-complete" and "level-N-failed"
    /// (N from 1 to kMaxLevel), else 0.
    int Level() const;
    /// "YYYY-MM-DDTHH:MM:SS.mmmZ".
    std::string Time() const;
    /// Puts the keys that name this event (whose it is, which run, which
    /// number in the run) into a JSON object of any kind.
    template <class Json>
    void PutIdentity(Json& j) const {
        j["install"] = install;
        j["version"] = version;
        j["service"] = service;
        j["session"] = session;
        j["seq"] = seq;
    }
};

struct BatchLimits {
    std::size_t maxEvents = 1000;
    std::size_t maxNameBytes = 255;  ///< the game cuts names to 255 bytes
    std::size_t maxVersionBytes = 64;
    std::size_t maxServiceBytes = 32;
    std::int64_t maxSeq = 1'000'000'000'000;
    /// Times before this, or later than the collector's clock plus
    /// `maxAheadMs`, are refused: a device clock that far off would put
    /// the event on a day that does not exist in the figures.
    std::int64_t earliestMs = 1'577'836'800'000;  // 2020-01-01
    std::int64_t maxAheadMs = 24 * 3600 * 1000;
};

struct Batch {
    std::vector<CollectedEvent> events;
    std::string error;  ///< why the batch is refused; empty when it is taken
};

/// Levels of the game, as numbered in the event names.
constexpr int kMaxLevel = 20;

/// Reads and checks a batch. `nowMs` is the collector's clock.
Batch ParseBatch(std::string_view body, std::int64_t nowMs, const BatchLimits& limits = {});

std::int64_t NowMs();
/// "YYYY-MM-DDTHH:MM:SS.mmmZ" read exactly (a real date and time), else nullopt.
std::optional<std::int64_t> ParseIsoUtc(std::string_view text);
/// "YYYY-MM-DD" read exactly, as days since 1970, else nullopt.
std::optional<std::int64_t> ParseDate(std::string_view text);
std::string FormatDate(std::int64_t day);
std::string FormatIsoUtc(std::int64_t ms);
/// 32 lowercase hex digits.
bool IsHexId(std::string_view text);

}  // namespace app::collector
