// The devserver answering the game's three servers from a maker's folder,
// and its request log.
#include <httplib.h>

#include <regex>

#include "tests/app/devserver/devserver_fixture.h"

namespace citybus::test {
namespace {

// The server must return these files byte for byte, so the tests compare bodies with the same
// constants that SetUp writes.
constexpr std::string_view kMediation = R"({"AllEnabled": true, "TestMode": true})";
constexpr std::string_view kAnalytics = R"({"AnalyticsEnabled": true})";
constexpr std::string_view kMoreApps = R"({"Group2": ["com.citybus.game", "com.a.b"]})";
// The two packages differ in both group and switch, so an answer taken from the wrong entry shows
// up.
constexpr std::string_view kGroups = R"({
  "com.citybus.game": {"group": "Group2", "enabled": true},
  "com.quiet.app": {"group": "Group1", "enabled": false}
})";

class DevServerRoutes : public DevServerFixture {
protected:
    // Fills the folder and then starts the server without a faults file, so the answers below come
    // from the routes alone.
    void SetUp() override {
        WriteText(Root() / "AdsMediation/com.citybus.game.json", kMediation);
        WriteText(Root() / "QXAnalytics/com.citybus.game.json", kAnalytics);
        WriteText(Root() / "CrossPromotion/MoreApps.json", kMoreApps);
        WriteText(Root() / "CrossPromotion/groups.json", kGroups);
        // The bytes include "\r\n" and values above 0x7f, so a server that treated pictures as
        // text would change them and fail the comparison.
        WriteText(Root() / "CrossPromotion/Icons/com.a.b.png", "\x89PNG\r\n\x1a\n-icon-");
        WriteText(Root() / "CrossPromotion/Interstitials/com.a.b.jpg", "\xff\xd8\xff-picture-");
        // This file exists, so the 404 for it shows that the folder's top level is closed, not
        // that the file is missing.
        WriteText(Root() / "notes.txt", "not served");
        Start();
    }
};

// One request and its expected answer. The marks for "not checked" differ: for the body it is "*",
// since an empty body is itself an expected answer.
struct RouteCase {
    const char* method;
    const char* target;
    int status;
    std::string body;  // "*": not checked
    const char* contentType;  // "": not checked
    // The default lets a row leave this out; it is given for the 405 answers.
    const char* allow = "";
};

