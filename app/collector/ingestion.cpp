/*
 * Turns one posted body into one answer. The body is parsed against the limits first, and a parse
 * error becomes a refusal before the store is touched; otherwise the batch goes to the store in
 * one Insert, whose outcome picks the status. Each path also fills a note for the log, while the
 * event count stays 0 unless the insert succeeded.
 */
#include "app/collector/ingestion.h"

#include <nlohmann/json.hpp>

namespace app::collector {
namespace {

std::string ErrorBody(const std::string& why) {
    // The replace handler swaps invalid UTF-8 in `why` for a replacement character; the default
    // handler would throw from dump().
    return nlohmann::json{{"error", why}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace

IngestAnswer Refusal(const std::string& why) {
    IngestAnswer a;
    a.status = 400;
    a.body = ErrorBody(why);
    a.note = "batch refused: " + why;
    return a;
}

IngestAnswer Acknowledgement(std::size_t count) {
    IngestAnswer a;
    a.body = "{\"accepted\":" + std::to_string(count) + "}\n";
    a.note = "collected " + std::to_string(count) + " events";
    a.events = count;
    return a;
}

IngestAnswer Ingest(EventStore& store, std::string_view body, const BatchLimits& limits) {
    Batch batch = ParseBatch(body, NowMs(), limits);
    if (!batch.error.empty()) return Refusal(batch.error);
    const StoreResult r = store.Insert(batch.events);
    if (r.ok()) return Acknowledgement(batch.events.size());
    IngestAnswer a;
    a.status = r.outcome == StoreOutcome::Unavailable ? 503 : 500;
    a.body = ErrorBody(r.outcome == StoreOutcome::Unavailable ? "the store cannot take events now; send them again"
                                                              : "the store refused the batch");
    a.note = "batch of " + std::to_string(batch.events.size()) + " events not stored: " + r.error;
    return a;
}

}  // namespace app::collector
