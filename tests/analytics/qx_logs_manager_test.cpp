/*
 * Checks the lines the log helper writes, which read "QXLogsManager: ", the source's short class
 * name, ": " and the message, at info or error level depending on the call. The sources are passed
 * as pointers of several kinds, and the captured engine log is compared with the exact text. The
 * on/off switch sits on a shared instance, so a test that turns it off affects later ones unless
 * it is restored. The last test covers the plugins root, which has to outlive scene loads.
 */
#include "analytics/QXLogsManager.h"

#include <gtest/gtest.h>

#include <string>

#include "analytics/QXAllPluginsDonotDestroy.h"
#include "analytics/QXAnalyticsManager.h"
#include "platform/core/game_object.h"
#include "tests/support/engine_fixture.h"

namespace {

using analytics::QXLogsManager;
using platform::LogLevel;

// A plain (non-scene) source, as the configuration controller is.
struct QXAnalyticsServerController {
    // The virtual destructor makes the type polymorphic, so its run-time class can be found
    // through a pointer. The unnamed namespace around it must not show in the line.
    virtual ~QXAnalyticsServerController() = default;
};
// Without virtual functions there is no run-time class to find, so the pointer's own type supplies
// the name.
struct NonPolymorphicHelper {};

class QXLogsManagerTest : public citybus::test::EngineTest {
protected:
    // Puts the shared switch back on, even after a failed assertion, so that silence does not
    // carry over into the next test.
    ~QXLogsManagerTest() override { QXLogsManager::instance()._DebugLog = true; }
};

TEST_F(QXLogsManagerTest, LineNamesTheShortRunTimeClassOfTheSource) {
    analytics::QXAnalyticsManager* manager = nullptr;
    platform::GameObject* root = nullptr;
    engine.BuildScene("Splash", [&](platform::Scene&) {
        root = platform::GameObject::Create("QXRoot");
        manager = root->AddComponent<analytics::QXAnalyticsManager>();
    });
    const platform::Component* asComponent = manager;  // the run-time class counts, not the pointer's
    const QXAnalyticsServerController server;
    const NonPolymorphicHelper helper;

    QXLogsManager::DebugLog(asComponent, "Flurry Id empty");
    QXLogsManager::DebugLog(root, "kept alive");
    QXLogsManager::DebugLogError(&server, "Error in json response format");
    QXLogsManager::DebugLogError(&helper, "");
    // There is no object to ask here, so the name has to come from the pointer's type, which the
    // cast provides.
    QXLogsManager::DebugLog(static_cast<const analytics::QXAnalyticsManager*>(nullptr), "no source");

    const auto lines = log->Lines();
    // No frame has run, so the log holds just the five calls, and the loop below can pair them by
    // index.
    ASSERT_EQ(lines.size(), 5u);
    struct Expected {
        LogLevel level;
        const char* message;
    };
    const Expected expected[] = {
        {LogLevel::Info, "QXLogsManager: QXAnalyticsManager: Flurry Id empty"},
        {LogLevel::Info, "QXLogsManager: GameObject: kept alive"},
        {LogLevel::Error, "QXLogsManager: QXAnalyticsServerController: Error in json response format"},
        {LogLevel::Error, "QXLogsManager: NonPolymorphicHelper: "},
        {LogLevel::Info, "QXLogsManager: QXAnalyticsManager: no source"},
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].level, expected[i].level) << i;
        EXPECT_EQ(lines[i].message, expected[i].message);
    }
}

TEST_F(QXLogsManagerTest, SwitchSilencesBothAndASceneCopyDoesNotTakeOver) {
    QXLogsManager* placed = nullptr;
    engine.BuildScene("Splash", [&](platform::Scene&) {
        placed = platform::GameObject::Create("Logs")->AddComponent<QXLogsManager>();
    });
    // Turning off the placed copy changes nothing, because the helper reads the switch of
    // instance().
    placed->_DebugLog = false;
    QXLogsManager::DebugLog(placed, "still written");
    EXPECT_EQ(log->Count("QXLogsManager: QXLogsManager: still written"), 1);

    QXLogsManager::instance()._DebugLog = false;
    const QXAnalyticsServerController server;
    QXLogsManager::DebugLog(placed, "info");
    QXLogsManager::DebugLogError(&server, "error");
    // The one remaining line is the earlier "still written"; neither the info nor the error call
    // added to it.
    EXPECT_EQ(log->Lines().size(), 1u);
}

TEST_F(QXLogsManagerTest, PluginsRootSurvivesSceneLoads) {
    engine.RegisterScene("Splash", [](platform::Scene&) {
        platform::GameObject::Create("QXRoot")->AddComponent<analytics::QXAllPluginsDonotDestroy>();
    });
    engine.RegisterScene("MainMenu", [](platform::Scene&) { platform::GameObject::Create("Menu"); });
    engine.LoadSceneImmediate("Splash");
    Frames(1);
    engine.LoadSceneImmediate("MainMenu");
    Frames(1);
    platform::GameObject* root = platform::GameObject::Find("QXRoot");
    ASSERT_NE(root, nullptr);
    // MainMenu creates only "Menu", so the root found is the one from Splash, and it must now
    // belong to the persistent scene.
    EXPECT_EQ(root->scene(), &engine.persistentScene());
}

}  // namespace