TEST_F(DevServerRoutes, AnswersEachRouteFromTheFolder) {
    const std::vector<RouteCase> cases = {
        {"GET", "/AdsMediation/com.citybus.game.json", 200, std::string(kMediation), "application/json"},
        {"GET", "/QXAnalytics/com.citybus.game.json", 200, std::string(kAnalytics), "application/json"},
        {"GET", "/AdsMediation/com.unknown.game.json", 404, "*", ""},
        {"GET", "/CrossPromotion/MoreApps.json", 200, std::string(kMoreApps), "application/json"},
        {"GET", "/CrossPromotion/Icons/com.a.b.png", 200, "\x89PNG\r\n\x1a\n-icon-", "image/png"},
        {"GET", "/CrossPromotion/Interstitials/com.a.b.jpg", 200, "\xff\xd8\xff-picture-", "image/jpeg"},
        {"GET", "/CrossPromotion/Icons/com.missing.png", 404, "*", ""},
        // The group and switch queries, answered from groups.json.
        {"GET", "/CrossPromotion/GroupsController.php?unique_identifier=com.citybus.game", 200, "Group2", ""},
        {"GET", "/CrossPromotion/EnableController.php?unique_identifier=com.citybus.game", 200, "1", ""},
        {"GET", "/CrossPromotion/GroupsController.php?unique_identifier=com.quiet.app", 200, "Group1", ""},
        {"GET", "/CrossPromotion/EnableController.php?unique_identifier=com.quiet.app", 200, "0", ""},
        // A package in no group: an empty group (a mismatch for the game), switched off.
        {"GET", "/CrossPromotion/GroupsController.php?unique_identifier=com.not.listed", 200, "", ""},
        {"GET", "/CrossPromotion/EnableController.php?unique_identifier=com.not.listed", 200, "0", ""},
        {"GET", "/CrossPromotion/GroupsController.php", 400, "*", ""},
        // Only the three servers' folders are served; folders themselves never are.
        {"GET", "/notes.txt", 404, "*", ""},
        {"GET", "/collected.jsonl", 404, "*", ""},
        {"GET", "/CrossPromotion/Icons/", 404, "*", ""},
        {"GET", "/CrossPromotion", 404, "*", ""},
        {"HEAD", "/AdsMediation/com.citybus.game.json", 200, "", "application/json"},
        {"POST", "/AdsMediation/com.citybus.game.json", 405, "*", "", "GET, HEAD"},
        {"GET", "/collect", 405, "*", "", "POST"},
    };
    for (const RouteCase& c : cases) {
        // The request is spelled out by hand so that one code path serves GET, HEAD and POST.
        // "Connection: close" ends the read as soon as the answer is complete, and the zero length
        // tells the server that a POST has no body to wait for.
        const std::string request = std::string(c.method) + " " + c.target +
                                    " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
        const RawResponse r = RawExchange(Port(), request);
        SCOPED_TRACE(std::string(c.method) + " " + c.target);
        EXPECT_EQ(r.status, c.status);
        // An empty string here demands an empty body, as for a package in no group or a HEAD
        // request.
        if (c.body != "*") {
            EXPECT_EQ(r.body, c.body);
        }
        if (*c.contentType) {
            EXPECT_EQ(r.Header("Content-Type"), c.contentType);
        }
        if (*c.allow) {
            EXPECT_EQ(r.Header("Allow"), c.allow);
        }
        // HEAD must announce the length a GET would send, here 38, although no body follows. The
        // constant fits because the one HEAD row asks for the mediation file.
        if (std::string(c.method) == "HEAD") {
            EXPECT_EQ(r.Header("Content-Length"), std::to_string(kMediation.size()));
        }
    }
}

// Asks once before the edit, so that a server keeping the parsed groups in memory would still
// answer Group2 afterwards and fail.
TEST_F(DevServerRoutes, EditsToTheFolderShowAtTheNextRequest) {
    httplib::Client client(Host());
    EXPECT_EQ(client.Get("/CrossPromotion/GroupsController.php?unique_identifier=com.citybus.game")->body, "Group2");
    WriteText(Root() / "CrossPromotion/groups.json", R"({"com.citybus.game": {"group": "Group5", "enabled": false}})");
    WriteText(Root() / "AdsMediation/com.citybus.game.json", R"({"AllEnabled": false})");
    EXPECT_EQ(client.Get("/CrossPromotion/GroupsController.php?unique_identifier=com.citybus.game")->body, "Group5");
    EXPECT_EQ(client.Get("/CrossPromotion/EnableController.php?unique_identifier=com.citybus.game")->body, "0");
    EXPECT_EQ(client.Get("/AdsMediation/com.citybus.game.json")->body, R"({"AllEnabled": false})");
}

// Each text breaks groups.json in another way: bad syntax, the wrong top-level type, a wrong value
// type, a missing key and a misspelt one. The request asks just for the switch, yet a bad "group"
// must fail it too, so the whole entry is checked.
TEST_F(DevServerRoutes, BrokenGroupsFileAnswers500AndSaysWhereInTheLog) {
    const std::vector<std::pair<std::string, std::string>> broken = {
        {"{\"com.citybus.game\": ", "not JSON"},
        {R"(["Group1"])", "must be an object"},
        {R"({"com.citybus.game": {"group": 1, "enabled": true}})", "/com.citybus.game/group"},
        {R"({"com.citybus.game": {"group": "Group1"}})", "/com.citybus.game/enabled"},
        {R"({"com.citybus.game": {"group": "Group1", "enabled": true, "enable": true}})", "unknown key \"enable\""},
    };
    httplib::Client client(Host());
    for (std::size_t i = 0; i < broken.size(); ++i) {
        WriteText(Root() / "CrossPromotion/groups.json", broken[i].first);
        auto res = client.Get("/CrossPromotion/EnableController.php?unique_identifier=com.citybus.game");
        // Fatal, because the next check dereferences the result, which is empty when the request
        // itself failed.
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 500) << broken[i].first;
        // Each request is expected to add one error line with the same beginning, so text i is
        // matched with occurrence i + 1. Searching for the beginning alone would find the first
        // text's line every time.
        EXPECT_NE(WaitForLogLine("error: " + (Root() / "CrossPromotion/groups.json").string() + ": ", i + 1)
                      .find(broken[i].second),
                  std::string::npos)
            << broken[i].first;
    }
}

