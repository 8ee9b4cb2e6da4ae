// The analytics collector: a batch is in collected.jsonl once if and only if
// its acknowledgement reached the client whole, in the order acknowledged,
// and already there when the client has the answer.
#include <httplib.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <set>
#include <thread>

#include "tests/app/devserver/devserver_fixture.h"

namespace citybus::test {
namespace {

using nlohmann::json;

class DevServerCollector : public DevServerFixture {
protected:
    /// Waits for the answer at most `limit`, then gives up as the game's uploader does.
    httplib::Result Post(const std::string& body, const std::string& path = "/collect",
                         std::chrono::milliseconds limit = Forever()) {
        httplib::Client client(Host());
        client.set_read_timeout(limit);
        return client.Post(path.c_str(), body, "application/json");
    }

    // The parse throws on a line that is not complete JSON, so reading the records also checks
    // that each was written whole.
    std::vector<json> Collected() const {
        std::vector<json> records;
        for (const std::string& line : ReadLines(Root() / "collected.jsonl")) records.push_back(json::parse(line));
        return records;
    }

    // Game events as the collector checks them; "batch" (a member the
    // check passes over) tells the batches apart in the file.
    static std::string Batch(int id, int events = 1) {
        json batch = json::array();
        for (int i = 0; i < events; ++i) batch.push_back(Event(id, i));
        return batch.dump();
    }
    static json Event(int id, int i) {
        return {{"service", "platform"}, {"session", std::string(32, 'a')}, {"seq", i + 1},
                {"time", "2026-05-01T10:00:00.123Z"}, {"event", "level-" + std::to_string(i + 1) + "-play"},
                {"batch", id}};
    }
};

TEST_F(DevServerCollector, StoresEachAcknowledgedBatchOnceInOrder) {
    Start();
    const std::vector<std::tuple<std::string, int, std::string>> posts = {
        {Batch(1), 200, R"({"accepted":1})"},
        {Batch(2, 3), 200, R"({"accepted":3})"},
        {R"([{"name": "app-launch")", 400, ""},
        {R"({"name": "app-launch"})", 400, ""},
        {R"([{"event": "level-1-play"}])", 400, ""},
        {"[]", 200, R"({"accepted":0})"},
    };
    for (const auto& [body, status, answer] : posts) {
        auto res = Post(body);
        ASSERT_TRUE(res) << body;
        EXPECT_EQ(res->status, status) << body;
        if (!answer.empty()) {
            EXPECT_EQ(res->body, answer + "\n");
        }
    }
    // Each batch is in the file by the time its client has the answer.
    const auto records = Collected();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]["events"], json::parse(Batch(1)));
    EXPECT_EQ(records[1]["events"], json::parse(Batch(2, 3)));
    EXPECT_EQ(records[1]["count"], 3);
    EXPECT_EQ(records[2]["events"], json::array());
    for (const auto& r : records) {
        EXPECT_EQ(r["from"], "127.0.0.1");
        EXPECT_TRUE(r["received"].is_string());
    }
    EXPECT_NE(WaitForLogLine("POST /collect 200 15 B"), "");
    EXPECT_NE(WaitForLogLine("collected 3 events"), "");
    EXPECT_NE(WaitForLogLine("batch refused: not JSON"), "");
    EXPECT_NE(WaitForLogLine("batch refused: not a JSON array"), "");
    EXPECT_NE(WaitForLogLine("batch refused: event 0: \"service\" is missing"), "");
}

