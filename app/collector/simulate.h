#pragma once
// Synthetic players for the dashboard and the load test: installs that play
// sessions over a number of days (most come back less and less often),
// progress through the twenty levels with completion rates that fall with
// the level (level 7 is the hard one), fail and retry, watch rewarded videos
// to unlock a level or for cash, click promoted games and answer the rate-us
// prompt. Every event goes to both services, as the game sends them, and
// reaches the collector through the game's upload protocol: POSTed batches
// of at most 100 events, oldest first, sent again after a pause until a 2xx
// takes them (a 413 halves the batch).
//
// The same seed gives the same players; their days end today (UTC).
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/collector/collected_event.h"

namespace app::collector {

struct SimulateOptions {
    int installs = 100;
    int days = 14;
    std::string url;  ///< the collector's /collect
    std::uint64_t seed = 1;
    int threads = 4;  ///< installs uploaded side by side
    std::size_t batchSize = 100;
    std::string version = "0.1.0";
    /// Gives up on a batch after this long without a 2xx.
    int giveUpSeconds = 120;
};

/// The events of install `index`, in the order the game would send them.
std::vector<CollectedEvent> SyntheticInstall(const SimulateOptions& options, int index, std::int64_t nowMs);

/// A batch as the game's uploader writes it.
std::string BatchJson(const std::vector<CollectedEvent>& events, std::size_t from, std::size_t count);

struct SimulateResult {
    std::int64_t events = 0;
    std::int64_t batches = 0;
    std::int64_t retries = 0;
    std::string error;  ///< empty when every batch was taken
};

/// Plays every install through the upload protocol. `log` gets a line per
/// trouble and a summary; null: none.
SimulateResult Simulate(const SimulateOptions& options, std::ostream* log);

}  // namespace app::collector
