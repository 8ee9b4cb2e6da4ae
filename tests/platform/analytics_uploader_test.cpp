// The analytics uploader against loopback collectors: what a collector
// receives, which answers count as taken, retries, and batch sizes.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/analyticsclients/outbox.h"
#include "platform/analyticsclients/uploader.h"
#include "platform/core/debug.h"
#include "platform/json/json.h"
#include "tests/support/http_server.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_for.h"

namespace {

using citybus::test::LoopbackServer;
using citybus::test::TempDir;
using citybus::test::WaitFor;
using platform::AnalyticsOutbox;
using platform::AnalyticsUploader;
using platform::OutboxEvent;
using platform::UploaderOptions;

using Key = std::tuple<std::string, std::string, std::int64_t>;  // service, session, seq

// A collector at "/collect": answers each batch with the status `answer`
// gives for it (by call number and size), and keeps the batches it took.
class Collector {
public:
    explicit Collector(std::function<int(int call, size_t size)> answer = {}) : answer_(std::move(answer)) {
        server.Post("/collect", [this](const httplib::Request& req, httplib::Response& res) {
            const platform::JsonDocument doc = platform::JsonDocument::Parse(req.body);
            std::vector<Key> batch;
            for (const auto& e : doc.Root().Elements())
                batch.emplace_back(e["service"].Text(), e["session"].Text(), e["seq"].AsInt());
            std::lock_guard lock(mutex_);
            const int status = answer_ ? answer_(calls_++, batch.size()) : 200;
            if (status >= 200 && status < 300) taken_.push_back(batch);
            if (!doc.IsValid() || !doc.Root().IsArray() || req.get_header_value("Content-Type") != "application/json")
                malformed_ = true;
            res.status = status;
        });
    }
    std::string Url() const { return server.Url("/collect"); }
    std::vector<std::vector<Key>> Taken() const {
        std::lock_guard lock(mutex_);
        return taken_;
    }
    std::vector<Key> TakenEvents() const {
        std::vector<Key> all;
        for (const auto& b : Taken()) all.insert(all.end(), b.begin(), b.end());
        return all;
    }
    bool Malformed() const {
        std::lock_guard lock(mutex_);
        return malformed_;
    }

