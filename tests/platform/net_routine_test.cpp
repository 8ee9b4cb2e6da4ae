// A routine that waits on a web request resumes on the main thread once the
// request has ended, whatever its outcome.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "platform/net/web_request_await.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/http_server.h"

using namespace platform;

namespace {

class Fetcher : public Behaviour {
public:
    std::string body;
    WebRequestResult result = WebRequestResult::InProgress;
    bool resumed = false;
    // The address is taken by value because the routine outlives the caller's temporary string.
    // The request is a local of the routine, so it stays alive across the wait.
    Routine Fetch(std::string url) {
        auto request = WebRequest::Get(url);
        co_await request;
        resumed = true;
        result = request->Result();
        body = request->Text();
    }
};

class NetRoutine : public citybus::test::EngineTest {
protected:
    citybus::test::LoopbackServer server;
    Fetcher* fetcher = nullptr;
    void SetUp() override {
        engine.BuildScene("S", [&](Scene&) { fetcher = GameObject::Create("F")->AddComponent<Fetcher>(); });
    }
    // Waiting routines resume while frames run, so sleeping alone would not get there. The loop
    // ends after 600 rounds of at least 5 ms, about three seconds, and the checks that follow then
    // fail.
    void RunUntilResumed() {
        for (int i = 0; i < 600 && !fetcher->resumed; ++i) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

TEST_F(NetRoutine, ResumesWithTheAnswer) {
    server.Text("/doc.json", "{\"a\":1}");
    fetcher->StartCoroutine(fetcher->Fetch(server.Url("/doc.json")));
    // Starting the routine runs it only as far as the wait; the answer is taken up in a later
    // frame.
    EXPECT_FALSE(fetcher->resumed);
    RunUntilResumed();
    EXPECT_EQ(fetcher->result, WebRequestResult::Success);
    EXPECT_EQ(fetcher->body, "{\"a\":1}");
}

TEST_F(NetRoutine, ResumesOnAFailureToo) {
    // No handler is registered for this path, so the server answers 404. That resumes the routine
    // just like a success.
    fetcher->StartCoroutine(fetcher->Fetch(server.Url("/missing")));
    RunUntilResumed();
    EXPECT_EQ(fetcher->result, WebRequestResult::ProtocolError);
}

TEST_F(NetRoutine, DeactivationStopsTheWaitingRoutine) {
    // The server stays silent for longer than the three frames below are meant to take.
    server.Hang("/slow", std::chrono::seconds(2));
    fetcher->StartCoroutine(fetcher->Fetch(server.Url("/slow")));
    fetcher->gameObject()->SetActive(false);
    // Deactivating the object ends its routine at once, before another frame has run.
    EXPECT_EQ(engine.liveRoutineCount(), 0);
    Frames(3);
    EXPECT_FALSE(fetcher->resumed);
}

}  // namespace