TEST_F(DevServerRoutes, LogsEveryRequestWithTimeMethodPathStatusBytesAndDuration) {
    // The requests run one after another, each on its own connection, so the log lines can be
    // compared by position.
    RawGet(Port(), "/AdsMediation/com.citybus.game.json");
    RawGet(Port(), "/CrossPromotion/GroupsController.php?unique_identifier=com.citybus.game");
    RawGet(Port(), "/nothing/here");
    // Bytes a client could use to forge a log line are written escaped; a
    // request httplib cannot parse is logged too.
    RawExchange(Port(), "GET /Ads\x01Mediation HTTP/1.1\r\nConnection: close\r\n\r\n");
    RawExchange(Port(), "NONSENSE\r\n\r\n");

    const std::string time = R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)";
    // One pattern for each request, in the order sent. "Group2" accounts for the 6 B. The raw
    // pattern \\x01 matches a backslash followed by x01, which is the escaped form and not the
    // control byte. For the unparsable request just the status is fixed, since its method and path
    // have no reliable value.
    const std::vector<std::string> expected = {
        time + " GET /AdsMediation/com\\.citybus\\.game\\.json 200 " + std::to_string(kMediation.size()) +
            " B \\d+ ms",
        time + R"( GET /CrossPromotion/GroupsController\.php\?unique_identifier=com\.citybus\.game 200 6 B \d+ ms)",
        time + R"( GET /nothing/here 404 10 B \d+ ms)",
        time + R"( GET /Ads\\x01Mediation 404 10 B \d+ ms)",
        time + R"( \S+ \S+ 400 \d+ B \d+ ms)",
    };
    // The 400 belongs to the last request, so once its line is there the earlier ones are expected
    // to be there too.
    ASSERT_NE(WaitForLogLine(" 400 "), "");
    std::vector<std::string> requests;
    for (const std::string& line : LogLines()) {
        // Request lines end in a duration, which tells them apart from other messages in the same
        // log.
        if (line.find(" ms") != std::string::npos) requests.push_back(line);
    }
    // Fatal, because the loop below indexes both lists with the same i.
    ASSERT_EQ(requests.size(), expected.size()) << ::testing::PrintToString(requests);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // regex_match has to cover the whole line, so extra text at either end fails as well.
        EXPECT_TRUE(std::regex_match(requests[i], std::regex(expected[i]))) << requests[i];
    }
    // The counter includes the request that could not be parsed: five in all.
    EXPECT_EQ(Server().Requests(), expected.size());
}

// A busy server writes its log lines together, a few milliseconds late; a
// stop writes those that wait, so none of a burst is missing after it.
TEST_F(DevServerRoutes, ABurstIsLoggedWholeOnceTheServerHasStopped) {
    constexpr int kRequests = 200;
    httplib::Client client("127.0.0.1", Port());
    // One connection carries the 200 requests, so they follow each other quickly enough to make a
    // burst.
    client.set_keep_alive(true);
    for (int i = 0; i < kRequests; ++i) {
        const auto res = client.Get("/AdsMediation/com.citybus.game.json");
        ASSERT_TRUE(res && res->status == 200) << i;
    }
    // The log is read straight after the stop, with no waiting, because Stop itself must have
    // written the lines still queued when it returns.
    Server().Stop();
    int logged = 0;
    for (const std::string& line : LogLines()) {
        // The comparison adds 0 or 1 for each line. The total must be exactly 200, so a line
        // written twice fails the test just as a lost one does.
        logged += line.find(" GET /AdsMediation/com.citybus.game.json 200 ") != std::string::npos;
    }
    EXPECT_EQ(logged, kRequests);
}

}  // namespace
}  // namespace citybus::test
