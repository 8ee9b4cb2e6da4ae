// The analytics manager: the event names, how a number becomes part of one,
// the refusal before the creation step, the debug echo, the application's
// pause, resume and quit, and what happens with analytics off.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "analytics/QXAnalyticsDemo.h"
#include "analytics/QXAnalyticsServerController.h"
#include "platform/ui/ui.h"
#include "tests/analytics/analytics_fixture.h"
#include "tests/support/http_server.h"

namespace {

using analytics::QXAnalyticsEvent;
using analytics::QXAnalyticsManager;
using platform::AnalyticsClients;
using platform::LogLevel;

TEST(QXAnalyticsEventNames, EveryMemberInDeclarationOrderWithItsName) {
    struct Row {
        QXAnalyticsEvent event;
        const char* name;  // with the number 7
    };
    const Row rows[] = {
        {QXAnalyticsEvent::GameLaunch, "GameLaunch"},
        {QXAnalyticsEvent::PlayBtn, "play-btn-click"},
        {QXAnalyticsEvent::SettingsBtn, "settings-btn-click"},
        {QXAnalyticsEvent::RateUsBtn, "rateus-btn-click"},
        {QXAnalyticsEvent::RateUsInGame, "rateus-in-game"},
        {QXAnalyticsEvent::RateUsYes, "rateus-yes"},
        {QXAnalyticsEvent::RateUsNo, "rateus-no"},
        {QXAnalyticsEvent::MoreGamesBtn, "moregames-btn-click"},
        {QXAnalyticsEvent::ExitBtn, "exit-btn-click"},
        {QXAnalyticsEvent::HelpBtn, "help-ban-click"},
        {QXAnalyticsEvent::ShopOpen, "shop-open"},
        {QXAnalyticsEvent::WatchVideoUnlockLvl, "watch-video-UnlcokLVL"},
        {QXAnalyticsEvent::WatchVideoEarnCoins, "watch-video-EarnCoins"},
        {QXAnalyticsEvent::PlayerPurchased, "player-7-purchased"},
        {QXAnalyticsEvent::PlayerSelect, "player-7-selected"},
        {QXAnalyticsEvent::VehiclePurchased, "vehicle-7-purchased"},
        {QXAnalyticsEvent::VehicleSelect, "vehicle-7-selected"},
        {QXAnalyticsEvent::WeaponPurchased, "weapon-7-purchased"},
        {QXAnalyticsEvent::WeaponSelect, "weapon-7-selected"},
        {QXAnalyticsEvent::ToolPurchased, "tool-7-purchased"},
        {QXAnalyticsEvent::ToolSelect, "tool-7-selected"},
        {QXAnalyticsEvent::ItemPurchased, "item-7-purchased"},
        {QXAnalyticsEvent::ItemSelect, "item-7-selected"},
        {QXAnalyticsEvent::LevelPlay, "level-7-play"},
        {QXAnalyticsEvent::LevelFailed, "level-7-failed"},
        {QXAnalyticsEvent::LevelComplete, "level-7-complete"},
        {QXAnalyticsEvent::GameModeSelected, "gamemode-7-selected"},
        {QXAnalyticsEvent::OnApplicationPause, "OnApplicationPause"},
        {QXAnalyticsEvent::OnApplicationResume, "OnApplicationResume"},
        {QXAnalyticsEvent::OnApplicationQuit, "OnApplicationQuit"},
    };
    // The row index doubles as the expected enumerator value, so the table has to stay in
    // declaration order. A member inserted in the middle shifts every later value by one, and each
    // row after it fails here.
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(static_cast<size_t>(rows[i].event), i) << rows[i].name;
        EXPECT_EQ(QXAnalyticsManager::getStringFromEventType(rows[i].event, 7), rows[i].name);
        // The 7 passed as the number doubles as a marker: "level-7-play" contains it, so HasNumber
        // must be true, while "shop-open" does not, so it must be false. This works only as long
        // as no fixed part of a name contains a 7.
        const bool numbered = std::string(rows[i].name).find('7') != std::string::npos;
        EXPECT_EQ(QXAnalyticsManager::HasNumber(rows[i].event), numbered) << rows[i].name;
    }
    // The 30 rows cover the values 0 to 29, so 30 and -1 are the nearest values outside the enum
    // on either side. Appending a member makes 30 valid, and this bound has to move with it.
    EXPECT_EQ(QXAnalyticsManager::getStringFromEventType(static_cast<QXAnalyticsEvent>(30), 1), "unrecognized");
    EXPECT_EQ(QXAnalyticsManager::getStringFromEventType(static_cast<QXAnalyticsEvent>(-1), 1), "unrecognized");
}

