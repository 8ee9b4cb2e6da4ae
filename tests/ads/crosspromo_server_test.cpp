// The cross-promotion server controller against a loopback maker's server:
// the group and switch gates, the promotion list, the pictures, and what
// bad answers do.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/CrossPromoClientController.h"
#include "ads/CrossPromoInterstitial.h"
#include "tests/ads/crosspromo_fixture.h"

namespace {

using citybus::test::CrossPromoTest;
using citybus::test::kStore;
using citybus::test::UrlsOf;

// These stand in the order the controller asks for them. Hits() takes the bare path even though
// the first two requests carry a query, while RequestLog() keeps the query.
constexpr const char* kGroupPath = "/CrossPromotion/GroupsController.php";
constexpr const char* kSwitchPath = "/CrossPromotion/EnableController.php";
constexpr const char* kListPath = "/CrossPromotion/MoreApps.json";

using ServerController = CrossPromoTest;

TEST_F(ServerController, DeliversBothListsInOrderWithoutTheOwnAppOrAFailedIcon) {
    ServeMaker("Group1", "1",
               R"({"Group2":["com.other.x"],"Group1":["com.a.one","com.citybus.game","com.a.two","com.a.three"]})");
    ServeApp("com.a.one", 0);
    ServeApp("com.a.two", 1);
    ServeApp("com.a.three", 2);
    // Replaces the icon that ServeApp() has just set up, so it has to come after that call. Only
    // the icon fails: the full-screen picture of com.a.two still loads, which is why the two lists
    // end up with different lengths.
    server.Text(IconPath("com.a.two"), "gone", 404);
    StartController();
    ASSERT_TRUE(RunUntilIdle());

    // A list is raised once, complete, after its downloads are done, and not once for each app.
    ASSERT_EQ(seen->icons.size(), 1u);
    EXPECT_EQ(UrlsOf(seen->icons[0]),
              (std::vector<std::string>{std::string(kStore) + "com.a.one", std::string(kStore) + "com.a.three"}));
    ASSERT_EQ(seen->pictures.size(), 1u);
    EXPECT_EQ(UrlsOf(seen->pictures[0]),
              (std::vector<std::string>{std::string(kStore) + "com.a.one", std::string(kStore) + "com.a.two",
                                        std::string(kStore) + "com.a.three"}));
    // Sprites over the whole decoded picture, pivot at the centre.
    const auto& icon = *seen->icons[0][0].icon;
    EXPECT_EQ(icon.texture->Width(), 64);
    EXPECT_EQ(icon.rect.width, 64);
    EXPECT_EQ(icon.rect.height, 64);
    EXPECT_EQ(icon.pivotX, 0.5f);
    EXPECT_EQ(icon.pivotY, 0.5f);
    EXPECT_EQ(seen->pictures[0][2].icon->texture->Width(), 320);
    EXPECT_EQ(controller->group, "Group1");
    EXPECT_EQ(controller->IsEnabled, "1");

    // The game's own id is dropped before the downloads start, so neither of its pictures is ever
    // asked for.
    EXPECT_EQ(server.Hits(IconPath("com.citybus.game")) + server.Hits(PicturePath("com.citybus.game")), 0);
    EXPECT_EQ(log->Count("QXLogsManager: CrossPromotionServerController: icon Loading start For Package .... com.a.two"), 1);
    EXPECT_EQ(log->Count("QXLogsManager: CrossPromotionServerController: Load Cross Promo Icon Error: HTTP/1.1 404"), 1);
    // Count() matches a part of a line. Leaving the package id off therefore counts the start
    // lines of all three full-screen pictures together.
    EXPECT_EQ(log->Count("interstitial Loading start For Package .... "), 3);
    EXPECT_EQ(log->Count("LoadInterstitials: "), 0);

    // Group and switch go out first, one after the other, with the package id.
    const std::vector<std::string> requests = server.RequestLog();
    // Only the first three requests are compared by position. Icons and full-screen pictures are
    // loaded by separate routines, so the order of what follows isn't fixed.
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[0], std::string(kGroupPath) + "?unique_identifier=com.citybus.game");
    EXPECT_EQ(requests[1], std::string(kSwitchPath) + "?unique_identifier=com.citybus.game");
    EXPECT_EQ(requests[2], kListPath);
}

