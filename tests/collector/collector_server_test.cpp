// citybus-collector's service against hostile or broken clients: each bad
// request gets its answer, nothing of a refused batch is stored, the
// service stays up, idle connections hold no worker, and the dashboard
// asks for its token.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <thread>

#include "app/collector/collector_server.h"
#include "app/collector/event_store.h"
#include "app/collector/figures.h"
#include "app/collector/simulate.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace app::collector;

// Given to the server as dashboardToken and tried below whole, shortened, lengthened, in a header,
// in a cookie and in the address.
const std::string kToken = "s3cret-token-for-the-dashboard";

// The status of a POST /collect sent from `source` (another loopback
// address, as another client would be), or -1.
int PostFrom(const char* source, int port, const std::string& body) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so `from` keeps port 0 and bind picks a free source port.
    sockaddr_in from{}, to{};
    from.sin_family = to.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    // Bounds each wait for data, so that a server that stays silent ends the loop below with an
    // error rather than hanging the test.
    timeval tv{10 * CITYBUS_TEST_TIME_SCALE, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string answer;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        // "Connection: close" makes the server end the stream after its answer. The read loop
        // relies on that: it stops at the end of the stream and does not look at Content-Length.
        const std::string request = "POST /collect HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                                    "Connection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        // MSG_NOSIGNAL turns a connection closed by the server into a failed send instead of a
        // SIGPIPE that would end the test program. A partial send counts as a failure too, and the
        // result is then -1.
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char buffer[512];
            ssize_t n;
            while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) answer.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    // "HTTP/1.1 200 OK"
    return answer.size() > 12 && answer.starts_with("HTTP/1.1 ") ? std::stoi(answer.substr(9, 3)) : -1;
}

// Runs a real server on a free port over an SQLite store in a temporary directory. A test calls
// Start first, as Client and Stored use the server and the store it makes.
class CollectorServerTest : public ::testing::Test {
protected:
    /// Serves a store of its own in `file` (another file: a fresh store).
    void Start(CollectorOptions o = {}, const std::string& file = "events.sqlite3") {
        // On a second Start the old server must go before its store is replaced below, since it
        // was built on that store.
        server.reset();
        std::string error;
        store = OpenStore("sqlite:" + dir.File(file).string(), error);
        ASSERT_TRUE(store) << error;
        // Port 0 lets the system choose a free port, which Client reads back through Port(). The
        // options are a copy, so the caller's are left as they were.
        o.port = 0;
        o.log = &log;
        server = std::make_unique<CollectorServer>(*store, o);
        ASSERT_TRUE(server->Start(error)) << error;
    }
    httplib::Client Client() const {
        httplib::Client c("127.0.0.1", server->Port());
        c.set_read_timeout(std::chrono::seconds(10 * CITYBUS_TEST_TIME_SCALE));
        return c;
    }
    // Counts through the same figures the dashboard shows, with no first day set. Today is passed
    // as whole days since 1970: 1'777'000'000'000 ms / 86'400'000 gives day 20'567.
    std::int64_t Stored() { return ComputeFigures(*store, std::nullopt, NowMs() / 86'400'000).events; }
    // Makes the first event's name over 5000 bytes long while the JSON stays well formed, so the
    // length check must refuse it and not the parser. The 9 is the length of "event":" with its
    // quotes, which puts the insertion at the start of the name.
    static std::string HugeName(std::string batch) {
        const std::size_t at = batch.find("\"event\":\"") + 9;
        return batch.insert(at, std::string(5000, 'n'));
    }
    // The first `events` events of synthetic player number `install`. Another number gives another
    // player, whose events do not collide with the first one's in the store.
    static std::string GoodBatch(int install, std::size_t events = 20) {
        SimulateOptions sim;
        const auto all = SyntheticInstall(sim, install, NowMs());
        return BatchJson(all, 0, events);
    }

    // Members are destroyed in reverse order, so the server goes first, then the log and the store
    // it uses, and the directory with the database file last. Keep this order when adding members.
    citybus::test::TempDir dir;
    std::unique_ptr<EventStore> store;
    std::ostringstream log;
    std::unique_ptr<CollectorServer> server;
};