class AnalyticsManager : public citybus::test::AnalyticsTest {
protected:
    // One stored event reduced to what these tests compare. The number is optional so that an
    // event stored without one stays distinct from an event stored with 0.
    struct Sent {
        std::string event;
        std::optional<std::int64_t> number;
        bool operator==(const Sent&) const = default;
    };
    // Walks the outbox in its stored order, keeps the entries of one service and drops the first
    // `skip` of them, so that a test can leave out what Boot() itself caused to be sent.
    static std::vector<Sent> SentBy(const std::string& service, size_t skip) {
        std::vector<Sent> out;
        for (const auto& e : AnalyticsClients::Outbox().All())
            if (e.service == service) out.push_back({e.event, e.number});
        // The clamp keeps the erased range inside the vector. With one entry and a skip of 2 it
        // erases one and returns an empty list, so the caller fails on a comparison instead of
        // running past the end.
        out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(skip, out.size())));
        return out;
    }
};

TEST_F(AnalyticsManager, NumbersAreSentAsTheirMagnitudeBesideTheName) {
    Boot();  // the built-in configuration starts both services
    // The sign is dropped in both places: -3 gives the name "level-3-complete" and the stored
    // number 3.
    manager->LogEvent(QXAnalyticsEvent::LevelComplete, -3);
    manager->LogEvent(QXAnalyticsEvent::LevelComplete, 12);
    // This name has no place for a number, yet the 7 is still stored beside it.
    manager->LogEvent(QXAnalyticsEvent::PlayBtn, 7);
    // With no number given, a numbered event falls back to 0 in its name and in the stored field,
    // whereas ShopOpen below is stored with no number at all.
    manager->LogEvent(QXAnalyticsEvent::LevelPlay);
    manager->LogEvent(QXAnalyticsEvent::ShopOpen);
    // The magnitude of INT_MIN is 2147483648, one more than an int can hold, so it has to be
    // formed and stored in a wider type.
    manager->LogEvent(QXAnalyticsEvent::LevelFailed, INT_MIN);
    manager->LogEvent(std::string("watch_video_for_cash_bundle"));
    const std::vector<Sent> expected = {
        {"level-3-complete", 3},  {"level-12-complete", 12},
        {"play-btn-click", 7},    {"level-0-play", 0},
        {"shop-open", {}},        {"level-2147483648-failed", 2147483648LL},
        {"watch_video_for_cash_bundle", {}},
    };
    EXPECT_EQ(SentBy("flurry", 1), expected);    // after the launch event
    EXPECT_EQ(SentBy("platform", 2), expected);  // after game start and launch
}

