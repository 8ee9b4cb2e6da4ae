// The analytics configuration download against a loopback server, through
// the manager's first frame: what the server answers, the lines written, what
// is applied and which services start.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "analytics/QXAnalyticsServerController.h"
#include "platform/resources/resources.h"
#include "tests/analytics/analytics_fixture.h"
#include "tests/support/http_server.h"

namespace {

using analytics::QXAnalyticsManager;
using citybus::test::ClosedPort;
using citybus::test::LoopbackServer;
using platform::AnalyticsClients;
using platform::LogLevel;

// The other prefixes are built from this one during static initialisation, which runs from top to
// bottom within a file, so it has to stay first.
const std::string Q = "QXLogsManager: ";
const std::string G = Q + "GameObject: ";
const std::string C = Q + "QXAnalyticsServerController: ";
const std::string M = Q + "QXAnalyticsManager: ";
// The path the server sees: the fixed folder, then the package name with ".json". It has to match
// what the controller asks for, or the request gets a 404.
const std::string kPath = "/QXAnalytics/com.test.analytics.json";
const std::string kLaunch = "GameLaunch-com.test.analytics";
// The identifier the built-in document is expected to yield. Changing it in that document means
// changing it here as well.
const std::string kBuiltInKey = "CB4QX7CITYBUS2GAME9K";

struct Line {
    LogLevel level;
    std::string text;
    bool prefix = false;  // the text only starts the line (curl's wording varies)
};

// If the resource is absent, the marker text takes its place, so the tests fail with a readable
// difference and not on an empty optional.
std::string BuiltIn() { return platform::Resources::LoadText("AnalyticsData").value_or("<missing>"); }

// After a failed request: the built-in document, which switches analytics on.
std::vector<Line> FallBack(std::vector<Line> before) {
    // The vector is taken by value, so each case passes just the lines of its own failure and gets
    // them back with the two lines of the fallback after them.
    before.push_back({LogLevel::Info, M + "jsonString: " + BuiltIn()});
    before.push_back({LogLevel::Info, M + "Analytics are enabled From Server Side"});
    return before;
}

// What the manager holds afterwards; ids: "none" (no record), "no key", or the key.
struct State {
    bool enabled = false;
    bool debug = false;
    std::string ids = "none";
    bool flurry = false;
    bool platform = false;
};
// Debug mode is false although the scene starts with it on: the built-in document states the flag,
// and that overrides the scene's value.
const State kBuiltInState{true, false, kBuiltInKey, true, true};

std::string IdsOf(const QXAnalyticsManager& m) {
    // Absence is told apart at two levels, the record and the key within it. A record whose key is
    // empty gives "", which is how a built-in document that is not JSON shows up below.
    if (!m._adAnalyticsIDS) return "none";
    if (!m._adAnalyticsIDS->_FlurryID) return "no key";
    return *m._adAnalyticsIDS->_FlurryID;
}

struct Case {
    const char* name;
    // Registers the answer; returns the analytics server's address.
    std::function<std::string(LoopbackServer&)> serve;
    // Passed to UseServer() as the request time limit. The silent case uses 300, and the same
    // number appears in its error line.
    int timeLimitMs;
    // The lines in exact order, without the echo of the launch event, which the test adds itself
    // when debug mode ends up on.
    std::vector<Line> lines;
    State state;
};

// The test framework finds this by argument lookup and prints the name in a failure, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Body and status are captured by copy because the returned function runs later, inside the test.
// The address is returned without a folder; the controller adds that part.
std::function<std::string(LoopbackServer&)> Answer(std::string body, int status = 200) {
    return [body, status](LoopbackServer& s) {
        s.Text(kPath, body, status, "application/json");
        return s.Address("");
    };
}

// The scene starts the manager with debug mode on, analytics off.
const std::vector<Case>& Cases() {
    // Three outcomes are covered. A failed request falls back to the built-in document, as does a
    // body of 10 << 20 = 10485760 blanks against a limit of 65536 bytes. An unparsable body is an
    // error without a fallback. A parsed document without a true AnalyticsEnabled, such as an
    // array, counts as disabled and leaves the scene's values.
    static const std::vector<Case> cases = {
        {"HttpErrorStatus", [](LoopbackServer& s) { return s.Address(""); }, 3000,
         FallBack({{LogLevel::Error, G + "HTTP/1.1 404 Not Found"},
                   {LogLevel::Error, C + "Package Name: com.test.analytics.json not Found On Server"}}),
         kBuiltInState},
        {"ServerErrorWithADocumentIsNotApplied",
         Answer(R"({"AnalyticsEnabled": true, "AnalyticsIDs": {"FlurryID": "SERVERKEY"}})", 500), 3000,
         FallBack({{LogLevel::Error, G + "HTTP/1.1 500 Internal Server Error"},
                   {LogLevel::Error, C + "Package Name: com.test.analytics.json not Found On Server"}}),
         kBuiltInState},
        {"ConnectionRefused", [](LoopbackServer&) { return "127.0.0.1:" + std::to_string(ClosedPort()); }, 3000,
         FallBack({{LogLevel::Error, C, true}}), kBuiltInState},
        {"SilentServerEndsAtTheTimeLimit",
         [](LoopbackServer& s) {
             // The path is registered but never answered, so the request can end only by the time
             // limit.
             s.Hang(kPath);
             return s.Address("");
         },
         300, FallBack({{LogLevel::Error, C + "Request timeout after 300 ms"}}), kBuiltInState},
        {"OversizeBody", Answer(std::string(10 << 20, ' ') + "{}"), 3000,
         FallBack({{LogLevel::Error, C + "Response body exceeds the limit of 65536 bytes"}}), kBuiltInState},
        {"NoServerConfigured", [](LoopbackServer&) { return std::string(); }, 3000,
         FallBack({{LogLevel::Info, C + "No analytics server is configured; using the built-in configuration"}}),
         kBuiltInState},
        {"HtmlBody", Answer("<html><body>502 Bad Gateway</body></html>"), 3000,
         {{LogLevel::Info, G + "AllJsonData: <html><body>502 Bad Gateway</body></html>"},
          {LogLevel::Error, G + "Error in json response format"}},
         {false, true, "none", false, false}},
        {"TruncatedDocument", Answer(R"({"AnalyticsEnabled": true, "Analy)"), 3000,
         {{LogLevel::Info, G + R"(AllJsonData: {"AnalyticsEnabled": true, "Analy)"},
          {LogLevel::Error, G + "Error in json response format"}},
         {false, true, "none", false, false}},
        {"EmptyBody", Answer(""), 3000,
         {{LogLevel::Info, G + "AllJsonData: "}, {LogLevel::Error, G + "Error in json response format"}},
         {false, true, "none", false, false}},
        {"JsonArray", Answer(R"([{"AnalyticsEnabled": true}])"), 3000,
         {{LogLevel::Info, G + R"(AllJsonData: [{"AnalyticsEnabled": true}])"},
          {LogLevel::Info, M + "Ads are Disabled From Server Side"}},
         {false, true, "none", false, false}},
        {"AnalyticsDisabledLeavesTheSceneValues",
         Answer(R"({"AnalyticsEnabled": false, "DebugMode": false, "AnalyticsIDs": {"FlurryID": "K"}})"), 3000,
         {{LogLevel::Info, G + R"(AllJsonData: {"AnalyticsEnabled": false, "DebugMode": false, "AnalyticsIDs": {"FlurryID": "K"}})"},
          {LogLevel::Info, M + "Ads are Disabled From Server Side"}},
         {false, true, "none", false, false}},
        {"AnalyticsEnabledMissing", Answer(R"({"DebugMode": false})"), 3000,
         {{LogLevel::Info, G + R"(AllJsonData: {"DebugMode": false})"},
          {LogLevel::Info, M + "Ads are Disabled From Server Side"}},
         {false, true, "none", false, false}},
        {"EnabledWithoutIdsStartsOnlyThePlatformService", Answer(R"({"AnalyticsEnabled": true, "DebugMode": false})"),
         3000,
         {{LogLevel::Info, G + R"(AllJsonData: {"AnalyticsEnabled": true, "DebugMode": false})"},
          {LogLevel::Info, M + "Analytics are enabled From Server Side"},
          {LogLevel::Error, C + "Error in json response format"},
          {LogLevel::Info, M + "Flurry Id empty"}},
         {true, false, "none", false, true}},
        {"IdsOfTheWrongTypeGiveNoKey", Answer(R"({"AnalyticsEnabled": true, "DebugMode": false, "AnalyticsIDs": "K3"})"),
         3000,
         {{LogLevel::Info, G + R"(AllJsonData: {"AnalyticsEnabled": true, "DebugMode": false, "AnalyticsIDs": "K3"})"},
          {LogLevel::Info, M + "Analytics are enabled From Server Side"},
          {LogLevel::Info, M + "Flurry Id empty"}},
         {true, false, "no key", false, true}},
        {"EnabledWithDebugAndKeyStartsBoth",
         Answer(R"({"AnalyticsEnabled": true, "DebugMode": true, "AnalyticsIDs": {"FlurryID": "SERVERKEY"}})"), 3000,
         {{LogLevel::Info,
           G + R"(AllJsonData: {"AnalyticsEnabled": true, "DebugMode": true, "AnalyticsIDs": {"FlurryID": "SERVERKEY"}})"},
          {LogLevel::Info, M + "Analytics are enabled From Server Side"}},
         {true, true, "SERVERKEY", true, true}},
        {"DebugModeAbsentKeepsTheScenesValue", Answer(R"({"AnalyticsEnabled": true, "AnalyticsIDs": {"FlurryID": "K2"}})"),
         3000,
         {{LogLevel::Info, G + R"(AllJsonData: {"AnalyticsEnabled": true, "AnalyticsIDs": {"FlurryID": "K2"}})"},
          {LogLevel::Info, M + "Analytics are enabled From Server Side"}},
         {true, true, "K2", true, true}},
    };
    return cases;
}

class AnalyticsDownload : public citybus::test::AnalyticsTest, public ::testing::WithParamInterface<Case> {
protected:
    // Each case gets its own server, so an answer or a hanging path from one case cannot reach the
    // next.
    LoopbackServer server;
};

TEST_P(AnalyticsDownload, LinesAppliedValuesAndServices) {
    const Case& c = GetParam();
    // Runs the case's setup first and then points the controller at the address it returns. Both
    // have to be done before Boot(), whose first frame makes the download.
    UseServer(c.serve(server), c.timeLimitMs);
    // Debug mode starts as true so that a document that sets it to false can be told from one that
    // leaves it alone.
    Boot([](QXAnalyticsManager& m) { m._DebugMode = true; });

    // In debug mode the launch event that follows is echoed.
    std::vector<Line> expected = c.lines;
    // The echo depends on the final debug flag and not on analytics being enabled. HtmlBody ends
    // disabled with debug on, so it expects three lines: its own two and this one.
    if (c.state.debug) expected.push_back({LogLevel::Info, "QXAnalytics EVENT: " + kLaunch});
    const auto lines = SdkLines();
    // Ends the test on a mismatch, since the loop indexes both vectors by the same number. The
    // captured lines are printed to show which one is extra or lacking.
    ASSERT_EQ(lines.size(), expected.size()) << ::testing::PrintToString(lines);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].first, expected[i].level) << lines[i].second;
        if (expected[i].prefix)
            EXPECT_EQ(lines[i].second.rfind(expected[i].text, 0), 0u) << lines[i].second;
        else
            EXPECT_EQ(lines[i].second, expected[i].text);
    }

    // From here on the manager's values and the services are checked apart:
    // EnabledWithoutIdsStartsOnlyThePlatformService has analytics on, yet Flurry must stay
    // unstarted.
    EXPECT_EQ(manager->_AnalyticsEnabled, c.state.enabled);
    EXPECT_EQ(manager->_DebugMode, c.state.debug);
    EXPECT_EQ(IdsOf(*manager), c.state.ids);
    EXPECT_EQ(AnalyticsClients::Flurry().IsStarted(), c.state.flurry);
    EXPECT_EQ(AnalyticsClients::Platform().IsInitialised(), c.state.platform);
    // The key is compared only if Flurry was started; otherwise ids may be a marker such as
    // "none", which is not a key.
    if (c.state.flurry) { EXPECT_EQ(AnalyticsClients::Flurry().apiKey(), c.state.ids); }

    // The launch event follows the configuration: the platform service's own
    // game-start event comes first.
    using Names = std::vector<std::string>;
    // An event is stored only for a service that runs, so a case without a key must leave nothing
    // under Flurry even when the platform service has both events.
    EXPECT_EQ(Stored("flurry"), c.state.flurry ? Names{kLaunch} : Names{});
    EXPECT_EQ(Stored("platform"), c.state.platform ? (Names{"gameStart", kLaunch}) : Names{});
}