// Lists that are in before the icon and the full-screen page have had their
// first frame reach them when they start: the event went out with no one of
// theirs listening.
TEST_F(ServerController, ListsInBeforeTheScreensStartReachThemWhenTheyStart) {
    ServeMaker("Group1", "1", R"({"Group1":["com.a.one","com.a.two"]})");
    ServeApp("com.a.one", 0);
    ServeApp("com.a.two", 1);
    StartController();
    ASSERT_TRUE(RunUntilIdle());
    ASSERT_EQ(seen->icons.size(), 1u);
    ASSERT_EQ(seen->pictures.size(), 1u);

    platform::GameObject* go = controller->gameObject();
    // Both screens are added after the events have been raised, so their subscriptions come too
    // late to hear them. The counts below can only come from lists handed over when the screens
    // start.
    go->AddComponent<ads::CrossPromoClientController>();
    auto* page = go->AddComponent<ads::CrossPromoInterstitial>();
    Frames(2);
    EXPECT_EQ(log->Count("CrossPromoClientController: onCrossPromoIconLoaded"), 1);
    EXPECT_EQ(log->Count("CrossPromoInterstitial: CrossPromotionServerController__onInterstitialLoaded()"), 1);
    EXPECT_EQ(page->_crossPromoAppsData.size(), 2u);
    // The server's own listeners heard each list once, as before.
    EXPECT_EQ(seen->icons.size(), 1u);
    EXPECT_EQ(seen->pictures.size(), 1u);
}

// What a server can make the game hold: the group's first applications,
// and each list's pictures up to its budget (full-screen pictures of
// 1920 x 1080 take 7.9 MiB each, so 8 fit in 64 MiB).
TEST_F(ServerController, LoadsTheFirstAppsAndEachListWithinItsBudget) {
    using Controller = ads::CrossPromotionServerController;
    // The array is left open so that ids can be appended with a leading comma. The game's own id
    // comes first to show that it takes no place in the limit: 18 other apps follow, 16 are
    // promoted and the log reports 2 as skipped.
    std::string list = R"({"Group1": ["com.citybus.game")";
    const std::string picture = citybus::test::PromoPictureJpeg(1920, 1080, 0);
    const std::size_t apps = Controller::kMaxPromotedApps + 2;
    for (std::size_t i = 0; i < apps; ++i) {
        const std::string id = "com.a.app" + std::to_string(i);
        list += ", \"" + id + "\"";
        server.Text(IconPath(id), citybus::test::PromoIconPng(64, static_cast<int>(i)), 200, "image/png");
        server.Text(PicturePath(id), picture, 200, "image/jpeg");
    }
    ServeMaker("Group1", "1", list + "]}");
    StartController();
    ASSERT_TRUE(RunUntilIdle(20));

    // A decoded pixel takes 4 bytes, so a picture needs 8,294,400. Dividing 67,108,864 by that and
    // rounding down gives 8: com.a.app0 to com.a.app7 are delivered, and com.a.app8 is the one
    // named in the log line.
    const std::size_t fit = Controller::kMaxFullScreenListBytes / (std::size_t{1920} * 1080 * 4);
    ASSERT_EQ(seen->icons.size(), 1u);
    // The budgets are separate for the two lists. Small icons stay far below theirs, so all 16
    // arrive although the full-screen list is cut at 8.
    EXPECT_EQ(seen->icons[0].size(), Controller::kMaxPromotedApps);
    ASSERT_EQ(seen->pictures.size(), 1u);
    EXPECT_EQ(seen->pictures[0].size(), fit);
    EXPECT_EQ(log->Count("Promoting the first 16 applications of Group1 in MoreApps.json; the other 2 are skipped"), 1);
    EXPECT_EQ(log->Count("LoadInterstitials: the pictures of com.a.app" + std::to_string(fit) +
                         " and after are skipped: 64 MiB of decoded pictures is the most this list holds"),
              1);
    EXPECT_EQ(server.Hits(IconPath("com.a.app16")), 0) << "beyond the first 16, nothing is downloaded";
    // The check starts at com.a.app9, the one after the picture that went over the budget. It
    // makes no claim about whether com.a.app8 itself was requested.
    EXPECT_EQ(server.Hits(PicturePath("com.a.app" + std::to_string(fit + 1))), 0);
}