TEST_F(AnalyticsManager, BeforeItsCreationStepItRefusesWithAnErrorLineAndSendsNothing) {
    Boot();
    log->Clear();
    // Boot() has already stored its start and launch events, so the test checks for an unchanged
    // count rather than for zero.
    const auto before = AnalyticsClients::Outbox().Count();
    QXAnalyticsManager* unborn = nullptr;
    engine.BuildScene("Other", [&](platform::Scene&) {
        auto* go = platform::GameObject::Create("Inactive");
        // This has to come before AddComponent: on an object that is still active, the component
        // could be woken as it is added and the refusal would not be reached.
        go->SetActive(false);  // never woken
        unborn = go->AddComponent<QXAnalyticsManager>();
    });
    // With the echo switched on, a call that got past the refusal would add a line of its own.
    // Exactly two lines, both errors, show that each overload stops before echoing.
    unborn->_DebugMode = true;
    unborn->LogEvent(QXAnalyticsEvent::PlayBtn);
    unborn->LogEvent(std::string("by-name"));
    const auto lines = log->Lines();
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.level, LogLevel::Error);
        EXPECT_EQ(line.message, "LOAD SPLASH SCREEN ANALYTICS NOT WORKING...");
    }
    EXPECT_EQ(AnalyticsClients::Outbox().Count(), before);
}

TEST_F(AnalyticsManager, TheEchoLineFollowsDebugModeAndTheEventGoesToBothEitherWay) {
    Boot();
    // Drops the lines logged during Boot(), so that the counts below cover only the two events of
    // this test.
    log->Clear();
    manager->_DebugMode = false;
    manager->LogEvent(QXAnalyticsEvent::ShopOpen);
    EXPECT_EQ(log->Count("QXAnalytics EVENT: "), 0);
    manager->_DebugMode = true;
    manager->LogEvent(QXAnalyticsEvent::ExitBtn);
    const auto lines = log->Lines();
    // One line in total means that the echo is written once per event, not once per service.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Info);
    EXPECT_EQ(lines[0].message, "QXAnalytics EVENT: exit-btn-click");
    const std::vector<Sent> expected = {{"shop-open", {}}, {"exit-btn-click", {}}};
    EXPECT_EQ(SentBy("flurry", 1), expected);
    EXPECT_EQ(SentBy("platform", 2), expected);
}

TEST_F(AnalyticsManager, ThePlatformsPauseResumeAndQuitAreReported) {
    Boot();
    // One notification carries both cases: true is reported as a pause and false as a resume.
    engine.NotifyApplicationPause(true);
    engine.NotifyApplicationPause(false);
    engine.NotifyApplicationQuit();
    const std::vector<Sent> expected = {
        {"OnApplicationPause", {}}, {"OnApplicationResume", {}}, {"OnApplicationQuit", {}}};
    EXPECT_EQ(SentBy("flurry", 1), expected);
    EXPECT_EQ(SentBy("platform", 2), expected);
}

TEST_F(AnalyticsManager, WithAnalyticsOffTheServicesStayUnstartedAndEventsGoNowhere) {
    citybus::test::LoopbackServer server;
    // The path contains the package id set by the fixture. The answer and the server address must
    // both be in place before Boot(), because the download happens in its first frame.
    server.Text("/QXAnalytics/com.test.analytics.json", R"({"AnalyticsEnabled": false})");
    UseServer(server.Address(""));
    Boot([](QXAnalyticsManager& m) { m._DebugMode = true; });
    manager->LogEvent(QXAnalyticsEvent::PlayBtn);
    EXPECT_TRUE(log->Contains("QXAnalytics EVENT: play-btn-click")) << "handed on all the same";
    EXPECT_FALSE(AnalyticsClients::Flurry().IsStarted());
    EXPECT_FALSE(AnalyticsClients::Platform().IsInitialised());
    // Zero also covers Boot() itself: neither the game start nor the launch event was stored. The
    // echo line above is therefore no proof that an event was kept.
    EXPECT_EQ(AnalyticsClients::Outbox().Count(), 0);

    // Starting them anyway is refused while analytics are off.
    manager->IntializeNetworks();
    EXPECT_TRUE(log->Contains("QXLogsManager: QXAnalyticsManager: Analytics are disabled From Server"));
    EXPECT_FALSE(AnalyticsClients::Platform().IsInitialised());
}

