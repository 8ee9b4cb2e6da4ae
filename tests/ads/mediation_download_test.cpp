// The mediation download through the real path: the manager's first frame
// asks the loopback server for its document and reads what comes back, or
// the built-in copy when the download fails. Each case checks the lines a
// QA reader sees and whether the networks start.
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/android/java_bridge.h"
#include "platform/core/debug.h"
#include "tests/ads/ads_fixture.h"

namespace {

using citybus::test::ClosedPort;
using citybus::test::Document;
using citybus::test::kDocumentPath;

// An expected error is built as one of these prefixes plus the message, or checked to begin with
// the prefix. The two differ on purpose: a failed request or an unusable section is reported by
// the controller, an unusable body under the GameObject name.
constexpr const char* kController = "QXLogsManager: AdMediationServerController: ";
constexpr const char* kSceneObject = "QXLogsManager: GameObject: ";
constexpr const char* kBuiltInRead = "QXLogsManager: QXAdsManager: jsonString: ";
// The first line of the networks' start-up (the AdMob application step).
constexpr const char* kNetworksStarted = "Facebook Banner Ad not at No.1 in list";

// A complete document with one interstitial placeholder. The "truncated" case below sends its
// first half, so the text stops in the middle of the JSON.
const std::string kOneInterstitial = Document(R"({"MainMenuPlay": {"Network": ["Admob"]}})", "{}");

// The log's own time of its first error line.
class FirstErrorTime final : public platform::LogSink {
public:
    // Keeps the timestamp the log gave the line, not the moment of this call, so work done by the
    // sink itself does not count. Once seen is set, later errors leave the time alone.
    void Write(platform::LogLevel level, std::chrono::system_clock::time_point when, std::string_view) override {
        if (level == platform::LogLevel::Error && !seen) {
            seen = true;
            time = when;
        }
    }
    // While this is false, time is still the clock's epoch and means nothing, so a reader has to
    // check it first.
    bool seen = false;
    std::chrono::system_clock::time_point time;
};

class MediationDownload : public citybus::test::AdsTest {
protected:
    bool Logged(const std::string& text) { return log->Contains(text); }
    // Looks for a line equal to the marker, not one containing it. The lines are kept in one local
    // so that begin() and end() belong to the same vector.
    bool NetworksStarted() {
        const auto lines = ManagerLines();
        return std::find(lines.begin(), lines.end(), kNetworksStarted) != lines.end();
    }
    // Full messages of the error-level lines, prefixes included, in log order. They cover the time
    // since the log was last cleared, so a test that starts several managers clears the log before
    // each one if it counts errors.
    std::vector<std::string> Errors() {
        std::vector<std::string> out;
        for (const auto& l : log->Lines())
            if (l.level == platform::LogLevel::Error) out.push_back(l.message);
        return out;
    }
};

TEST_F(MediationDownload, NotFoundLogsTwoErrorsThenReadsTheBuiltInCopy) {
    Serve("no such package", 404);
    StartManager();
    const auto errors = Errors();
    // The size is asserted, not just expected, because the next lines index into the vector.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], std::string(kSceneObject) + "HTTP/1.1 404 Not Found");
    EXPECT_EQ(errors[1], std::string(kController) + "Package Name: com.citybus.game.json not Found On Server");
    EXPECT_TRUE(Logged(kBuiltInRead));
    EXPECT_TRUE(manager->_AllEnabled);
    EXPECT_TRUE(NetworksStarted());
    // One hit shows that a 404 is final: the fallback follows at once and the request is not
    // repeated.
    EXPECT_EQ(server.Hits(kDocumentPath), 1);
}

TEST_F(MediationDownload, RefusedAndSilentServersGiveOneErrorAndTheBuiltInCopyWithinTheTimeLimit) {
    struct Case {
        const char* what;
        bool silent;
    };
    for (const Case c : {Case{"refused", false}, Case{"silent", true}}) {
        SCOPED_TRACE(c.what);
        // Without this the second case would also count the error of the first, and Errors() would
        // hold two lines instead of one.
        log->Clear();
        if (c.silent) {
            server.Hang(kDocumentPath);
            controller()->baseURL = server.Address("/AdsMediation/");
        } else {
            controller()->baseURL = "127.0.0.1:" + std::to_string(ClosedPort()) + "/AdsMediation/";
        }
        // The current settings are copied and one field is changed, so the rest of the
        // configuration stays as the fixture set it. This has to happen before the first frame,
        // which makes the request.
        platform::Settings s = platform::Application::settings();
        s.requestTimeoutMs = 400;
        platform::Application::Configure(s);
        // MakeManager() and Frames(1) are used apart, not as StartManager(), so that the sink and
        // the start time can be put in place between building the manager and its first frame.
        MakeManager();
        // How long the download held the first frame, to the log's line of
        // its failure (what the frame does after it is the machine's
        // business): the limit, and a margin that grows with the slowdown.
        const auto failed = std::make_shared<FirstErrorTime>();
        platform::Debug::AddSink(failed);
        // The log stamps its lines with system_clock, so the start has to come from the same clock
        // for the subtraction to make sense.
        const auto started = std::chrono::system_clock::now();
        Frames(1);
        platform::Debug::RemoveSink(failed);
        // If no error came, time would be the epoch and the difference a huge negative number,
        // which would pass the limit check below unnoticed.
        ASSERT_TRUE(failed->seen);
        const double seconds = std::chrono::duration<double>(failed->time - started).count();
        // With a time scale of 1 the bound is 0.4 + 0.5 = 0.9 seconds; with a scale of 4 it is 0.4
        // + 2.0 = 2.4 seconds. The request limit itself is not scaled.
        EXPECT_LT(seconds, 0.4 + 0.5 * CITYBUS_TEST_TIME_SCALE) << "start-up waited past the request time limit";
        const auto errors = Errors();
        ASSERT_EQ(errors.size(), 1u);
        // rfind with position 0 can match only at the start, so this is a "begins with" check. The
        // rest of the message is left open, apart from the word "timeout" for the silent server.
        EXPECT_EQ(errors[0].rfind(kController, 0), 0u) << errors[0];
        if (c.silent) { EXPECT_NE(errors[0].find("timeout"), std::string::npos) << errors[0]; }
        EXPECT_TRUE(Logged(kBuiltInRead));
        EXPECT_TRUE(manager->_AllEnabled);
    }
}

TEST_F(MediationDownload, NoServerConfiguredReadsTheBuiltInCopyWithoutAnError) {
    // An empty address means that there is no server to ask, which is not a failure. The built-in
    // copy is read as after a failed download, but no error line is written.
    controller()->baseURL.clear();
    StartManager();
    EXPECT_EQ(ErrorLines(), 0);
    EXPECT_TRUE(Logged(kBuiltInRead));
    EXPECT_TRUE(NetworksStarted());
}

// Bodies that are no mediation document: one line, nothing changes, and the
// built-in copy is not read either.
TEST_F(MediationDownload, ABodyThatIsNoDocumentChangesNothing) {
    // 100000 opening brackets and no closing one: the body is both unfinished and very deep, so a
    // parser that recursed for each level would be at risk of exhausting the stack before it could
    // report the error.
    std::string deep(100000, '[');
    // The raw literal ends inside the opening quote of "pad", and 7u << 20 adds 7340032 characters
    // without closing it. The size stays below the limit tested further down, so the complaint
    // must come from the parser and not from the transfer.
    std::string big = R"({"AllEnabled": true, "pad": ")" + std::string(7u << 20, 'x');  // truncated past 7 MiB
    // "array" and "bare text" are well-formed JSON, but their root is not an object. They get the
    // same line as text that cannot be parsed.
    const std::pair<const char*, std::string> bodies[] = {
        {"empty", ""},
        {"html", "<html><body>502 Bad Gateway</body></html>"},
        {"array", R"([{"AllEnabled": true}])"},
        {"bare text", R"("AllEnabled")"},
        {"truncated", kOneInterstitial.substr(0, kOneInterstitial.size() / 2)},
        {"deeply nested", deep},
        {"large and truncated", big},
    };
    for (const auto& [what, body] : bodies) {
        SCOPED_TRACE(what);
        log->Clear();
        Serve(body);
        StartManager();
        const auto errors = Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], std::string(kSceneObject) + "Error in json response format");
        // The download itself succeeded, and the fallback belongs to failed requests, so a bad
        // body leaves the manager without any configuration.
        EXPECT_FALSE(Logged(kBuiltInRead));
        EXPECT_FALSE(manager->_AllEnabled);
        // No value means that the table was never assigned. An empty table would mean that a
        // document had been read.
        EXPECT_FALSE(manager->_qXAdType._qXInterstitialMediation._placeHolder.has_value());
    }
}

