/*
 * Serves the collector over HTTP: takes batches from games and hands out the dashboard page, its
 * figures and the latest events. Start puts the hooks and routes in place and then listens; from
 * there requests run on the service's connection threads. Each route spends the address's budget
 * first, the dashboard routes then check the token, and only after that is the store asked.
 * Handlers leave a short note in a thread-local, which the logger on the same thread adds to the
 * request's line. Store errors go into that note, while API clients get a general message.
 */
#include "app/collector/collector_server.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

#include "app/collector/dashboard_page.h"
#include "app/collector/figures.h"
#include "app/collector/ingestion.h"

namespace app::collector {
namespace {

// Page sets this cookie and Authorised reads it back, so both must go through the one name.
constexpr const char* kCookie = "citybus_dashboard";

// What the handlers tell the request log, on the connection's thread.
thread_local std::string tNote;
thread_local std::chrono::steady_clock::time_point tStart;

void Json(httplib::Response& res, int status, const std::string& body) {
    res.status = status;
    res.set_content(body, "application/json");
}

void Error(httplib::Response& res, int status, const std::string& why) {
    Json(res, status, nlohmann::json{{"error", why}}.dump() + "\n");
}

std::string UtcNow() { return FormatIsoUtc(NowMs()); }

// A client's text in a log line: one line, bounded.
std::string Printable(const std::string& text) {
    // At most 200 bytes of the text are kept, and "..." marks a cut. Control characters become
    // "?", so a line break in a path cannot split the log line.
    std::string out = text.substr(0, 200);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return text.size() > 200 ? out + "..." : out;
}

// Walks the header piece by piece between semicolons and returns the first cookie of that name, as
// sent and without decoding. Empty when the header or the cookie is missing.
std::string CookieValue(const httplib::Request& req, const std::string& name) {
    const std::string cookies = req.get_header_value("Cookie");
    std::size_t at = 0;
    while (at < cookies.size()) {
        std::size_t end = cookies.find(';', at);
        if (end == std::string::npos) end = cookies.size();
        std::string part = cookies.substr(at, end - at);
        // Browsers put a space after each semicolon. A piece of spaces only is erased whole
        // (find_first_not_of gives npos) and then fails the size test below.
        part.erase(0, part.find_first_not_of(' '));
        // The "=" must follow the name directly, or a cookie whose longer name starts the same way
        // would match.
        if (part.size() > name.size() && part.compare(0, name.size(), name) == 0 && part[name.size()] == '=')
            return part.substr(name.size() + 1);
        at = end + 1;
    }
    return {};
}

// Idle and stalled connections go after idleSeconds; an answer being taken
// has a few seconds more.
app::http::ServiceLimits Limits(const CollectorOptions& o) {
    app::http::ServiceLimits limits;
    limits.maxThreads = o.maxThreads;
    limits.keepAliveMaxCount = 1000;
    limits.idleSeconds = o.idleSeconds;
    limits.readTimeout = std::chrono::seconds(o.idleSeconds);
    // With the default idleSeconds of 2, reads time out after 2 seconds and writes after 5.
    limits.writeTimeout = std::chrono::seconds(o.idleSeconds + 3);
    limits.maxRequestBodyBytes = o.maxBodyBytes;
    limits.tcpNoDelay = true;
    return limits;
}

}  // namespace

// Looks at the text as configured and resolves nothing, so any other host name counts as beyond
// loopback, even if it leads there.
bool IsLoopback(const std::string& address) {
    return address == "localhost" || address == "::1" || address.rfind("127.", 0) == 0;
}

bool SameSecret(const std::string& a, const std::string& b) {
    // Every byte of the longer text is looked at whatever the contents.
    const std::size_t n = std::max(a.size(), b.size());
    // A difference in length has to be noted here. The loop pads the shorter text with zero bytes,
    // so "ab" and "ab" plus a zero byte would otherwise come out equal.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        // Differences are gathered with OR and never end the loop: "abc" against "abd" leaves 0x63
        // ^ 0x64 = 0x07 in diff.
        diff |= static_cast<unsigned char>(x ^ y);
    }
    // Two empty texts are not a match, so a missing token can never equal an unset one.
    return diff == 0 && n > 0;
}