// The case names become part of the test names, so each has to be unique and made of letters and
// digits, without blanks.
INSTANTIATE_TEST_SUITE_P(, AnalyticsDownload, ::testing::ValuesIn(Cases()),
                         [](const auto& test) { return std::string(test.param.name); });

class AnalyticsFallBack : public citybus::test::AnalyticsTest {
protected:
    // The registry keeps pointers: both texts must outlive their registration.
    static const std::string& Original() {
        static const std::string text = BuiltIn();
        return text;
    }
    // Captures the registered text before a test can replace it. Were the first call the one in
    // the destructor, the replacement would be kept as the original.
    AnalyticsFallBack() { Original(); }
    // Puts the original back for the tests that follow, since the registry is shared. The body
    // runs before the members are destroyed, so the registry never points at a dead replacement.
    ~AnalyticsFallBack() override {
        platform::Resources::Register("AnalyticsData", Original().data(), Original().size());
    }
    void ReplaceBuiltIn(const std::string& text) {
        // The text is copied into the member first and registered from there, because the argument
        // may be a temporary that ends with the call.
        replacement = text;
        platform::Resources::Register("AnalyticsData", replacement.data(), replacement.size());
    }
    std::string replacement;
};

TEST_F(AnalyticsFallBack, ABuiltInDocumentThatIsNotJsonTurnsEverythingOff) {
    ReplaceBuiltIn("not json");
    // Both flags start as true, so finding them false afterwards proves that the reader switched
    // them off and did not just leave them.
    Boot([](QXAnalyticsManager& m) {
        m._AnalyticsEnabled = true;
        m._DebugMode = true;
    });
    const auto lines = SdkLines();
    // The first line belongs to the download that did not happen; the second shows the text that
    // was read.
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[1].second, M + "jsonString: not json");
    EXPECT_FALSE(manager->_AnalyticsEnabled);
    EXPECT_FALSE(manager->_DebugMode);
    // An empty string and not "none": the record exists and its key is empty.
    EXPECT_EQ(IdsOf(*manager), "");
    EXPECT_FALSE(AnalyticsClients::Platform().IsInitialised());
    // Nothing is waiting to be sent, not even the launch event.
    EXPECT_EQ(AnalyticsClients::Outbox().Count(), 0);
}