TEST_F(ServerController, OneOtherAppIsDeliveredAlone) {
    ServeMaker("Group3", "1", R"({"Group3":["com.citybus.game","com.a.b"]})");
    ServeApp("com.a.b", 3);
    StartController();
    ASSERT_TRUE(RunUntilIdle());
    ASSERT_EQ(seen->icons.size(), 1u);
    EXPECT_EQ(UrlsOf(seen->icons[0]), std::vector<std::string>{std::string(kStore) + "com.a.b"});
    ASSERT_EQ(seen->pictures.size(), 1u);
    EXPECT_EQ(seen->pictures[0].size(), 1u);
}

// The answers that end the routine before the promotion list.
struct GateCase {
    const char* name;
    std::string group;
    int groupStatus;
    std::string enabled;
    int enabledStatus;
    // Part of the log line that the case must produce exactly once.
    const char* line;
    friend void PrintTo(const GateCase& c, std::ostream* os) { *os << c.name; }
};

class ServerGates : public CrossPromoTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(ServerGates, EndWithTheirLineAndDownloadNothing) {
    const GateCase& c = GetParam();
    // The list has members for both Group1 and Group6. If a gate let its case through, there would
    // be something to download and the checks below would fail, instead of passing because the
    // list was empty.
    ServeMaker("", "", R"({"Group1":["com.a.b"],"Group6":["com.a.b"]})");
    // These two calls replace the empty answers given to ServeMaker(), because the cases also need
    // to set the HTTP status.
    server.Text(kGroupPath, c.group, c.groupStatus);
    server.Text(kSwitchPath, c.enabled, c.enabledStatus);
    ServeApp("com.a.b", 0);
    StartController();
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(log->Count(c.line), 1) << c.name;
    EXPECT_EQ(server.Hits(kListPath), 0);
    EXPECT_TRUE(seen->icons.empty() && seen->pictures.empty());
    EXPECT_EQ(server.Hits(kSwitchPath), 1) << "the switch is asked whatever the group answered";
}

// The group answer has to match a known name exactly: a trailing line feed is enough to refuse
// "Group1", and "Group6" is refused although the list has a member for it. A failed switch request
// counts as switched off, while a failed group request logs its HTTP error instead of the mismatch
// line.
INSTANTIATE_TEST_SUITE_P(
    CrossPromo, ServerGates,
    ::testing::Values(GateCase{"SixthGroup", "Group6", 200, "1", 200, "PackageName Missmatch"},
                      GateCase{"EmptyGroup", "", 200, "1", 200, "PackageName Missmatch"},
                      GateCase{"GroupWithBlank", "Group1\n", 200, "1", 200, "PackageName Missmatch"},
                      GateCase{"SwitchedOff", "Group1", 200, "0", 200, "Cross Promotion Is Disabled From Server Side"},
                      GateCase{"SwitchFailed", "Group1", 200, "", 503, "Cross Promotion Is Disabled From Server Side"},
                      GateCase{"GroupFailed", "Group1", 500, "1", 200, "HTTP/1.1 500 Internal Server Error"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ServerController, LogsTheSwitchThenTheGroupAsTheyCame) {
    ServeMaker("Group1", "0", "{}");
    StartController();
    ASSERT_TRUE(RunUntilIdle());
    const auto lines = log->Lines();
    // Compares whole messages, unlike Count(), because a bare "0" would also be found inside many
    // other lines.
    auto at = [&](const std::string& text) {
        return std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.message == text; });
    };
    // Both lines must be found first, or the comparison of positions below would work on the end
    // of the list. The switch is requested second but logged first.
    ASSERT_NE(at("0"), lines.end());
    ASSERT_NE(at("Group1"), lines.end());
    EXPECT_LT(at("0"), at("Group1"));
}