// Members are built in the order they are declared, so options_ is ready for limiter_ and http_.
// They must read options_, as the parameter has been moved from by then.
CollectorServer::CollectorServer(EventStore& store, CollectorOptions options)
    : store_(store), options_(std::move(options)), limiter_(options_.rates), http_(Limits(options_)) {}

// The handlers and the logger use this object. requests_ and logMutex_ are declared after http_
// and so are destroyed before it, which is why serving has to end here, in the body, while they
// still exist.
CollectorServer::~CollectorServer() { Stop(); }

void CollectorServer::Log(const std::string& line) {
    if (!options_.log) return;
    // Connections log from several threads at once. The lock keeps lines whole, and the time is
    // taken under it, so lines are stamped in the order they are written.
    std::lock_guard lock(logMutex_);
    *options_.log << UtcNow() << " " << line << "\n" << std::flush;
}

bool CollectorServer::Start(std::string& error) {
    httplib::Server& server = http_.Server();
    // Budgets are taken in the handlers, once the body is read: a request
    // refused before that would leave its body on the connection to be
    // read as the next request.
    server.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        tStart = std::chrono::steady_clock::now();
        // A thread serves many requests, so a note left by an earlier one must not reach this
        // one's line.
        tNote.clear();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_logger([this](const httplib::Request& req, const httplib::Response& res) {
        ++requests_;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart);
        // The path only: a query may hold the dashboard's token.
        Log(req.remote_addr + " " + Printable(req.method) + " " + Printable(req.path) + " " + std::to_string(res.status) + " " +
            std::to_string(res.body.size()) + " B " + std::to_string(ms.count()) + " ms" +
            (tNote.empty() ? "" : " " + tNote));
        tNote.clear();
    });
    // Routes are registered before Listen, so the first connection already finds them.
    server.Post("/collect", [this](const httplib::Request& req, httplib::Response& res) { Collect(req, res); });
    server.Get("/", [this](const httplib::Request& req, httplib::Response& res) { Page(req, res); });
    server.Get("/api/report", [this](const httplib::Request& req, httplib::Response& res) { Report(req, res); });
    server.Get("/api/live", [this](const httplib::Request& req, httplib::Response& res) { Live(req, res); });

    std::string reason;
    if (http_.Listen(options_.bindAddress, options_.port, reason)) return true;
    error = "cannot listen on " + options_.bindAddress + ":" + std::to_string(options_.port);
    return false;
}

void CollectorServer::Stop() { http_.Stop(); }

bool CollectorServer::WithinBudget(const httplib::Request& req, httplib::Response& res) {
    // Charges one request and its body's bytes to the address. Call it once per request and before
    // Authorised, so that attempts with a wrong token spend the budget too.
    if (limiter_.Take(req.remote_addr, static_cast<double>(req.body.size()))) return true;
    res.set_header("Retry-After", "1");
    Error(res, 429, "too many requests from this address; slow down");
    tNote = "over the address's budget";
    return false;
}

void CollectorServer::Collect(const httplib::Request& req, httplib::Response& res) {
    if (!WithinBudget(req, res)) return;
    const IngestAnswer a = Ingest(store_, req.body);
    if (a.status == 503) res.set_header("Retry-After", "5");
    res.status = a.status;
    res.set_content(a.body, "application/json");
    tNote = a.note;
}

bool CollectorServer::Authorised(const httplib::Request& req, httplib::Response& res) {
    if (options_.dashboardToken.empty()) {
        // Without a token the bind address decides: on loopback everyone who can connect may read,
        // elsewhere nobody may.
        if (IsLoopback(options_.bindAddress)) return true;
        Error(res, 403, "the dashboard is off: beyond loopback it needs --dashboard-token-file");
        return false;
    }
    std::string given;
    const std::string auth = req.get_header_value("Authorization");
    // A Bearer header wins over the cookie: if its token is wrong, a good cookie does not help.
    if (auth.rfind("Bearer ", 0) == 0) given = auth.substr(7);
    else given = CookieValue(req, kCookie);
    if (SameSecret(given, options_.dashboardToken)) return true;
    res.set_header("WWW-Authenticate", "Bearer");
    Error(res, 401, "the dashboard needs its token");
    tNote = "no valid token";
    return false;
}