TEST_F(AnalyticsFallBack, AMissingBuiltInDocumentIsReadAsNotJson) {
    // The manager is started normally first, then an empty text is given straight to the reader.
    // Clearing the log in between leaves just the lines of that second read.
    Boot();
    log->Clear();
    manager->_AnalyticsEnabled = true;
    analytics::QXAnalyticsServerController::Instance().populateQXAnalyticsParamsFromFile("", manager);
    EXPECT_FALSE(manager->_AnalyticsEnabled);
    EXPECT_EQ(IdsOf(*manager), "");
    // The reader itself writes nothing about a text it cannot parse, so the switched-off flag is
    // the one visible sign.
    EXPECT_TRUE(SdkLines().empty());
}

TEST_F(AnalyticsFallBack, TheBuiltInDocumentSwitchesAnalyticsOnWithAFlurryKeyAndNoDebugMode) {
    const platform::JsonDocument doc = platform::JsonDocument::Parse(BuiltIn());
    ASSERT_TRUE(doc.IsValid());
    // The type is checked along with the value: a text such as "true" might be read as a flag too,
    // but the built-in document is held to real booleans.
    EXPECT_TRUE(doc.Root()["AnalyticsEnabled"].IsBool() && doc.Root()["AnalyticsEnabled"].AsBool());
    EXPECT_TRUE(doc.Root()["DebugMode"].IsBool() && !doc.Root()["DebugMode"].AsBool(true));
    EXPECT_FALSE(doc.Root()["AnalyticsIDs"]["FlurryID"].Text().empty());
}