TEST_F(ServerController, ServerTextIsLoggedEscapedAndCut) {
    // The raw answer is 222 bytes long, more than a log line may hold, and it has a line break in
    // the middle. Unescaped, the part after the break would read as a log entry of its own.
    ServeMaker("Group1\r\nE forged line " + std::string(200, 'x'), "1", "{}");
    StartController();
    ASSERT_TRUE(RunUntilIdle());
    // The double backslashes make this the literal text \x0d\x0a, which is how the carriage return
    // and line feed appear in the log.
    EXPECT_EQ(log->Count("Group1\\x0d\\x0aE forged line xxx"), 1);
    for (const auto& l : log->Lines()) {
        EXPECT_EQ(l.message.find('\n'), std::string::npos);
        EXPECT_LE(l.message.size(), 200u);
    }
    EXPECT_EQ(log->Count("PackageName Missmatch"), 1);
}

TEST_F(ServerController, WithoutAServerTheGroupRequestFailsAtOnce) {
    platform::Settings s = platform::Application::settings();
    // Changes a copy of the current settings so that the others stay as the fixture set them. It
    // has to be done before the controller starts.
    s.crossPromoServer.clear();
    platform::Application::Configure(s);
    StartController();
    // No frames are run here between the start and this check: the routine must already be over
    // when StartController() returns, not after a timeout.
    EXPECT_EQ(engine.liveRoutineCount(), 0);
    EXPECT_EQ(log->Count("No cross-promotion server configured"), 1);
    EXPECT_TRUE(server.RequestLog().empty());
}

// An empty server gives an empty base rather than a bare folder path. A slash is put in only where
// the server doesn't already end with one, and an address without a scheme is left without one.
TEST(CrossPromoBaseUrl, IsTheServerAndTheCrossPromotionFolder) {
    using ads::CrossPromotionServerController;
    EXPECT_EQ(CrossPromotionServerController::BaseUrlFor(""), "");
    EXPECT_EQ(CrossPromotionServerController::BaseUrlFor("127.0.0.1:8080"), "127.0.0.1:8080/CrossPromotion/");
    EXPECT_EQ(CrossPromotionServerController::BaseUrlFor("https://maker.example/"),
              "https://maker.example/CrossPromotion/");
}

// Promotion lists that yield nothing to download: no picture is asked for,
// no list delivered, nothing breaks.
struct EmptyListCase {
    const char* name;
    std::string body;
    friend void PrintTo(const EmptyListCase& c, std::ostream* os) { *os << c.name; }
};

class UselessLists : public CrossPromoTest, public ::testing::WithParamInterface<EmptyListCase> {};

TEST_P(UselessLists, DownloadNothing) {
    ServeMaker("Group1", "1", GetParam().body);
    // The app's pictures are available, so the absence of requests for them comes from the list
    // and not from missing files.
    ServeApp("com.a.b", 0);
    StartController();
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(server.Hits(kListPath), 1);
    EXPECT_EQ(server.RequestLog().size(), 3u) << "group, switch and list only";
    EXPECT_TRUE(seen->icons.empty() && seen->pictures.empty());
}

