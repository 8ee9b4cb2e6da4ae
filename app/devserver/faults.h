#pragma once
// Fault rules of the devserver: per path prefix, what a broken server does
// to a request instead of (or on top of) answering it, read from a faults
// file the maker edits while the server runs.
//
// The file is JSON; `//` and `/* */` comments are allowed. Either an array
// of rules, always in force, or an object:
//
//   {
//     "active": "every-server-hangs",      // a scenario name, a list of them, or none
//     "scenarios": { "every-server-hangs": [ { "prefix": "/", "hang": true } ] },
//     "rules": [ ... ]                      // in force whatever "active" says
//   }
//
// A rule: "prefix" (required, starts with "/", matched against the decoded
// request path without its query), "method" (optional, e.g. "POST"), and
// what to do, in the order it happens:
//   "delayMs": N            wait N ms before anything else (0 .. 600000)
//   "drop": true            close the connection without an answer
//   "hang": true            never answer; the connection is held until the
//                           client gives up or the server stops
//   "status": N             answer with status N (100 .. 599); from 400 up the
//                           body becomes a short error text
//   "garbage": true         replace the body by as many random bytes (at least 64)
//   "truncate": N | true    send N body bytes (true: half the body) of the
//                           announced length, then close the connection
//   "dripBytesPerSecond": N send the body at N bytes per second
//   "comment": "..."        ignored
// A request takes the rule with the longest matching prefix; among equal
// prefixes the one written last. A rule that drops or hangs sends no answer,
// so it cannot also say "status", "garbage", "truncate" or "dripBytesPerSecond";
// a rule must do something; unknown keys are errors, so that a misspelt
// fault never passes silently.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app::devserver {

struct FaultRule {
    std::string prefix;
    std::string method;  ///< empty: every method
    std::chrono::milliseconds delay{0};
    bool drop = false;
    bool hang = false;
    std::optional<int> status;
    bool garbage = false;
    bool truncateHalf = false;
    std::optional<std::size_t> truncateBytes;
    std::size_t dripBytesPerSecond = 0;  ///< 0: full speed
    std::string scenario;                ///< where the rule came from; empty: "rules"

    bool Truncates() const { return truncateHalf || truncateBytes.has_value(); }
    /// Body bytes sent of a body of `size` bytes before the connection is cut.
    std::size_t TruncatedSize(std::size_t size) const;
    /// "delay 2000 ms, status 503", for the request log.
    std::string Describe() const;
};

struct FaultSet {
    std::vector<FaultRule> rules;
    std::vector<std::string> active;  ///< scenarios in force, as the file names them

    /// The rule for a request, or null.
    const FaultRule* Match(std::string_view method, std::string_view path) const;
};

struct FaultsParseResult {
    FaultSet faults;
    std::string error;  ///< empty when the text was valid; names the place otherwise
    bool Ok() const { return error.empty(); }
};

FaultsParseResult ParseFaults(std::string_view text);

}  // namespace app::devserver
