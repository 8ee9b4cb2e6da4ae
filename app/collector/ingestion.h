#pragma once
// Ingestion: what POST /collect does with a game's batch, shared by
// citybus-collector and the local maker's server (citybus-devserver).
//
//   200 {"accepted": N}    every event checked and durable in the store
//   400 {"error": why}     a malformed batch (collected_event.h); nothing stored
//   503 {"error": why}     the store cannot take it now; the game keeps the
//                          batch and sends it again
//   500 {"error": why}     anything else the store refused
// A batch sent again is answered 200 and adds nothing.
#include <string>
#include <string_view>

#include "app/collector/collected_event.h"
#include "app/collector/event_store.h"

namespace app::collector {

struct IngestAnswer {
    int status = 200;
    std::string body;  ///< JSON, one line
    std::string note;  ///< for the request log: what was stored or why not
    std::size_t events = 0;
};

/// The answer refusing a batch for `why` (400).
IngestAnswer Refusal(const std::string& why);
/// The answer acknowledging `count` events.
IngestAnswer Acknowledgement(std::size_t count);

/// Checks `body` and stores its events in `store`.
IngestAnswer Ingest(EventStore& store, std::string_view body, const BatchLimits& limits = {});

}  // namespace app::collector