TEST_F(CollectorServerTest, EachBadRequestGetsItsAnswerAndNothingOfItIsStored) {
    CollectorOptions o;
    // 262,144 bytes: above a good batch and the batch with the huge name, below the 300,000
    // characters of `huge`.
    o.maxBodyBytes = 256 * 1024;
    Start(o);
    const std::string good = GoodBatch(1);
    const std::string huge(300'000, 'x');
    struct Case {
        std::string what, body;
        int status;
        std::string answer;
    };
    // Answers are sought in the raw JSON body, where the quotes of a message are escaped; hence
    // the backslash before each quote. The 413 rows expect no particular text, and an empty string
    // is found in any body.
    const std::vector<Case> cases = {
        {"malformed JSON", good.substr(0, good.size() / 2), 400, "not JSON"},
        {"not an array", "{\"events\": []}", 400, "not a JSON array"},
        {"a wrong type", "[{\"service\":\"platform\",\"session\":7}]", 400, "session\\\" must be a text"},
        {"a huge member", HugeName(good), 400, "event 0: \\\"event\\\" must have 1 to 255 bytes"},
        {"a body past the limit", "[\"" + huge + "\"]", 413, ""},
        {"a 10 MB body", std::string(10 << 20, '['), 413, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto res = Client().Post("/collect", c.body, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        EXPECT_NE(res->body.find(c.answer), std::string::npos) << res->body;
        // Checked after each row, so a stored remnant is blamed on the request that left it.
        EXPECT_EQ(Stored(), 0);
    }
    // Still up, and a good batch goes in once however often it comes.
    for (int i = 0; i < 3; ++i) {
        auto res = Client().Post("/collect", good, "application/json");
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        // The answer counts the events of the batch, not the new ones: a repeat is told 20 again,
        // so a game that missed the first answer can drop its copy.
        EXPECT_EQ(res->body, "{\"accepted\":20}\n");
    }
    EXPECT_EQ(Stored(), 20);
    EXPECT_NE(log.str().find("POST /collect 400"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("collected 20 events"), std::string::npos);
}

TEST_F(CollectorServerTest, AFloodFromOneAddressIsToldToSlowDownAndOthersAreStillServed) {
    // Sixty batches as fast as one client sends them, past either budget.
    struct Case {
        // Names the row in a failure and also names its database file.
        std::string what;
        // A budget given as zeros is switched off, so each row tests one budget by itself: the
        // first the number of requests, the second their bytes.
        RateLimits rates;
        std::size_t events;  // a batch of 20 events is about 5 KB
    };
    const std::vector<Case> cases = {
        {"requests", {5, 10, 0, 0}, 2},
        {"bytes", {0, 0, 20'000, 40'000}, 20},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        CollectorOptions o;
        o.rates = row.rates;
        // A fresh store and server for each row, so neither stored events nor a spent budget carry
        // over.
        Start(o, row.what + ".sqlite3");
        int ok = 0, slowed = 0;
        std::int64_t taken = 0;  // a player may have fewer events than asked for
        httplib::Client c = Client();
        // Each round sends another player's events. Were one batch repeated, the store would keep
        // it once and Stored() could not equal the sum of the accepted counts.
        for (int i = 0; i < 60; ++i) {
            auto res = c.Post("/collect", GoodBatch(i, row.events), "application/json");
            ASSERT_TRUE(res);
            if (res->status == 200) {
                ++ok;
                taken += nlohmann::json::parse(res->body)["accepted"].get<std::int64_t>();
            }
            if (res->status == 429) {
                ++slowed;
                EXPECT_EQ(res->get_header_value("Retry-After"), "1");
            }
        }
        // The bounds are wide because the number let through depends on batch sizes and on how
        // fast the loop runs. What counts is that some pass and more than half are slowed down.
        EXPECT_GE(ok, 5);
        EXPECT_LT(ok, 30);
        // No third kind of answer: a flood must not lead to a server error.
        EXPECT_EQ(ok + slowed, 60);
        EXPECT_EQ(Stored(), taken) << "a refused batch stores nothing";
        // Another address has its own budget.
        EXPECT_EQ(PostFrom("127.0.0.2", server->Port(), GoodBatch(100, 2)), 200);
        // Player 100 is not among players 0 to 59 above, so both events are new.
        EXPECT_EQ(Stored(), taken + 2);
    }
}

TEST_F(CollectorServerTest, IdleAndStalledConnectionsHoldNoWorkerAndAreClosedAfterAFewSeconds) {
    Start();
    // The sockets stay open until the loop at the end, so the 300 connections exist together while
    // the real request is served.
    std::vector<int> idle;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(server->Port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < 300; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        // Every tenth starts a request and stalls in its headers.
        if (i % 10 == 0) {
            ASSERT_GT(::send(fd, "POST /collect HTTP/1.1\r\nHost: x\r\n", 34, 0), 0);
        }
        idle.push_back(fd);
    }
    // The clock starts when the 300 connections are already made, so only the good request, with
    // the building of its batch, is timed.
    const auto start = std::chrono::steady_clock::now();
    auto res = Client().Post("/collect", GoodBatch(1, 5), "application/json");
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_LT(took, std::chrono::seconds(5 * CITYBUS_TEST_TIME_SCALE)) << "a request waited behind idle connections";
    // The server closes them (a stalled request may get a 400 first): each
    // reads the end of its stream.
    int closed = 0;
    for (const int fd : idle) {
        // Longer than the server should need to close an idle connection. If the wait runs out,
        // recv fails with another errno and the connection is not counted as closed.
        timeval tv{10 * CITYBUS_TEST_TIME_SCALE, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        char buffer[512];
        ssize_t n;
        // Reads past a possible answer, since the end of the stream comes only after it.
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) {
        }
        // Zero is an orderly close. A reset counts as well, because a server that closes a socket
        // with unread data resets the connection. errno must be read before ::close, which may
        // change it.
        if (n == 0 || errno == ECONNRESET) ++closed;
        ::close(fd);
    }
    EXPECT_EQ(closed, 300);
}

TEST_F(CollectorServerTest, TheDashboardAndItsApiNeedTheToken) {
    CollectorOptions o;
    o.dashboardToken = kToken;
    Start(o);
    // It also puts events in the store, so the pages asked for below have something they could
    // give away.
    ASSERT_EQ(Client().Post("/collect", GoodBatch(3), "application/json")->status, 200) << "games need no token";
    struct Case {
        std::string path;
        httplib::Headers headers;
        int status;
    };
    // The near misses are the token without its last character and with one more, so neither a
    // prefix nor an extension passes. The cookie is also tried behind another cookie, as browsers
    // send them in one header.
    const std::vector<Case> cases = {
        {"/", {}, 401},
        {"/api/report", {}, 401},
        {"/api/live", {{"Authorization", "Bearer " + kToken.substr(0, kToken.size() - 1)}}, 401},
        {"/api/report", {{"Authorization", "Bearer " + kToken + "x"}}, 401},
        {"/api/report", {{"Cookie", "citybus_dashboard=wrong"}}, 401},
        {"/api/report", {{"Authorization", "Bearer " + kToken}}, 200},
        {"/api/live", {{"Cookie", "other=1; citybus_dashboard=" + kToken}}, 200},
        {"/", {{"Authorization", "Bearer " + kToken}}, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto res = Client().Get(c.path.c_str(), c.headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.status);
        // A refusal must carry no figures in its body either.
        if (c.status == 401) {
            EXPECT_EQ(res->body.find("\"events\""), std::string::npos);
        }
    }
    // The page's address with the token sets the cookie and leaves the token out of the address.
    auto res = Client().Get(("/?token=" + kToken).c_str());
    ASSERT_TRUE(res);
    // httplib follows no redirect unless told to, so the 303 itself is seen here.
    EXPECT_EQ(res->status, 303);
    EXPECT_EQ(res->get_header_value("Location"), "/");
    // HttpOnly keeps the cookie from the page's scripts.
    EXPECT_NE(res->get_header_value("Set-Cookie").find("HttpOnly"), std::string::npos);
    EXPECT_EQ(log.str().find(kToken), std::string::npos) << "the token is never logged";
    EXPECT_TRUE(SameSecret(kToken, kToken));
    EXPECT_FALSE(SameSecret(kToken, kToken + "a"));
    // Two empty secrets do not match, so a token that was never set cannot be met by sending an
    // empty one.
    EXPECT_FALSE(SameSecret("", ""));
}

TEST_F(CollectorServerTest, BeyondLoopbackWithoutATokenTheDashboardIsOffAndGamesAreStillServed) {
    CollectorOptions o;
    o.bindAddress = "0.0.0.0";
    Start(o);
    for (const char* path : {"/", "/api/report", "/api/live"}) {
        auto res = Client().Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 403) << path;
        EXPECT_EQ(res->body.find("\"events\""), std::string::npos) << path;
    }
    auto res = Client().Post("/collect", GoodBatch(4), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
}

TEST_F(CollectorServerTest, TheApiChecksItsParameters) {
    // The defaults serve the dashboard without a token, as the 200 at the end shows, so each 400
    // below is due to the parameter.
    Start();
    // A month 13, an install that is not hex, a limit in hex notation and a session holding SQL:
    // each is refused outright rather than cut down or passed over.
    for (const char* path : {"/api/report?since=2026-13-01", "/api/live?install=XYZ", "/api/live?limit=0x10",
                             "/api/live?session=' OR 1=1 --"}) {
        auto res = Client().Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 400) << path;
    }
    auto res = Client().Get("/api/report?since=2020-01-01");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // The report repeats the day it was given, which shows that the parameter was used and not
    // just accepted.
    EXPECT_NE(res->body.find("\"since\":\"2020-01-01\""), std::string::npos);
}

}  // namespace