TEST_F(AnalyticsManager, OnlyAnActiveManagerStartsTheServicesOnTheConfigurationEvent) {
    Boot();
    // Boot() has already started both services. Reopening the clients on another folder gives
    // unstarted ones while the manager lives on, so a start seen below comes from the raised
    // event.
    AnalyticsClients::Close();
    AnalyticsClients::Open({dir.Path() / "again", {}, {}});
    manager->gameObject()->SetActive(false);
    analytics::QXAnalyticsServerController::onPopulateQXAdsParmsCallback.Raise();
    EXPECT_FALSE(AnalyticsClients::Platform().IsInitialised());
    // The same event is raised a second time with only the manager's active state changed, which
    // ties the different outcome to that state.
    manager->gameObject()->SetActive(true);
    analytics::QXAnalyticsServerController::onPopulateQXAdsParmsCallback.Raise();
    EXPECT_TRUE(AnalyticsClients::Platform().IsInitialised());
    EXPECT_TRUE(AnalyticsClients::Flurry().IsStarted());
}

TEST_F(AnalyticsManager, InstanceFindsTheLiveManagerOrNothing) {
    // The fixture alone creates no manager, so the lookup must return null here rather than make
    // one.
    EXPECT_EQ(QXAnalyticsManager::Instance(), nullptr);
    Boot();
    EXPECT_EQ(QXAnalyticsManager::Instance(), manager);
    // It survives a scene load with its root.
    engine.BuildScene("MainMenu", [](platform::Scene&) {});
    EXPECT_EQ(QXAnalyticsManager::Instance(), manager);
}

// The demonstration screen's handler, on a button of a demo screen: the
// event is the clicked button's name, on both services.
TEST_F(AnalyticsManager, TheDemoButtonSendsAnEventNamedAfterItself) {
    platform::Button* button = nullptr;
    analytics::QXAnalyticsDemo* demo = nullptr;
    // Each run reassigns `button` and `demo`, so that clicks after Boot() go to the newly built
    // screen and not to pointers from the earlier scene.
    auto buildDemo = [&] {
        engine.BuildScene("Demo", [&](platform::Scene&) {
            auto* screen = platform::GameObject::Create("DemoScreen");
            demo = screen->AddComponent<analytics::QXAnalyticsDemo>();
            button = platform::GameObject::Create("level-start-demo", screen->transform())->AddComponent<platform::Button>();
            // The listener captures by reference and reads both pointers when clicked, so the
            // test's local variables must outlive every click.
            button->AddListener("QXAnalyticsDemo.FlurryEventsBtnClick()", [&] { demo->FlurryEventsBtnClick(button); });
        });
    };
    // No manager yet: nothing to send to, nothing sent.
    buildDemo();
    ASSERT_TRUE(button->Click());
    EXPECT_TRUE(AnalyticsClients::Outbox().All().empty());

    Boot();  // the built-in configuration switches analytics on
    ASSERT_TRUE(AnalyticsClients::Flurry().IsStarted());
    buildDemo();
    // Taken after the second build and used as the skip counts below, so that only what the click
    // adds is compared.
    const size_t flurry = Stored("flurry").size(), platformEvents = Stored("platform").size();
    ASSERT_TRUE(button->Click());
    EXPECT_EQ(SentBy("flurry", flurry), (std::vector<Sent>{{"level-start-demo", std::nullopt}}));
    EXPECT_EQ(SentBy("platform", platformEvents), (std::vector<Sent>{{"level-start-demo", std::nullopt}}));

    // A missing button has no name to send, so the handler logs the reason and returns; the count
    // stays at the single event from the click.
    demo->FlurryEventsBtnClick(nullptr);
    EXPECT_TRUE(log->Contains("QXLogsManager: QXAnalyticsDemo: FlurryEventsBtnClick: no button given; no event sent"));
    EXPECT_EQ(Stored("flurry").size(), flurry + 1);
}

}  // namespace
