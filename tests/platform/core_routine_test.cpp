/*
 * Drives routines and events through a real engine and checks what ran, in what order and when.
 * The routine tests start coroutines on one behaviour, advance the clock by frames or seconds,
 * then count the strings those routines left in a shared trace. Time moves only when a test
 * advances it, so a check just before and just after a deadline pins down when a wait ends. The
 * event tests need no engine: listeners write to one common trace, whose order shows the order of
 * the calls.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/event.h"
#include "tests/support/engine_fixture.h"

using namespace platform;
using citybus::test::EngineTest;

namespace {

// Each routine logs a string right after a wait, so a string in the trace shows that this wait
// ended and the routine was resumed.
class Runner : public Behaviour {
public:
    std::vector<std::string> trace;
    bool flag = false;

    Routine Scaled(float seconds) {
        trace.push_back("start");
        co_await WaitForSeconds{seconds};
        trace.push_back("scaled");
    }
    Routine Realtime(float seconds) {
        co_await WaitForSecondsRealtime{seconds};
        trace.push_back("realtime");
    }
    Routine Frames(int n) {
        for (int i = 0; i < n; ++i) {
            co_await NextFrame{};
            trace.push_back("frame");
        }
    }
    Routine Until() {
        // The condition reads the member through this, so a test can set flag later and a
        // following frame sees it.
        co_await WaitUntil{[this] { return flag; }};
        trace.push_back("until");
    }
    Routine Child() {
        trace.push_back("child-in");
        co_await WaitForSeconds{0.5f};
        trace.push_back("child-out");
    }
    Routine Parent() {
        // The parent resumes only when the child has run to its end, so its entry comes after
        // "child-out".
        co_await Child();
        trace.push_back("parent-after-child");
    }
    Routine DeactivatesItself() {
        co_await NextFrame{};
        gameObject()->SetActive(false);
        trace.push_back("after-deactivate");  // runs: a routine stops at its next wait
        co_await NextFrame{};
        trace.push_back("never");
    }
};

class CoreRoutines : public EngineTest {
protected:
    Runner* runner = nullptr;
    void SetUp() override {
        engine.BuildScene("S", [&](Scene&) { runner = GameObject::Create("R")->AddComponent<Runner>(); });
    }
    int Count(const std::string& what) const {
        return static_cast<int>(std::count(runner->trace.begin(), runner->trace.end(), what));
    }
};

TEST_F(CoreRoutines, StartRunsToTheFirstWaitAtOnce) {
    runner->StartCoroutine(runner->Scaled(1));
    EXPECT_EQ(runner->trace, std::vector<std::string>{"start"});
}

TEST_F(CoreRoutines, ScaledWaitStopsAtTimeScaleZeroWhileRealtimeWaitGoesOn) {
    runner->StartCoroutine(runner->Scaled(1));
    runner->StartCoroutine(runner->Realtime(1));
    Time::SetTimeScale(0);
    RunSeconds(3);
    EXPECT_EQ(Count("scaled"), 0);
    EXPECT_EQ(Count("realtime"), 1);
    Time::SetTimeScale(1);
    // 0.9 s and then 0.2 s bracket the 1 s wait: at 0.9 it must still be waiting, at 1.1 it must
    // be over. The three seconds spent at scale zero count for nothing.
    RunSeconds(0.9);
    EXPECT_EQ(Count("scaled"), 0);
    RunSeconds(0.2);
    EXPECT_EQ(Count("scaled"), 1);
}

TEST_F(CoreRoutines, HalfTimeScaleDoublesAScaledWait) {
    Time::SetTimeScale(0.5f);
    runner->StartCoroutine(runner->Scaled(1));
    // At half scale 1.9 s gives 0.95 scaled seconds, short of 1; the next 0.2 s brings it to 1.05.
    RunSeconds(1.9);
    EXPECT_EQ(Count("scaled"), 0);
    RunSeconds(0.2);
    EXPECT_EQ(Count("scaled"), 1);
}

TEST_F(CoreRoutines, WaitsShortAndBeyondEightSecondsEndOnTime) {
    // Eight seconds is where timed waits move from the wheel to the overflow.
    const std::vector<float> waits = {0.01f, 0.5f, 7.95f, 8.0f + 0.05f, 8.5f, 20.0f, 100.0f};
    for (float w : waits) runner->StartCoroutine(runner->Scaled(w));
    int ended = 0;
    // The waits must stay in ascending order, as ended counts how many are due so far. The clock
    // is compared with w itself, so the routines have to start at time zero. The inner loop stops
    // one frame before the deadline; the 1e-6 lets a frame that lands on w, give or take rounding,
    // count as the one that ends it.
    for (float w : waits) {
        while (Time::time() + kFrame < w - 1e-6) Frames(1);
        EXPECT_EQ(Count("scaled"), ended) << "ended early: " << w;
        Frames(1);
        EXPECT_EQ(Count("scaled"), ++ended) << "not ended: " << w;
    }
}

TEST_F(CoreRoutines, NextFrameWaitUntilAndNestedRoutines) {
    runner->StartCoroutine(runner->Frames(3));
    runner->StartCoroutine(runner->Until());
    runner->StartCoroutine(runner->Parent());
    Frames(1);
    EXPECT_EQ(Count("frame"), 1);
    Frames(2);
    EXPECT_EQ(Count("frame"), 3);
    EXPECT_EQ(Count("until"), 0);
    runner->flag = true;
    Frames(1);
    EXPECT_EQ(Count("until"), 1);
    RunSeconds(0.5);
    EXPECT_EQ(Count("child-out"), 1);
    EXPECT_EQ(Count("parent-after-child"), 1);
    EXPECT_EQ(engine.liveRoutineCount(), 0);
}

TEST_F(CoreRoutines, StopCoroutineAndStopAllEndWaitingRoutines) {
    Coroutine a = runner->StartCoroutine(runner->Scaled(1));
    runner->StartCoroutine(runner->Parent());
    runner->StopCoroutine(a);
    EXPECT_FALSE(engine.IsRoutineRunning(a));
    runner->StopCoroutine(a);  // stopping twice is harmless
    // Parent is suspended inside Child at this point, so stopping it must end the nested routine
    // too.
    runner->StopAllCoroutines();
    RunSeconds(2);
    EXPECT_EQ(Count("scaled"), 0);
    EXPECT_EQ(Count("child-out"), 0);
    EXPECT_EQ(engine.liveRoutineCount(), 0);
}

TEST_F(CoreRoutines, DeactivationStopsRoutinesAndAnInactiveObjectCannotStartOne) {
    runner->StartCoroutine(runner->Scaled(1));
    runner->StartCoroutine(runner->DeactivatesItself());
    // The first frame resumes the routine that deactivates the object; the second would reach
    // "never" if it were still scheduled.
    Frames(2);
    EXPECT_EQ(Count("after-deactivate"), 1);
    RunSeconds(2);
    EXPECT_EQ(Count("never"), 0);
    EXPECT_EQ(Count("scaled"), 0);
    EXPECT_EQ(engine.liveRoutineCount(), 0);

    EXPECT_FALSE(runner->StartCoroutine(runner->Scaled(1)));
    EXPECT_TRUE(log->Contains("Coroutine couldn't be started"));
    runner->gameObject()->SetActive(true);
    EXPECT_TRUE(runner->StartCoroutine(runner->Scaled(1)));
}

TEST_F(CoreRoutines, DestroyingTheObjectEndsItsRoutinesAndItsRefs) {
    runner->StartCoroutine(runner->Parent());
    Ref<Runner> ref(runner);
    Object::Destroy(runner->gameObject());
    // From here on runner may dangle, so the checks use only ref and engine.
    Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(engine.liveRoutineCount(), 0);
    RunSeconds(1);  // nothing resumes into the destroyed behaviour
}

// ---- Events ---------------------------------------------------------------

struct Listener {
    std::vector<std::string>* trace;
    std::string id;
    Event<int>* event = nullptr;
    void OnValue(int v) { trace->push_back(id + ":" + std::to_string(v)); }
    void OnceOnly(int v) {
        trace->push_back(id + "-once:" + std::to_string(v));
        // Removes the handler from within its own call, while the event is still being raised.
        event->Unsubscribe<&Listener::OnceOnly>(this);
    }
};

TEST(CoreEvent, RaisesInOrderAndUnsubscribeRemovesTheEqualHandler) {
    std::vector<std::string> trace;
    Event<int> ev;
    Listener a{&trace, "a"}, b{&trace, "b"};
    EXPECT_FALSE(ev.HasSubscribers());
    ev.Subscribe<&Listener::OnValue>(&a);
    ev.Subscribe<&Listener::OnValue>(&b);
    EXPECT_TRUE(ev.HasSubscribers());
    ev.Raise(1);
    // Both listeners subscribed the same method, so the object has to be part of what makes two
    // handlers equal.
    ev.Unsubscribe<&Listener::OnValue>(&a);
    ev.Unsubscribe<&Listener::OnValue>(&a);  // already gone: no effect on b
    ev.Raise(2);
    EXPECT_EQ(trace, (std::vector<std::string>{"a:1", "b:1", "b:2"}));
    ev.Unsubscribe<&Listener::OnValue>(&b);
    EXPECT_FALSE(ev.HasSubscribers());
}

TEST(CoreEvent, HandlerMayUnsubscribeItselfWhileRaised) {
    std::vector<std::string> trace;
    Event<int> ev;
    Listener once{&trace, "x", &ev}, after{&trace, "y"};
    ev.Subscribe<&Listener::OnceOnly>(&once);
    ev.Subscribe<&Listener::OnValue>(&after);
    ev.Raise(1);
    ev.Raise(2);
    // "y:1" shows that the handler after the removed one is not skipped in the same raise.
    EXPECT_EQ(trace, (std::vector<std::string>{"x-once:1", "y:1", "y:2"}));
}

}  // namespace
