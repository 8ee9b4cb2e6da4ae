// Faults: the file's rules, each fault kind as the game's own HTTP client
// sees it, the file read again while the server runs, and stopping with
// requests still held.
#include <httplib.h>

#include <future>
#include <thread>

#include "app/devserver/faults.h"
#include "platform/net/web_request.h"
#include "tests/app/devserver/devserver_fixture.h"

namespace citybus::test {
namespace {

using app::devserver::FaultSet;
using app::devserver::ParseFaults;
using platform::WebRequest;
using platform::WebRequestOptions;
using platform::WebRequestResult;
using namespace std::chrono_literals;

// Every pair holds a faults text and a fragment of the error it must give. The fragment is looked
// up anywhere in the message, so the wording around it can change freely. Where a place is named,
// it is a path into the text: /0/status is the key "status" of the first rule, and
// /scenarios/off/0/garbage lies inside the scenario "off".
TEST(FaultsFileFormat, RejectsWhatWouldOtherwiseBeIgnoredAndSaysWhere) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"([{"prefix": "/", "hang": tru}])", "parse error at line 1"},
        {R"("hang everything")", "a list of rules or an object"},
        {R"([{"prefix": "/", "delay": 100}])", "/0: unknown key \"delay\""},
        {R"([{"prefix": "AdsMediation/", "drop": true}])", "/0/prefix: required"},
        {R"([{"hang": true}])", "/0/prefix: required"},
        {R"([{"prefix": "/", "status": 42}])", "/0/status: must be a whole number from 100 to 599"},
        {R"([{"prefix": "/", "delayMs": -1}])", "/0/delayMs"},
        {R"([{"prefix": "/", "drop": "yes"}])", "/0/drop: must be true or false"},
        {R"([{"prefix": "/", "truncate": "half"}])", "/0/truncate"},
        {R"([{"prefix": "/", "method": "get", "drop": true}])", "/0/method"},
        {R"([{"prefix": "/", "drop": true, "hang": true}])", "exclude each other"},
        {R"([{"prefix": "/", "hang": true, "status": 500}])", "\"status\" has no effect"},
        {R"([{"prefix": "/", "drop": true, "dripBytesPerSecond": 5}])", "\"dripBytesPerSecond\" has no effect"},
        {R"([{"prefix": "/", "comment": "nothing else"}])", "/0: the rule does nothing"},
        {R"({"active": "slow", "scenarios": {}})", "/active: no scenario named \"slow\""},
        {R"({"scenarios": {"off": [{"prefix": "/", "garbage": 1}]}})", "/scenarios/off/0/garbage"},
        {R"({"rule": []})", "unknown key \"rule\""},
        {R"([{"prefix": "/", "redirect": ""}])", "/0/redirect: an address or a path"},
        {R"([{"prefix": "/", "redirect": "/x", "status": 200}])", "/0/status: a redirect's status is from 300 to 399"},
        {R"([{"prefix": "/", "redirect": "/x", "truncate": true}])", "a redirect has no body"},
        {R"([{"prefix": "/", "hang": true, "redirect": "/x"}])", "\"redirect\" has no effect"},
    };
    // Both checks are non-fatal, so one failing text does not hide the results of those after it.
    for (const auto& [text, error] : cases) {
        const auto parsed = ParseFaults(text);
        EXPECT_FALSE(parsed.Ok()) << text;
        EXPECT_NE(parsed.error.find(error), std::string::npos) << text << "\n  gave: " << parsed.error;
    }
}