TEST_F(MediationDownload, ABodyPastTheSizeLimitIsANetworkError) {
    // The padding alone is 10u << 20 = 10485760 characters. The JSON is well-formed and closed, so
    // size is the one reason left to reject it, and the built-in copy then steps in as after a
    // lost connection.
    Serve(R"({"AllEnabled": true, "pad": ")" + std::string(10u << 20, 'x') + R"("})");
    StartManager();
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind(kController, 0), 0u) << errors[0];
    EXPECT_TRUE(Logged(kBuiltInRead));
}

TEST_F(MediationDownload, AdsSwitchedOffByTheServerStayOffAndEveryRequestSaysSo) {
    // TestMode and AdmobAppID are present so that the checks below can show they are not taken
    // over: reading stops at the false AllEnabled.
    Serve(R"({"AllEnabled": false, "TestMode": true, "AdIDs": {"AdmobAppID": "x"}, "AdType": {}})");
    StartManager();
    EXPECT_EQ(ManagerLines(), std::vector<std::string>{"Ads are Disabled From Server Side"});
    EXPECT_FALSE(manager->_AllEnabled);
    EXPECT_FALSE(manager->_TestMode);
    EXPECT_FALSE(manager->_qXAdNetworkIDS._admobAppID.has_value());

    // Remembers the current end of the log, so that the three requests are compared without the
    // start-up lines.
    const size_t mark = Mark();
    bool called = false;
    manager->ShowInterstitial(ads::PlaceholderName::PauseBtn);
    manager->ShowRewardedVideo(ads::PlaceholderName::LvlSelectionRewarded, [&](auto&&...) { called = true; });
    manager->showBanner();
    // One line for each of the three requests above. Its wording differs from the start-up line: a
    // small "disabled", and no "Side" at the end.
    EXPECT_EQ(ManagerLinesSince(mark), std::vector<std::string>(3, "Ads are disabled From Server"));
    EXPECT_FALSE(manager->tmpOnRewardedComplete) << "a declined request stores no callback";
    // Lets time pass so that a reward callback arriving late would still be caught.
    RunSeconds(3);
    EXPECT_FALSE(called);
}