void CollectorServer::Page(const httplib::Request& req, httplib::Response& res) {
    if (!WithinBudget(req, res)) return;
    if (req.has_param("token") && !options_.dashboardToken.empty()) {
        // Kept in a cookie, and out of the address bar and its history.
        if (SameSecret(req.get_param_value("token"), options_.dashboardToken)) {
            res.set_header("Set-Cookie", std::string(kCookie) + "=" + options_.dashboardToken +
                                             "; Path=/; HttpOnly; SameSite=Strict");
            // The 303 makes the browser load "/" again without the query, this time sending the
            // cookie. A wrong token falls through to the usual check, where an existing cookie may
            // still pass.
            res.set_redirect("/", 303);
            return;
        }
    }
    if (!Authorised(req, res)) return;
    res.set_header("Cache-Control", "no-store");
    res.set_header("Content-Security-Policy",
                   "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; connect-src 'self'; img-src 'self' data:");
    // Whole UTC days since 1970: 1,577,836,800,000 ms / 86,400,000 is day 18262, 2020-01-01.
    const Figures f = ComputeFigures(store_, std::nullopt, NowMs() / 86'400'000);
    // The page is served even when the store fails, with what was gathered up to then; only the
    // log line tells why.
    if (!f.status.ok()) tNote = f.status.error;
    res.set_content(DashboardPage(f.ToJson()), "text/html; charset=utf-8");
}

void CollectorServer::Report(const httplib::Request& req, httplib::Response& res) {
    if (!WithinBudget(req, res)) return;
    if (!Authorised(req, res)) return;
    std::optional<std::int64_t> since;
    // An empty "since=" means the same as none: all days.
    if (req.has_param("since") && !req.get_param_value("since").empty()) {
        since = ParseDate(req.get_param_value("since"));
        if (!since) return Error(res, 400, "since must be a date, YYYY-MM-DD");
    }
    const Figures f = ComputeFigures(store_, since, NowMs() / 86'400'000);
    if (!f.status.ok()) {
        tNote = f.status.error;
        return Error(res, f.status.outcome == StoreOutcome::Unavailable ? 503 : 500, "the store cannot answer now");
    }
    res.set_header("Cache-Control", "no-store");
    Json(res, 200, f.ToJson());
}

void CollectorServer::Live(const httplib::Request& req, httplib::Response& res) {
    if (!WithinBudget(req, res)) return;
    if (!Authorised(req, res)) return;
    LiveQuery q;
    for (const char* key : {"install", "session"}) {
        const std::string v = req.get_param_value(key);
        if (!v.empty() && !IsHexId(v)) return Error(res, 400, std::string(key) + " must be 32 lowercase hex digits");
        (std::string(key) == "install" ? q.install : q.session) = v;
    }
    if (req.has_param("limit")) {
        const std::string v = req.get_param_value("limit");
        int n = 0;
        // from_chars takes no leading space or "+" and reports overflow in ec. Comparing end with
        // the end of the text refuses "10x", which would otherwise be read as 10.
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        if (ec != std::errc() || end != v.data() + v.size() || n < 1 || n > 1000)
            return Error(res, 400, "limit must be a whole number from 1 to 1000");
        q.limit = n;
    }
    StoreResult status;
    const std::string body = LiveEventsJson(store_, q, status);
    // The body is built even on failure, so status must be looked at before it is sent.
    if (!status.ok()) {
        tNote = status.error;
        return Error(res, status.outcome == StoreOutcome::Unavailable ? 503 : 500, "the store cannot answer now");
    }
    res.set_header("Cache-Control", "no-store");
    Json(res, 200, body);
}

}  // namespace app::collector