TEST_F(DevServerCollector, BatchesWhoseAcknowledgementFailsAreNotStored) {
    Start("[]");
    struct Case {
        const char* rule;
        bool acknowledged;  // the client got a whole 2xx answer
    };
    const std::vector<Case> cases = {
        {R"("status": 503)", false}, {R"("drop": true)", false},   {R"("hang": true)", false},
        {R"("truncate": 3)", false}, {R"("delayMs": 100)", true},  {R"("status": 202)", true},
        {R"("garbage": true)", true}, {R"("dripBytesPerSecond": 100)", true},
    };
    std::vector<int> stored;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].rule);
        RewriteFaults(std::string(R"([{"prefix": "/collect", "method": "POST", )") + cases[i].rule + "}]");
        ASSERT_NE(WaitForLogLine("in force", i + 2), "");
        const int id = static_cast<int>(i) + 100;
        // A hung answer is given up on; the others come, however slowly.
        const bool hangs = std::string(cases[i].rule).find("hang") != std::string::npos;
        auto res = Post(Batch(id), "/collect", hangs ? std::chrono::milliseconds(500) : Forever());
        const bool ok = res && res->status >= 200 && res->status < 300;
        EXPECT_EQ(ok, cases[i].acknowledged);
        if (cases[i].acknowledged) stored.push_back(id);
        // Whatever the client saw, the file agrees with it, also once the
        // server is done with the request.
        std::vector<int> inFile;
        const std::string line = WaitForLogLine("POST /collect ", i + 1);
        for (const auto& r : Collected()) inFile.push_back(r["events"][0]["batch"].get<int>());
        EXPECT_EQ(inFile, stored) << line;
    }
}

TEST_F(DevServerCollector, ABatchWhoseClientLeftBeforeTheAnswerIsTakenBack) {
    Start(R"([{"prefix": "/collect", "delayMs": 150}])");
    const std::string body = Batch(5);
    // Gone as soon as it was sent: the answer's first bytes meet a closed
    // socket, its last byte cannot go, and the stored line is taken back.
    RawExchange(Port(),
                "POST /collect HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n" + body,
                std::chrono::milliseconds(0));
    const std::string line = WaitForLogLine("POST /collect ");
    EXPECT_NE(line.find("not acknowledged in full; not collected"), std::string::npos) << line;
    EXPECT_TRUE(Collected().empty());
    EXPECT_EQ(ReadText(Root() / "collected.jsonl"), "");
}

// Something else in the way of the file: refused at once, never waited on
// (a FIFO without a reader would hold the request and the stop).
class DevServerCollectorInTheWay : public DevServerCollector, public ::testing::WithParamInterface<const char*> {};

TEST_P(DevServerCollectorInTheWay, ABatchThatCannotBeStoredIsNotAcknowledged) {
    const auto file = Root() / "collected.jsonl";
    if (std::string(GetParam()) == "folder") std::filesystem::create_directories(file);
    else ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    Start();
    auto res = Post(Batch(1));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    EXPECT_NE(WaitForLogLine("error: cannot open " + file.string() + ": not a regular file"), "");
    Server().Stop();
}

INSTANTIATE_TEST_SUITE_P(Collected, DevServerCollectorInTheWay, ::testing::Values("folder", "fifo"));

TEST_F(DevServerCollector, ParallelBatchesAreEachStoredOnceAndWhole) {
    Start();
    constexpr int kThreads = 8, kEach = 25;
    std::vector<std::thread> threads;
    std::atomic<int> acknowledged{0};
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                json event = Event(t * 1000 + i, 0);
                event["pad"] = std::string(3000, 'a' + t);
                json batch = json::array({event});
                auto res = Post(batch.dump());
                if (res && res->status == 200) ++acknowledged;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(acknowledged.load(), kThreads * kEach);
    std::multiset<int> ids;
    for (const auto& r : Collected()) ids.insert(r["events"][0]["batch"].get<int>());  // throws on a torn line
    std::multiset<int> expected;
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kEach; ++i) expected.insert(t * 1000 + i);
    }
    EXPECT_EQ(ids, expected);
}

TEST_F(DevServerCollector, ThePathIsASetting) {
    // This must be set before Start. The new path replaces the default one, so a post to /collect
    // then gets 404 and stores nothing.
    options.collectPath = "/v1/events";
    Start();
    EXPECT_EQ(Post(Batch(7), "/v1/events")->status, 200);
    EXPECT_EQ(Post(Batch(8), "/collect")->status, 404);
    ASSERT_EQ(Collected().size(), 1u);
    EXPECT_EQ(Collected()[0]["events"][0]["batch"], 7);
}

}  // namespace
}  // namespace citybus::test