TEST_F(MediationDownload, EnabledWithoutAdTypeStartsNoNetworkAndShowsFindNothing) {
    Serve(R"({"AllEnabled": "true", "AdIDs": {"AdmobAppID": "app~1", "AdmobInterstitialID": "unit/inter"}})");
    StartManager();
    // The list is compared whole, so this one line also proves that no network start-up line
    // followed. The text "true" has switched ads on like the boolean.
    EXPECT_EQ(ManagerLines(), std::vector<std::string>{"Ads are enabled From Server Side"});
    EXPECT_TRUE(manager->_AllEnabled);
    EXPECT_EQ(ErrorLines(), 0);

    // The tables are absent: every placeholder is not found, and a rewarded
    // request neither shows an alert nor keeps waiting for a reward.
    const size_t mark = Mark();
    // The bridge's list may already hold alerts, so the count is taken before the requests and
    // compared afterwards.
    const size_t alerts = platform::android::JavaBridge::alerts().size();
    manager->ShowInterstitial(ads::PlaceholderName::MainMenuPlay);
    manager->ShowRewardedVideo(ads::PlaceholderName::LvlSelectionRewarded, [](auto&&...) {});
    EXPECT_EQ(ManagerLinesSince(mark),
              (std::vector<std::string>{
                  "ShowInterstitial(): PlaceholderName MainMenuPlay Not Found Write in Json Server File or in Code",
                  "ShowRewardedVideo(): PlaceholderName LvlSelectionRewarded Not Found Write in Json Server File or in Code"}));
    EXPECT_EQ(platform::android::JavaBridge::alerts().size(), alerts);
}

TEST_F(MediationDownload, WithoutAdIdsTheHeldIdentifiersServe) {
    Serve(R"({"AllEnabled": true, "AdType": {"Interstitial": {"placeholder": {"MainMenuPlay": {"Network": ["Admob"]}}}}})");
    MakeManager();
    // The identifier is set after the manager is built and before the frame that reads the
    // document. Set later, it would miss the start of the networks.
    manager->_qXAdNetworkIDS._admobInterstitialID = "scene/inter";
    Frames(1);
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    // A missing AdIDs gives this short line and the networks still start. A section of the wrong
    // kind gets a longer line that names it, and stops the read.
    EXPECT_EQ(errors[0], std::string(kController) + "Error in json response format");
    ASSERT_TRUE(manager->AM_Interstitial) << "the networks started with the identifiers held before";
    EXPECT_EQ(manager->AM_Interstitial->AdUnitId(), "scene/inter");
    // Gives the interstitial time to load before it is asked for.
    RunSeconds(1);
    manager->ShowInterstitial(ads::PlaceholderName::MainMenuPlay);
    ASSERT_NE(platform::adclients::AdSandbox::Find(), nullptr);
    EXPECT_TRUE(platform::adclients::AdSandbox::Find()->IsShowing());
}

TEST_F(MediationDownload, TestModeIsKeptWhenTheDocumentSaysNothing) {
    // Both values are tried because a reader that reset the flag to a fixed default would pass
    // with one of them.
    for (bool held : {false, true}) {
        SCOPED_TRACE(held);
        Serve(R"({"AllEnabled": true, "AdIDs": {}, "AdType": {}})");
        MakeManager();
        manager->_TestMode = held;
        Frames(1);
        EXPECT_TRUE(manager->_AllEnabled);
        EXPECT_EQ(manager->_TestMode, held);
    }
}

