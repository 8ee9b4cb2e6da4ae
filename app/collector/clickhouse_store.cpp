/*
 * Turns store calls into single HTTP requests to ClickHouse. Insert and Query first pass through
 * EnsureSchema, then Post sends the request and maps the transport result and HTTP code to a store
 * outcome. A statement normally travels as the request body; Insert puts it in the URL because its
 * rows take the body. The ready flag and its mutex are the only state that changes after
 * construction. Execute does not create the schema, since EnsureSchema itself runs through it.
 */
#include "app/collector/clickhouse_store.h"

#include <nlohmann/json.hpp>

#include "platform/net/web_request.h"

namespace app::collector {
namespace {

constexpr int kInsertTimeoutMs = 10'000;
constexpr int kQueryTimeoutMs = 120'000;

// Iterates as unsigned char because std::isalnum needs a non-negative value and the shift must
// give an index from 0 to 15. A space becomes "%20", and a multi-byte UTF-8 character is escaped
// byte by byte.
std::string UrlEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace

// Each '?' takes the next parameter as a quoted string: "a = ? AND b = ?" with x and it's gives a
// = 'x' AND b = 'it\'s'. The scan does not know SQL quoting, so a literal '?' in the statement
// must come after the last placeholder. Once the parameters run out, a '?' is copied as it is.
std::string BindLiterals(const std::string& sql, const std::vector<std::string>& params) {
    std::string out;
    std::size_t next = 0;
    for (const char c : sql) {
        if (c != '?' || next >= params.size()) {
            out += c;
            continue;
        }
        out += '\'';
        for (const char p : params[next++]) {
            // The backslash is escaped too, or a value ending in one would swallow the closing
            // quote.
            if (p == '\'' || p == '\\') out += '\\';
            out += p;
        }
        out += '\'';
    }
    return out;
}

ClickHouseStore::ClickHouseStore(std::string host, int port, std::string database)
    : host_(std::move(host)), port_(port), database_(std::move(database)) {}

std::string ClickHouseStore::Describe() const {
    return "clickhouse://" + host_ + ":" + std::to_string(port_) + "/" + database_;
}

std::string ClickHouseStore::BaseUrl() const { return "http://" + host_ + ":" + std::to_string(port_) + "/"; }

std::string ClickHouseStore::TableSql(const std::string& database) {
    // time: the game's clock in milliseconds; day: its UTC date; received:
    // the collector's clock, the version the engine keeps of a repeated key.
    return "CREATE TABLE IF NOT EXISTS " + database +
           ".events (install String, service String, session String, seq UInt64, time Int64, day Date, "
           "event String, number Nullable(Int64), version String, level UInt8, received DateTime) "
           "ENGINE = ReplacingMergeTree(received) PARTITION BY toYYYYMM(day) "
           "ORDER BY (install, service, session, seq)";
}

std::string ClickHouseStore::JsonRow(const CollectedEvent& e, std::int64_t receivedSeconds) {
    nlohmann::json j;
    e.PutIdentity(j);
    j["time"] = e.timeMs;
    j["day"] = FormatDate(e.Day());
    j["event"] = e.event;
    // Written as an explicit null, so that a missing number stays distinct from 0.
    j["number"] = e.number ? nlohmann::json(*e.number) : nlohmann::json(nullptr);
    j["level"] = e.Level();
    j["received"] = receivedSeconds;
    return j.dump();
}

ClickHouseStore::Answer ClickHouseStore::Post(const std::string& query, std::string body, int timeoutMs, bool inDatabase) {
    platform::WebRequestOptions options;
    options.connectTimeoutMs = 2000;
    options.totalTimeoutMs = timeoutMs;
    options.maxRedirects = 0;
    options.maxBodyBytes = 256u << 20;
    options.userAgent = "citybus-collector";
    // Creating the database has to run in "default", as the named one may not exist yet.
    std::string url = BaseUrl() + "?database=" + UrlEncode(inDatabase ? database_ : "default");
    if (!query.empty()) url += "&query=" + UrlEncode(query);
    auto request = platform::WebRequest::Post(url, std::move(body), "text/plain; charset=utf-8", options);
    request->SendBlocking();
    Answer a;
    a.body = request->Text();
    const long code = request->ResponseCode();
    if (request->Result() == platform::WebRequestResult::Success && code == 200) return a;
    // A code of 0 means that no HTTP status came back. These cases are worth sending again, while
    // a 404, for example, falls to Failed.
    if (request->Result() == platform::WebRequestResult::ConnectionError || code >= 500 || code == 0) {
        a.status.outcome = StoreOutcome::Unavailable;
    } else {
        a.status.outcome = StoreOutcome::Failed;
    }
    // ClickHouse's own message is in the body; its first line is enough.
    std::string why = a.body.substr(0, a.body.find('\n'));
    if (why.size() > 300) why.resize(300);
    a.status.error = "ClickHouse " + Describe() + ": " + (why.empty() ? request->Error() : why);
    return a;
}

StoreResult ClickHouseStore::Execute(const std::string& sql, int timeoutMs) {
    return Post({}, sql, timeoutMs > 0 ? timeoutMs : kQueryTimeoutMs).status;
}

StoreResult ClickHouseStore::EnsureSchema() {
    // The first test spares later calls the lock; the second, under the lock, stops a thread that
    // waited from repeating the work.
    if (schemaReady_) return {};
    std::lock_guard lock(schemaMutex_);
    if (schemaReady_) return {};
    StoreResult r = Post({}, "CREATE DATABASE IF NOT EXISTS " + database_, kInsertTimeoutMs, false).status;
    if (r.ok()) r = Execute(TableSql(database_), kInsertTimeoutMs);
    // Set only after both statements succeed, so a failed attempt is made again by the next call.
    if (r.ok()) schemaReady_ = true;
    return r;
}

StoreResult ClickHouseStore::Insert(const std::vector<CollectedEvent>& events) {
    if (StoreResult r = EnsureSchema(); !r.ok()) return r;
    if (events.empty()) return {};
    // One receive time serves the whole batch, in seconds as the DateTime column takes it.
    const std::int64_t received = NowMs() / 1000;
    std::string rows;
    for (const CollectedEvent& e : events) {
        rows += JsonRow(e, received);
        rows += '\n';
    }
    return Post("INSERT INTO " + database_ + ".events FORMAT JSONEachRow", std::move(rows), kInsertTimeoutMs).status;
}

QueryResult ClickHouseStore::Query(const std::string& sql, const std::vector<std::string>& params) {
    QueryResult out;
    if (StoreResult r = EnsureSchema(); !r.ok()) {
        out.status = r;
        return out;
    }
    // The format is appended here, so the statement must not carry its own FORMAT clause or a
    // closing semicolon.
    const std::string query = BindLiterals(sql, params) + " FORMAT JSONCompact";
    Answer a = Post({}, query, kQueryTimeoutMs);
    if (!a.status.ok()) {
        out.status = a.status;
        return out;
    }
    const nlohmann::json doc = nlohmann::json::parse(a.body, nullptr, false);
    if (doc.is_discarded() || !doc.contains("data") || !doc["data"].is_array()) {
        out.status = {StoreOutcome::Failed, "ClickHouse " + Describe() + ": an answer that is not JSONCompact"};
        return out;
    }
    for (const auto& r : doc["data"]) {
        Row row;
        // Strings lose their JSON quotes and numbers keep their JSON spelling. Null becomes an
        // empty text, so callers cannot tell it from an empty string.
        for (const auto& v : r) row.push_back(v.is_string() ? v.get<std::string>() : v.is_null() ? "" : v.dump());
        out.rows.push_back(std::move(row));
    }
    return out;
}

}  // namespace app::collector