    LoopbackServer server;

private:
    std::function<int(int, size_t)> answer_;
    mutable std::mutex mutex_;
    int calls_ = 0;
    std::vector<std::vector<Key>> taken_;
    bool malformed_ = false;
};

// A TCP server that answers anything with bytes that are not HTTP.
class GarbageServer {
public:
    GarbageServer() {
        fd_ = citybus::test::LoopbackSocket(port_);
        thread_ = std::thread([this] {
            while (!stop_) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 20) <= 0) continue;
                const int c = ::accept(fd_, nullptr, nullptr);
                if (c < 0) continue;
                char buf[4096];
                (void)::recv(c, buf, sizeof buf, 0);
                const char reply[] = "\x01\x02 not an answer \xff\r\n\r\n";
                (void)::send(c, reply, sizeof reply - 1, MSG_NOSIGNAL);
                ::close(c);
            }
        });
    }
    ~GarbageServer() {
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/collect"; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

UploaderOptions Quick(const std::string& url) {
    UploaderOptions o;
    o.collectorUrl = url;
    o.firstRetry = std::chrono::milliseconds(5);
    o.maxRetry = std::chrono::milliseconds(20);
    o.request.totalTimeoutMs = 3000;
    return o;
}

class AnalyticsUpload : public ::testing::Test {
protected:
    /// Appends `n` events, alternating the two services, numbered per service.
    std::vector<Key> Fill(int n, const std::string& session = "run1") {
        std::vector<Key> keys;
        for (int i = 0; i < n; ++i) {
            OutboxEvent e;
            e.service = i % 2 ? "platform" : "flurry";
            e.session = session;
            e.seq = ++seq[e.service + session];
            e.time = "2026-01-01T00:00:00.000Z";
            e.event = "event-" + std::to_string(i);
            EXPECT_TRUE(outbox->Append(e));
            keys.emplace_back(e.service, e.session, e.seq);
        }
        return keys;
    }

    platform::ScopedLogCapture log;
    TempDir dir;
    std::unique_ptr<AnalyticsOutbox> outbox = AnalyticsOutbox::Open(dir.Path());
    std::map<std::string, std::int64_t> seq;
};

TEST_F(AnalyticsUpload, AfterThreeFailuresEveryEventArrivesOnceAndInOrder) {
    Collector collector([](int call, size_t) { return call < 3 ? 500 : 200; });
    std::vector<Key> expected = Fill(30);
    AnalyticsUploader uploader(*outbox, Quick(collector.Url()));
    // More come while it retries, from a second session (a later run).
    const std::vector<Key> more = Fill(7, "run2");
    expected.insert(expected.end(), more.begin(), more.end());
    uploader.Notify();

    ASSERT_TRUE(WaitFor([&] { return outbox->Count() == 0; })) << outbox->Count();
    EXPECT_EQ(collector.TakenEvents(), expected);
    EXPECT_FALSE(collector.Malformed());
    EXPECT_EQ(uploader.failedTries(), 3);
    EXPECT_EQ(uploader.sentEvents(), 37);
    EXPECT_EQ(log->CountLevel(platform::LogLevel::Warning), 1) << "one warning for the whole outage";
    EXPECT_EQ(log->Count("takes events again"), 1);
}

TEST_F(AnalyticsUpload, AnswersOtherThanTwoHundredsKeepTheEventsForTheNextRun) {
    LoopbackServer refusing;
    refusing.Post("/500", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    refusing.Post("/413", [](const httplib::Request&, httplib::Response& res) { res.status = 413; });
    refusing.Post("/302", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/500"); });
    refusing.HangPost("/hang");
    GarbageServer garbage;
    struct Case {
        const char* name;
        std::string url;
        int timeLimitMs = 3000;
    };
    const Case cases[] = {
        {"server error", refusing.Url("/500")},
        {"too large", refusing.Url("/413")},
        {"no such path", refusing.Url("/nowhere")},
        {"a redirect", refusing.Url("/302")},
        {"not HTTP", garbage.Url()},
        {"nothing listening", "http://127.0.0.1:" + std::to_string(citybus::test::ClosedPort()) + "/collect"},
        {"no answer in time", refusing.Url("/hang"), 200},
    };
    Collector collector;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Key> expected = Fill(3, c.name);
        {
            UploaderOptions o = Quick(c.url);
            o.request.totalTimeoutMs = c.timeLimitMs;
            AnalyticsUploader failing(*outbox, o);
            ASSERT_TRUE(WaitFor([&] { return failing.failedTries() >= 2; }));
        }
        EXPECT_EQ(outbox->Count(), 3);
        {
            AnalyticsUploader next(*outbox, Quick(collector.Url()));
            ASSERT_TRUE(WaitFor([&] { return outbox->Count() == 0; }));
        }
        const std::vector<Key> taken = collector.TakenEvents();
        ASSERT_GE(taken.size(), 3u);
        EXPECT_EQ(std::vector<Key>(taken.end() - 3, taken.end()), expected);
    }
    // Whatever was taken was taken once.
    const std::vector<Key> taken = collector.TakenEvents();
    EXPECT_EQ(std::set<Key>(taken.begin(), taken.end()).size(), taken.size());
    EXPECT_EQ(taken.size(), 3 * std::size(cases));
}

TEST_F(AnalyticsUpload, BatchesHoldAtMostAHundredAndATooLargeAnswerHalvesThem) {
    {
        Collector collector;
        const std::vector<Key> expected = Fill(250);
        AnalyticsUploader uploader(*outbox, Quick(collector.Url()));
        ASSERT_TRUE(WaitFor([&] { return outbox->Count() == 0; }));
        std::vector<size_t> sizes;
        for (const auto& b : collector.Taken()) sizes.push_back(b.size());
        EXPECT_EQ(sizes, (std::vector<size_t>{100, 100, 50}));
        EXPECT_EQ(collector.TakenEvents(), expected);
    }
    {
        // Takes at most 10 at a time: batches of up to 100, 50, 25 and 12
        // are refused, then batches of 6 go through.
        Collector collector([](int, size_t size) { return size > 10 ? 413 : 200; });
        const std::vector<Key> expected = Fill(40);
        AnalyticsUploader uploader(*outbox, Quick(collector.Url()));
        ASSERT_TRUE(WaitFor([&] { return outbox->Count() == 0; }));
        for (const auto& b : collector.Taken()) EXPECT_LE(b.size(), 6u);
        EXPECT_EQ(collector.TakenEvents(), expected);
        EXPECT_EQ(uploader.failedTries(), 4);
    }
}

// A 400 is the collector's "never as it is": the halves go in turn, and an
// event refused alone is dropped once the collector has taken others, so
// one bad event does not hold back the rest for ever.
TEST_F(AnalyticsUpload, AnEventRefusedAloneAsMalformedIsDroppedAndTheRestArrive) {
    struct Case {
        const char* name;
        int events;
        std::set<int> bad;  // indices (in Fill's order) the collector refuses
        size_t dropped;     // 0: every event refused, all kept
    };
    const Case cases[] = {
        {"the first of forty", 40, {0}, 1},
        {"two far apart", 40, {3, 37}, 2},
        {"the last of three", 3, {2}, 1},
        {"every one", 5, {0, 1, 2, 3, 4}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        outbox = AnalyticsOutbox::Open(folder.Path());
        const std::vector<Key> keys = Fill(c.events, c.name);
        std::set<Key> bad;
        for (int i : c.bad) bad.insert(keys[static_cast<size_t>(i)]);
        std::mutex mutex;
        std::vector<Key> stored;
        LoopbackServer server;
        server.Post("/collect", [&](const httplib::Request& req, httplib::Response& res) {
            const platform::JsonDocument doc = platform::JsonDocument::Parse(req.body);
            std::vector<Key> batch;
            for (const auto& e : doc.Root().Elements())
                batch.emplace_back(e["service"].Text(), e["session"].Text(), e["seq"].AsInt());
            std::lock_guard lock(mutex);
            for (const Key& k : batch) {
                if (bad.count(k)) {
                    res.status = 400;
                    return;
                }
            }
            stored.insert(stored.end(), batch.begin(), batch.end());
            res.status = 200;
        });
        AnalyticsUploader uploader(*outbox, Quick(server.Url("/collect")));
        if (c.dropped == 0) {
            ASSERT_TRUE(WaitFor([&] { return uploader.failedTries() >= 20; }));
            EXPECT_EQ(outbox->Count(), c.events) << "a collector that takes nothing is an outage";
            EXPECT_EQ(uploader.droppedEvents(), 0);
            continue;
        }
        ASSERT_TRUE(WaitFor([&] { return outbox->Count() == 0; })) << outbox->Count();
        std::vector<Key> good;
        for (const Key& k : keys)
            if (!bad.count(k)) good.push_back(k);
        std::lock_guard lock(mutex);
        EXPECT_EQ(std::set<Key>(stored.begin(), stored.end()), std::set<Key>(good.begin(), good.end()));
        EXPECT_EQ(stored.size(), good.size()) << "nothing taken twice";
        EXPECT_EQ(uploader.droppedEvents(), static_cast<std::int64_t>(c.dropped));
        EXPECT_GE(log->Count("as malformed"), 1);
    }
}

TEST_F(AnalyticsUpload, StopDoesNotWaitForASilentCollectorAndTheEventsStay) {
    LoopbackServer silent;
    silent.HangPost("/collect", std::chrono::seconds(20));
    Fill(5);
    auto uploader = std::make_unique<AnalyticsUploader>(*outbox, Quick(silent.Url("/collect")));
    ASSERT_TRUE(WaitFor([&] { return silent.PostHits("/collect") == 1; }));
    uploader.reset();  // returns while the collector still holds the request
    EXPECT_EQ(outbox->Count(), 5);
}

TEST(AnalyticsUploaderAddress, LogLinesNeverShowAUserOrPassword) {
    EXPECT_EQ(platform::WithoutUserInfo("https://user:secret@collector.example/in?x=1"),
              "https://collector.example/in?x=1");
    EXPECT_EQ(platform::WithoutUserInfo("http://collector.example/a@b"), "http://collector.example/a@b");
    EXPECT_EQ(platform::WithoutUserInfo("user@collector.example:81"), "collector.example:81");

    platform::ScopedLogCapture log;
    TempDir dir;
    auto outbox = AnalyticsOutbox::Open(dir.Path());
    OutboxEvent e;
    e.service = "flurry";
    e.event = "x";
    outbox->Append(e);
    {
        AnalyticsUploader uploader(
            *outbox, Quick("http://me:pa55@127.0.0.1:" + std::to_string(citybus::test::ClosedPort()) + "/c"));
        ASSERT_TRUE(WaitFor([&] { return uploader.failedTries() >= 1; }));
    }
    EXPECT_EQ(log->Count("pa55"), 0);
    EXPECT_EQ(log->Count("did not take 1 events"), 1);
}

}  // namespace