// Rules count in two ways: those under "rules" are in force by themselves, those of a scenario
// just when "active" names it. Here two standing rules and one from slow-pictures make three,
// while no-mediation adds none.
TEST(FaultsFileFormat, ActiveScenariosJoinTheStandingRulesAndTheLongestPrefixWins) {
    const auto parsed = ParseFaults(R"({
        // Comments are allowed.
        "active": ["slow-pictures"],
        "rules": [
            {"prefix": "/", "delayMs": 100},
            {"prefix": "/collect", "method": "POST", "status": 503}
        ],
        "scenarios": {
            "slow-pictures": [{"prefix": "/CrossPromotion/", "dripBytesPerSecond": 1000}],
            /* not active */
            "no-mediation": [{"prefix": "/AdsMediation/", "status": 404}]
        }
    })");
    ASSERT_TRUE(parsed.Ok()) << parsed.error;
    const FaultSet& set = parsed.faults;
    ASSERT_EQ(set.rules.size(), 3u);

    // Match gives null when no rule fits. Turning that into "none" makes a missing match a
    // readable failure instead of a crash.
    auto describe = [&](std::string_view method, std::string_view path) {
        const auto* rule = set.Match(method, path);
        return rule ? rule->Describe() : std::string("none");
    };
    // Both "/" and "/CrossPromotion/" fit this path, and the longer prefix wins although "/" is a
    // standing rule. The result is the drip alone, so the delay of the shorter rule is not added
    // to it.
    EXPECT_EQ(describe("GET", "/CrossPromotion/Icons/com.a.b.png"), "drip 1000 B/s");
    // The 404 for this folder belongs to the inactive scenario, which leaves the rule for "/".
    EXPECT_EQ(describe("GET", "/AdsMediation/com.citybus.game.json"), "delay 100 ms");
    EXPECT_EQ(describe("POST", "/collect"), "status 503");
    // The /collect rule is for POST, so a GET passes over it despite the longer prefix and falls
    // back to "/".
    EXPECT_EQ(describe("GET", "/collect"), "delay 100 ms");
    EXPECT_EQ(set.Match("GET", "/CrossPromotion/x")->scenario, "slow-pictures");

    // Equal prefixes: the rule written last wins.
    const auto twice = ParseFaults(R"([{"prefix": "/a", "status": 500}, {"prefix": "/a", "status": 502}])");
    // Fatal, because the next line dereferences the matched rule.
    ASSERT_TRUE(twice.Ok());
    EXPECT_EQ(twice.faults.Match("GET", "/a/b")->status, 502);
}

// A document of 2000 bytes, fetched with the game's client under each fault.
class DevServerFaultKinds : public DevServerFixture {
protected:
    // The quotes at both ends make the 2000 bytes one valid JSON string. SetUp does not start the
    // server, because each test needs faults of its own.
    void SetUp() override {
        document.assign(2000, 'x');
        document.front() = '"';
        document.back() = '"';
        WriteText(Root() / "AdsMediation/com.citybus.game.json", document);
    }

    // Blocks until the request has ended, so a caller can read its result, code and text at once.
    // `limitMs` bounds the whole exchange, and it is what ends a request that the server holds for
    // good.
    std::shared_ptr<WebRequest> Fetch(int limitMs) {
        WebRequestOptions o;
        o.connectTimeoutMs = 1000;
        o.totalTimeoutMs = limitMs;
        auto request = WebRequest::Get(Url("/AdsMediation/com.citybus.game.json"), o);
        request->SendBlocking();
        return request;
    }

    std::string document;
};

// One row of the table below: a fault, and what the client and the log must show for it.
struct FaultCase {
    const char* name;
    const char* rule;  // the rest of a rule for the prefix /AdsMediation/
    WebRequestResult result;
    long code;            // 0: not checked
    const char* body;     // "doc": the document; "other": anything else, non-empty; "": not checked
    int atLeastMs;        // the client waited at least this long
    const char* logNote;  // in the request's log line
};

