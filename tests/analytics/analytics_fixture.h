#pragma once
// The boot scene's SDK root with the analytics manager, on a headless engine,
// with the analytics clients on a temporary data folder and the settings the
// download reads (package id, server, time limit) set per test.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analytics/QXAnalyticsManager.h"
#include "platform/analyticsclients/analytics_clients.h"
#include "platform/app/application.h"
#include "platform/core/game_object.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/temp_dir.h"

namespace citybus::test {

class AnalyticsTest : public EngineTest {
protected:
    static constexpr const char* kPackage = "com.test.analytics";

    AnalyticsTest() : saved_(platform::Application::settings()) {
        platform::Settings s = saved_;
        s.packageId = kPackage;
        s.analyticsServer.clear();
        s.requestTimeoutMs = 3000;
        platform::Application::Configure(s);
        platform::AnalyticsClientsOptions o;
        o.dataDir = dir.Path();
        platform::AnalyticsClients::Open(o);
    }
    ~AnalyticsTest() override {
        platform::AnalyticsClients::Close();
        platform::Application::Configure(saved_);
    }

    /// The analytics server the download goes to ("" for none).
    void UseServer(const std::string& host, int requestTimeoutMs = 3000) {
        platform::Settings s = platform::Application::settings();
        s.analyticsServer = host;
        s.requestTimeoutMs = requestTimeoutMs;
        platform::Application::Configure(s);
    }

    /// Builds the SDK root with the manager (`preset` sets its scene values)
    /// and runs the first frame, in which it downloads and sends the launch
    /// event.
    analytics::QXAnalyticsManager* Boot(const std::function<void(analytics::QXAnalyticsManager&)>& preset = {}) {
        engine.BuildScene("Splash", [&](platform::Scene&) {
            manager = platform::GameObject::Create("QXAllPlugins")->AddComponent<analytics::QXAnalyticsManager>();
            if (preset) preset(*manager);
        });
        Frames(1);
        return manager;
    }

    /// Names the service stored, oldest first.
    static std::vector<std::string> Stored(const std::string& service) {
        std::vector<std::string> names;
        for (const auto& e : platform::AnalyticsClients::Outbox().All())
            if (e.service == service) names.push_back(e.event);
        return names;
    }

    /// Lines of the maker's layer and the manager's own, in order.
    std::vector<std::pair<platform::LogLevel, std::string>> SdkLines() {
        std::vector<std::pair<platform::LogLevel, std::string>> out;
        for (const auto& line : log->Lines())
            if (line.message.rfind("QXLogsManager: ", 0) == 0 || line.message.rfind("QXAnalytics EVENT: ", 0) == 0 ||
                line.message.rfind("LOAD SPLASH", 0) == 0)
                out.emplace_back(line.level, line.message);
        return out;
    }

    TempDir dir;
    analytics::QXAnalyticsManager* manager = nullptr;

private:
    platform::Settings saved_;
};

}  // namespace citybus::test