// The download is made once, with a plain GET of the package's file.
TEST_F(AnalyticsFallBack, OneGetOfThePackagesFileUnderTheServersPath) {
    LoopbackServer server;
    std::string method, query;
    // The handler records the request for the checks below. The query is reduced to a mark, "?" if
    // there was any parameter, because only its absence matters.
    server.Get(kPath, [&](const httplib::Request& req, httplib::Response& res) {
        method = req.method;
        query = req.params.empty() ? "" : "?";
        res.set_content(R"({"AnalyticsEnabled": true, "AnalyticsIDs": {"FlurryID": "K"}})", "application/json");
    });
    UseServer(server.Address("/"));  // a trailing slash does not double
    Boot();
    // Further frames give a repeated download the chance to happen, so the single hit below covers
    // more than the first frame.
    Frames(5);
    EXPECT_EQ(server.Hits(kPath), 1);
    EXPECT_EQ(method, "GET");
    EXPECT_EQ(query, "");
    // The address was given with a trailing slash, and the folder follows it with one slash
    // between them.
    EXPECT_EQ(analytics::QXAnalyticsServerController::Instance().baseURL, server.Address("/QXAnalytics/"));
    EXPECT_EQ(analytics::QXAnalyticsServerController::Instance().packagesURL, "com.test.analytics.json");
    // The key came from this server's answer, so the response was applied and not the built-in
    // document.
    EXPECT_EQ(AnalyticsClients::Flurry().apiKey(), "K");
}

}  // namespace