TEST_F(DevServerFaultKinds, EachFaultAsTheGameClientSeesIt) {
    // This text holds no rules, yet it has to be there: Start sets up a faults file just for
    // non-empty text, and the loop below needs a file that the server watches. Loading it also
    // accounts for the first "in force" line in the log.
    Start(R"({"active": [], "scenarios": {}})");
    // Long enough for the slow cases that must succeed: the delay takes 250 ms, and 2000 bytes at
    // 8000 B/s take about 250 ms too. The hang is the case that runs into this limit. The drip's
    // lower bound of 190 ms leaves slack for uneven timing.
    const int clientLimitMs = 400;
    const std::vector<FaultCase> cases = {
        {"status", R"("status": 503)", WebRequestResult::ProtocolError, 503, "other", 0, "status 503"},
        {"delay", R"("delayMs": 250)", WebRequestResult::Success, 200, "doc", 250, "delay 250 ms"},
        {"hang", R"("hang": true)", WebRequestResult::ConnectionError, 0, "", clientLimitMs, "hang; client gave up"},
        {"truncate", R"("truncate": 100)", WebRequestResult::ConnectionError, 0, "", 0, "truncated at 100 bytes"},
        {"half", R"("truncate": true)", WebRequestResult::ConnectionError, 0, "", 0, "truncated at half the body"},
        {"garbage", R"("garbage": true)", WebRequestResult::Success, 200, "other", 0, "garbage body"},
        {"drip", R"("dripBytesPerSecond": 8000)", WebRequestResult::Success, 200, "doc", 190, "drip 8000 B/s"},
        {"drop", R"("drop": true)", WebRequestResult::ConnectionError, 0, "", 0, "drop"},
        {"drop late", R"("delayMs": 150, "drop": true)", WebRequestResult::ConnectionError, 0, "", 150,
         "delay 150 ms, drop"},
        {"redirect off the web", R"("redirect": "file:///etc/passwd")", WebRequestResult::ConnectionError, 0, "", 0,
         "redirect to file:///etc/passwd"},
        {"redirect loop", R"("redirect": "/AdsMediation/com.citybus.game.json", "status": 307)",
         WebRequestResult::ConnectionError, 0, "", 0, "status 307, redirect to /AdsMediation/com.citybus.game.json"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const FaultCase& c = cases[i];
        SCOPED_TRACE(c.name);
        // Completes the row's fragment into a whole file, for example [{"prefix":
        // "/AdsMediation/", "status": 503}].
        RewriteFaults(std::string(R"([{"prefix": "/AdsMediation/", )") + c.rule + "}]");
        // The new rule must be in force before the fetch, or the request would meet the rule of
        // the case before. Case 0 waits for the second such line, case 1 for the third, since the
        // start gave the first. A miss is fatal because the count would be wrong for the cases
        // that follow.
        ASSERT_NE(WaitForLogLine("in force", i + 2), "");

        const auto start = std::chrono::steady_clock::now();
        const auto request = Fetch(clientLimitMs);
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_EQ(request->Result(), c.result) << request->Error();
        if (c.code) {
            EXPECT_EQ(request->ResponseCode(), c.code);
        }
        // The conversion to std::string makes this compare characters rather than pointers.
        if (std::string(c.body) == "doc") {
            EXPECT_EQ(request->Text(), document);
        }
        if (std::string(c.body) == "other") {
            EXPECT_FALSE(request->Text().empty());
            EXPECT_NE(request->Text(), document);
        }
        // The lower bound shows that the server really held the request back. The upper one is
        // deliberately loose, so that a slow machine does not fail the test.
        EXPECT_GE(waited.count(), c.atLeastMs);
        EXPECT_LT(waited, Forever()) << "the client's own limit should have ended it";
        // The log may be written after the client has its answer, hence the wait. The whole log is
        // searched, which works because no two rows share a note, and the text before the note
        // ties it to the start of the fault's description.
        EXPECT_NE(WaitForLogLine(std::string("fault /AdsMediation/: ") + c.logNote), "");
    }
}

TEST_F(DevServerFaultKinds, TruncationAndDripOnTheWire) {
    // Two prefixes that differ after "com." give either file its own fault under one running
    // server.
    Start(R"([{"prefix": "/AdsMediation/com.cut", "truncate": 100},
              {"prefix": "/AdsMediation/com.slow", "dripBytesPerSecond": 4000}])");
    WriteText(Root() / "AdsMediation/com.cut.json", document);
    WriteText(Root() / "AdsMediation/com.slow.json", document);

    // The length of the whole document is announced, a part of it sent, and
    // the connection closed.
    const RawResponse cut = RawGet(Port(), "/AdsMediation/com.cut.json");
    // The status line and headers arrive intact. It is the body that stops short, so a client has
    // to compare lengths to notice.
    EXPECT_EQ(cut.status, 200);
    EXPECT_EQ(cut.Header("Content-Length"), "2000");
    EXPECT_EQ(cut.body, document.substr(0, 100));
    EXPECT_TRUE(cut.closedByServer);

    // Dripped: all of it, spread over about half a second, not in one go.
    const RawResponse slow = RawGet(Port(), "/AdsMediation/com.slow.json");
    EXPECT_EQ(slow.body, document);
    // 2000 bytes at 4000 B/s take about 500 ms. Measuring from first to last byte leaves out the
    // time to connect, and 350 allows for coarse steps.
    EXPECT_GE((slow.lastByte - slow.firstByte).count(), 350);
    const std::string line = WaitForLogLine("GET /AdsMediation/com.slow.json");
    // The log gives the body bytes sent, not the length announced: 2000 for the dripped file, 100
    // for the cut one.
    EXPECT_NE(line.find(" 200 2000 B "), std::string::npos) << line;
    EXPECT_NE(WaitForLogLine("GET /AdsMediation/com.cut.json 200 100 B "), "");
}

TEST_F(DevServerFaultKinds, MethodAndPrefixChooseTheRule) {
    Start(R"([{"prefix": "/AdsMediation/", "method": "HEAD", "status": 500},
              {"prefix": "/QXAnalytics/", "status": 404}])");
    // The file exists, so the 404 below can come from the fault alone.
    WriteText(Root() / "QXAnalytics/com.citybus.game.json", "{}");
    httplib::Client client(Host());
    // The rule fits the prefix but names HEAD, so a GET gets the real file. The rule for
    // /QXAnalytics/ names no method and applies to a GET.
    EXPECT_EQ(client.Get("/AdsMediation/com.citybus.game.json")->status, 200);
    EXPECT_EQ(client.Head("/AdsMediation/com.citybus.game.json")->status, 500);
    EXPECT_EQ(client.Get("/QXAnalytics/com.citybus.game.json")->status, 404);
}