// A body that breaks off is refused as a whole, even though a complete id can be read before the
// break. A string in place of the group's array isn't taken as a list of one, and a list with
// nothing but the game's own id is empty once that is dropped.
INSTANTIATE_TEST_SUITE_P(CrossPromo, UselessLists,
                         ::testing::Values(EmptyListCase{"Malformed", R"({"Group1":["com.a.b")"},
                                           EmptyListCase{"Empty", ""},
                                           EmptyListCase{"ArrayAtTop", R"(["com.a.b"])"},
                                           EmptyListCase{"StringAtTop", R"("com.a.b")"},
                                           EmptyListCase{"NoMemberForTheGroup", R"({"Group2":["com.a.b"]})"},
                                           EmptyListCase{"MemberIsAString", R"({"Group1":"com.a.b"})"},
                                           EmptyListCase{"EmptyArray", R"({"Group1":[]})"},
                                           EmptyListCase{"OnlyTheOwnApp", R"({"Group1":["com.citybus.game"]})"}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(ServerController, ListFailureIsLoggedAndEndsTheRoutine) {
    ServeMaker("Group1", "1", "");
    // Replaces the list answer from ServeMaker() with a failure. The group and switch gates have
    // passed by then, so the routine ends at its third request.
    server.Text(kListPath, "nope", 404);
    StartController();
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(log->Count("HTTP/1.1 404 Not Found"), 1);
    EXPECT_EQ(server.RequestLog().size(), 3u);
}

TEST_F(ServerController, EntriesThatAreNotStringsAreSkippedWithALine) {
    // The positions in the log are those in the array as sent, counting from 0. The ids inside the
    // object and the nested array aren't dug out: only the plain string at position 5 is
    // delivered.
    ServeMaker("Group1", "1", R"({"Group1":[7, {"id":"com.a.b"}, null, ["com.a.b"], true, "com.a.b"]})");
    ServeApp("com.a.b", 0);
    StartController();
    ASSERT_TRUE(RunUntilIdle());
    for (const char* line : {"Skipped a number at Group1[0] of MoreApps.json", "Skipped an object at Group1[1]",
                             "Skipped null at Group1[2]", "Skipped an array at Group1[3]",
                             "Skipped a boolean at Group1[4]"})
        EXPECT_EQ(log->Count(line), 1) << line;
    ASSERT_EQ(seen->icons.size(), 1u);
    EXPECT_EQ(UrlsOf(seen->icons[0]), std::vector<std::string>{std::string(kStore) + "com.a.b"});
    // A number isn't turned into text and used as a file name.
    EXPECT_EQ(server.Hits("/CrossPromotion/Icons/7.png"), 0);
}

TEST_F(ServerController, MalformedPackageIdsAreNeverRequested) {
    // The id is 5,000 characters long but otherwise well formed, so its length is the only reason
    // to refuse it.
    const std::string longId = "com." + std::string(4996, 'a');
    // Among the faults are path steps, a query, a percent escape, a colon, an empty part between
    // dots, a part that starts with a digit, a trailing dot, no dot at all, a space and letters
    // outside ASCII. The order matters, because the log checks below name positions 1 and 5.
    const std::vector<std::string> hostile = {"../x",        "com.a/../../b", "com.a?b=c",  "com.a%2fb",
                                              "javascript:x", longId,          "com..a",     "1com.a",
                                              "com.a.",      "single",        "com.a b",    "com.\xc3\xa9t\xc3\xa9"};
    std::string list = R"({"Group1":[)";
    for (const auto& id : hostile) list += "\"" + id + "\",";
    // The good id comes last, so its delivery shows that the refused ones before it don't end the
    // loop.
    list += R"("com.good.app"]})";
    ServeMaker("Group1", "1", list);
    ServeApp("com.good.app", 1);
    StartController();
    ASSERT_TRUE(RunUntilIdle());

    std::vector<std::string> requests = server.RequestLog();
    // The first three requests are made one after another and keep their places. Only the
    // downloads after them are sorted, since they may arrive in either order.
    std::sort(requests.begin() + 3, requests.end());
    EXPECT_EQ(requests, (std::vector<std::string>{std::string(kGroupPath) + "?unique_identifier=com.citybus.game",
                                                  std::string(kSwitchPath) + "?unique_identifier=com.citybus.game",
                                                  kListPath, IconPath("com.good.app"), PicturePath("com.good.app")}));
    ASSERT_EQ(seen->icons.size(), 1u);
    EXPECT_EQ(UrlsOf(seen->icons[0]), std::vector<std::string>{std::string(kStore) + "com.good.app"});
    EXPECT_EQ(UrlsOf(seen->pictures.at(0)), std::vector<std::string>{std::string(kStore) + "com.good.app"});

    // One line for each, naming it escaped and cut.
    EXPECT_EQ(log->Count("not a well-formed package identifier"), static_cast<int>(hostile.size()));
    EXPECT_EQ(log->Count("Skipped \"com.a/../../b\" at Group1[1]"), 1);
    EXPECT_EQ(log->Count("Skipped \"com.\\xc3\\xa9t\\xc3\\xa9\""), 1);
    // The quoted id is cut to 80 characters, "com." and 76 letters, before the dots are added.
    EXPECT_EQ(log->Count("Skipped \"com." + std::string(76, 'a') + "...\" at Group1[5]"), 1);
    for (const auto& l : log->Lines()) EXPECT_LT(l.message.size(), 250u);
}

// Downloads that are not usable pictures count as failed downloads; the
// other entries go on.
struct BadPictureCase {
    const char* name;
    std::string bytes;
    // Start of the text that follows both the icon and the full-screen error prefix.
    const char* reason;
    friend void PrintTo(const BadPictureCase& c, std::ostream* os) { *os << c.name; }
};

// Keeps the first half of the file. The signature at the start survives, so the decoder recognises
// the format and reports damage instead of an unknown kind of file. The parameter is a copy, so
// the caller's bytes stay whole.
std::string Truncated(std::string bytes) {
    bytes.resize(bytes.size() / 2);
    return bytes;
}

class BadPictures : public CrossPromoTest, public ::testing::WithParamInterface<BadPictureCase> {};

TEST_P(BadPictures, AreSkippedWithTheErrorLine) {
    const BadPictureCase& c = GetParam();
    ServeMaker("Group1", "1", R"({"Group1":["com.a.bad","com.a.good"]})");
    ServeApp("com.a.good", 1);
    // The same bytes are served at both addresses under different content types. The cut JPEG is
    // reported as a damaged JPEG even where it is labelled image/png, so the format is judged by
    // the bytes and not by the label.
    server.Text(IconPath("com.a.bad"), c.bytes, 200, "image/png");
    server.Text(PicturePath("com.a.bad"), c.bytes, 200, "image/jpeg");
    StartController();
    ASSERT_TRUE(RunUntilIdle());
    EXPECT_EQ(log->Count(std::string("Load Cross Promo Icon Error: ") + c.reason), 1) << c.name;
    EXPECT_EQ(log->Count(std::string("LoadInterstitials: ") + c.reason), 1) << c.name;
    ASSERT_EQ(seen->icons.size(), 1u);
    EXPECT_EQ(UrlsOf(seen->icons[0]), std::vector<std::string>{std::string(kStore) + "com.a.good"});
    ASSERT_EQ(seen->pictures.size(), 1u);
    EXPECT_EQ(seen->pictures[0].size(), 1u);
}

// The oversized picture has only 10,000 pixels, about 40 KB when decoded. It is refused for its
// width of 5,000 and not for the memory it would need.
INSTANTIATE_TEST_SUITE_P(
    CrossPromo, BadPictures,
    ::testing::Values(BadPictureCase{"NotAnImage", "<html>not found</html>", "not a PNG or JPEG image"},
                      BadPictureCase{"Empty", "", "no image data"},
                      BadPictureCase{"TruncatedPng", Truncated(citybus::test::PromoIconPng(64, 0)), "damaged PNG"},
                      BadPictureCase{"TruncatedJpeg", Truncated(citybus::test::PromoPictureJpeg(320, 180, 0)),
                                     "damaged JPEG"},
                      BadPictureCase{"LargerThanTheCap", citybus::test::SolidPng(5000, 2, 0x336699),
                                     "PNG image is 5000x2 pixels"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ServerController, SilentPictureServerEndsWithinTheLimitsWhileFramesGoOn) {
    platform::WebRequestOptions net = platform::WebRequest::Defaults();
    net.totalTimeoutMs = 300;
    // The shorter limit has to be in place before the controller starts sending requests. It lets
    // the hanging icons run out after 300 ms.
    platform::WebRequest::SetDefaults(net);
    ServeMaker("Group1", "1", R"({"Group1":["com.a.one","com.a.two","com.a.three"]})");
    for (const char* id : {"com.a.one", "com.a.two", "com.a.three"}) {
        server.Hang(IconPath(id));
        server.Text(PicturePath(id), citybus::test::PromoPictureJpeg(320, 180, 0), 200, "image/jpeg");
    }
    StartController();

    // The full-screen pictures arrive while the first icon still hangs: the
    // routines wait on their requests without holding the frame.
    ASSERT_TRUE(RunUntil([&] { return !seen->pictures.empty(); }));
    EXPECT_TRUE(seen->icons.empty());
    // Routines are still running at this point, so the full-screen list didn't wait for the icons
    // to finish.
    EXPECT_GT(engine.liveRoutineCount(), 0);

    ASSERT_TRUE(RunUntilIdle()) << "each hanging icon ends at the request time limit";
    EXPECT_EQ(log->Count("Load Cross Promo Icon Error: "), 3);
    EXPECT_TRUE(seen->icons.empty()) << "no icon arrived, so no list";
    // A request that timed out isn't repeated: the server saw one for each icon.
    for (const char* id : {"com.a.one", "com.a.two", "com.a.three"}) EXPECT_EQ(server.Hits(IconPath(id)), 1);
}

}  // namespace