TEST_F(MediationDownload, ASectionOfTheWrongKindAbandonsTheReadWhereItIs) {
    struct Case {
        const char* what;
        std::string body;
        const char* complaint;
        // Whether the interstitial table had been assigned by the time the read stopped.
        bool interstitialsRead;
    };
    const Case cases[] = {
        {"AdType as text", R"({"AllEnabled": true, "AdIDs": {}, "AdType": "banner"})", "\"AdType\" is not an object",
         false},
        {"placeholder as list",
         R"({"AllEnabled": true, "AdIDs": {}, "AdType": {"Interstitial": {"placeholder": [{"MainMenuPlay": {}}]}}})",
         "\"AdType/Interstitial/placeholder\" is not an object", false},
        {"Network as text in the rewarded table",
         R"({"AllEnabled": true, "AdIDs": {}, "AdType": {"Interstitial": {"placeholder": {"PauseBtn": {"Network": ["Admob"]}}},
             "Rewarded": {"placeholder": {"RewardedLocation1": {"Network": "Admob"}}}}})",
         "\"AdType/Rewarded/placeholder/RewardedLocation1/Network\" is not a list", true},
        {"AdIDs as list", R"({"AllEnabled": true, "AdIDs": ["x"], "AdType": {}})", "\"AdIDs\" is not an object", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log->Clear();
        Serve(c.body);
        StartManager();
        const auto errors = Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], std::string(kController) + "Error in json response format: " + c.complaint +
                                 "; the rest of the document is not read");
        EXPECT_TRUE(manager->_AllEnabled) << "what was read before stays";
        EXPECT_FALSE(NetworksStarted()) << "no notification";
        // Sections are read in the order AdIDs, interstitials, rewarded. A bad rewarded entry
        // therefore leaves the interstitial table filled, while a bad AdIDs stops before it. An
        // empty AdType would have given an empty table, so no value here proves that the section
        // was not reached.
        EXPECT_EQ(manager->_qXAdType._qXInterstitialMediation._placeHolder.has_value(), c.interstitialsRead);
    }
}

TEST_F(MediationDownload, ADeeplyNestedDocumentIsReadWithoutHarm) {
    // These 50000 brackets are balanced, so the document is valid and has to be read, not
    // rejected. A list used as a flag counts as false, which gives the "Disabled" line.
    Serve(R"({"AllEnabled": )" + std::string(50000, '[') + std::string(50000, ']') + "}");
    StartManager();
    EXPECT_EQ(ManagerLines(), std::vector<std::string>{"Ads are Disabled From Server Side"});
}

TEST_F(MediationDownload, WrongTypesInEveryFieldReadByTheRulesAndStartTheNetworks) {
    // Scalars are read by their text: 1 switches ads on, 12 becomes "12" and true becomes "true".
    // Lists and objects have no text, so TestMode is false and UnityAppID is empty.
    Serve(R"({"AllEnabled": 1, "TestMode": {}, "AdIDs": {"AdmobAppID": 12, "AdmobInterstitialID": true,
              "UnityAppID": [1], "FBInterID": {"a": 1}},
              "AdType": {"BanerAd": {"Enabled": 0, "Position": 3, "Size": [], "Network": [1, null, {}]},
                         "Interstitial": {"placeholder": {"7": {"Network": []}}}, "Rewarded": {}}})");
    StartManager();
    EXPECT_TRUE(manager->_AllEnabled);
    EXPECT_FALSE(manager->_TestMode);
    EXPECT_EQ(manager->_qXAdNetworkIDS._admobAppID, std::optional<std::string>("12"));
    EXPECT_EQ(manager->_qXAdNetworkIDS._admobInterstitialID, std::optional<std::string>("true"));
    EXPECT_EQ(manager->_qXAdNetworkIDS._unityAppID, std::optional<std::string>(""));
    // "Enabled": 0 reads as true, because the text "0" is not empty and is not the word false.
    EXPECT_TRUE(manager->_qXAdType._qXBannerMediation._isEnabled);
    // 1, null and {} name no network, yet each keeps its place in the list as NONE.
    EXPECT_EQ(manager->_qXAdType._qXBannerMediation._adNetworkName,
              (std::vector<ads::AdNetworkName>(3, ads::AdNetworkName::NONE)));
    EXPECT_TRUE(NetworksStarted());
    // Follows from the empty UnityAppID: the start-up goes on and reports the identifier it lacks.
    EXPECT_TRUE(log->Contains("Unity Ads ID Empty"));
}

}  // namespace
