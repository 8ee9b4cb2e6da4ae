// The game's events on their way to a collector that holds its answer: the
// frames go on, every event is stored meanwhile, and all of them arrive once
// the collector answers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include "platform/json/json.h"
#include "tests/analytics/analytics_fixture.h"
#include "tests/support/http_server.h"
#include "tests/support/wait_for.h"

namespace {

using analytics::QXAnalyticsEvent;
using analytics::QXAnalyticsManager;
using citybus::test::WaitFor;
using platform::AnalyticsClients;

// Logs one numbered event every frame, as the game's raise sites would.
struct EveryFrame : platform::Behaviour {
    int frame = 0;
    void Update() override {
        if (auto* m = QXAnalyticsManager::Instance()) m->LogEvent(QXAnalyticsEvent::LevelPlay, ++frame);
    }
};

class AnalyticsUploadWhileHanging : public citybus::test::AnalyticsTest {
protected:
    using Key = std::tuple<std::string, std::int64_t>;  // service, seq

    AnalyticsUploadWhileHanging() {
        collector.Post("/collect", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::unique_lock lock(mutex);
                held.wait_for(lock, std::chrono::seconds(20), [this] { return released; });
            }
            const platform::JsonDocument doc = platform::JsonDocument::Parse(req.body);
            std::lock_guard lock(mutex);
            for (const auto& e : doc.Root().Elements()) received.emplace_back(e["service"].Text(), e["seq"].AsInt());
            res.status = 200;
        });
        platform::AnalyticsClientsOptions o;
        o.dataDir = dir.Path();
        o.uploader.collectorUrl = collector.Url("/collect");
        o.uploader.firstRetry = std::chrono::milliseconds(5);
        AnalyticsClients::Open(o);
    }
    ~AnalyticsUploadWhileHanging() override { Release(); }

    void Release() {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        held.notify_all();
    }

    std::mutex mutex;
    std::condition_variable held;
    bool released = false;
    std::vector<Key> received;
    // Last, so that it stops (and its handlers end) before the above go.
    citybus::test::LoopbackServer collector;
};

TEST_F(AnalyticsUploadWhileHanging, FramesGoOnAndEveryEventArrivesOnceWhenTheCollectorAnswers) {
    Boot();  // game start and the launch event: the first batch goes out and is held
    ASSERT_TRUE(WaitFor([&] { return collector.PostHits("/collect") == 1; }));
    engine.BuildScene("Gameplay", [](platform::Scene&) { platform::GameObject::Create("Raiser")->AddComponent<EveryFrame>(); });
    Frames(120);
    {
        std::lock_guard lock(mutex);
        EXPECT_FALSE(released);
        EXPECT_TRUE(received.empty()) << "the collector has not answered yet";
    }
    EXPECT_EQ(AnalyticsClients::Outbox().Count(), 3 + 2 * 120);

    Release();
    ASSERT_TRUE(WaitFor([&] { return AnalyticsClients::Outbox().Count() == 0; }));
    std::lock_guard lock(mutex);
    ASSERT_EQ(received.size(), 3u + 2 * 120);
    EXPECT_EQ(std::set<Key>(received.begin(), received.end()).size(), received.size());
    std::map<std::string, std::int64_t> last;
    for (const auto& [service, seq] : received) {
        EXPECT_EQ(seq, last[service] + 1) << service;
        last[service] = seq;
    }
}

}  // namespace