TEST_F(DevServerFaultKinds, AnUnreadableFileKeepsTheFaultsInForce) {
    Start(R"([{"prefix": "/AdsMediation/", "status": 503}])");
    httplib::Client client(Host());
    EXPECT_EQ(client.Get("/AdsMediation/com.citybus.game.json")->status, 503);

    // The text ends after a comma with its list still open, as a reader might find it in the
    // middle of a save.
    RewriteFaults(R"([{"prefix": "/AdsMediation/", "status": 503},)");  // half-saved
    // Waiting for the error shows that the server has tried the broken text. Without it, the 503
    // below could come from a time before the reload.
    const std::string error = WaitForLogLine("error: faults file ");
    EXPECT_NE(error.find("parse error"), std::string::npos) << error;
    EXPECT_NE(error.find("keeping the previous faults (1 rule)"), std::string::npos) << error;
    EXPECT_EQ(client.Get("/AdsMediation/com.citybus.game.json")->status, 503);

    // A missing file must be treated like a broken one. The second error line has to be about the
    // missing file, so the test also relies on the broken text being reported once and not again
    // at every poll.
    std::filesystem::remove(FaultsFile());
    EXPECT_NE(WaitForLogLine("error: faults file ", 2).find("cannot be read"), std::string::npos);
    EXPECT_EQ(client.Get("/AdsMediation/com.citybus.game.json")->status, 503);

    // An empty list is valid, and this is how faults are cleared: it replaces the old rule, while
    // an unreadable file leaves it in force.
    RewriteFaults("[]");
    ASSERT_NE(WaitForLogLine("in force: 0 rules"), "");
    EXPECT_EQ(client.Get("/AdsMediation/com.citybus.game.json")->status, 200);
}

// At the start there are no previous faults to keep, so Start refuses to run instead of logging
// the error and going on. The server is built by hand because the fixture's Start asserts success.
TEST_F(DevServerFaultKinds, AnUnreadableFileAtStartIsAnError) {
    WriteText(FaultsFile(), "{");
    options.faultsFile = FaultsFile();
    app::devserver::DevServer server(options);
    std::string error;
    EXPECT_FALSE(server.Start(&error));
    EXPECT_NE(error.find("faults file"), std::string::npos) << error;
}

// Covers three ways of holding a request: one without end, one waiting 60 s, and one sending 2000
// bytes at 1 B/s, which would take over half an hour. Stop must break off all three.
TEST_F(DevServerFaultKinds, StoppingLetsHeldRequestsGo) {
    Start(R"([{"prefix": "/AdsMediation/", "hang": true},
              {"prefix": "/QXAnalytics/", "dripBytesPerSecond": 1},
              {"prefix": "/CrossPromotion/", "delayMs": 60000}])");
    WriteText(Root() / "QXAnalytics/com.citybus.game.json", document);
    WriteText(Root() / "CrossPromotion/MoreApps.json", "{}");
    std::vector<std::future<RawResponse>> held;
    for (const char* target :
         {"/AdsMediation/com.citybus.game.json", "/QXAnalytics/com.citybus.game.json", "/CrossPromotion/MoreApps.json"}) {
        // Each request blocks, so each needs a thread of its own. The limit of at least 60 s keeps
        // the clients from giving up before the server stops.
        held.push_back(std::async(std::launch::async, [this, target] { return RawGet(Port(), target, Forever(60)); }));
    }
    // Stopping before the server has taken up the three requests would prove nothing, so poll
    // until it is handling them, within a time limit.
    const auto giveUp = std::chrono::steady_clock::now() + Forever();
    while (Server().Handling() < 3 && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(Server().Handling(), 3) << "the three requests are held";
    const auto start = std::chrono::steady_clock::now();
    Server().Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, Forever()) << "held for 60 s, released by the stop";
    // get() waits for the client's thread. A connection ended by the server, with no timeout,
    // shows that the stop released the client and not the client's own limit.
    for (auto& f : held) {
        const RawResponse r = f.get();
        EXPECT_TRUE(r.closedByServer);
        EXPECT_FALSE(r.timedOut);
    }
    EXPECT_NE(WaitForLogLine("hang; released: server stopping"), "");
}

}  // namespace
}  // namespace citybus::test
