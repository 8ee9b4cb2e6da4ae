/*
 * Links nested routines into one chain and connects their waits to the engine. Awaiting a Routine
 * pushes its frame onto the shared RoutineState and runs it at once; when it finishes,
 * FinalAwaiter pops the frame and resumes the parent. Timed and conditional waits register that
 * state with the engine instead.
 */
#include "platform/core/routine.h"

#include <exception>
#include <string>

#include "platform/core/debug.h"
#include "platform/core/engine.h"
#include "platform/core/routine_state.h"

namespace platform {

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    detail::RoutineState* s = p.state;
    // A failed frame, or one without a scheduler, is cleaned up by whoever
    // resumed it.
    if (!s || p.failed) return std::noop_coroutine();
    s->frames.pop_back();
    s->top = s->frames.empty() ? std::coroutine_handle<>() : s->frames.back();
    // Read before destroy(), because the promise lives inside the frame being freed.
    std::coroutine_handle<> next = p.continuation;
    h.destroy();
    if (!next) {
        s->done = true;
        return std::noop_coroutine();
    }
    // The parent is not resumed after a stop request; its frame is still listed in frames.
    if (s->stopRequested) return std::noop_coroutine();
    return next;
}

void Routine::promise_type::unhandled_exception() {
    failed = true;
    if (state) state->failed = true;
    try {
        throw;
    } catch (const std::exception& ex) {
        Debug::LogError(std::string("Routine stopped by an exception: ") + ex.what());
    } catch (...) {
        Debug::LogError("Routine stopped by an exception");
    }
}

std::coroutine_handle<> Routine::await_suspend(Handle parent) {
    // Release takes the frame from this Routine, whose destructor would otherwise destroy it a
    // second time after FinalAwaiter has.
    Handle child = Release();
    detail::RoutineState* s = parent.promise().state;
    child.promise().state = s;
    child.promise().continuation = parent;
    if (s) {
        s->frames.push_back(child);
        s->top = child;
    }
    return child;
}

void WaitForSeconds::await_suspend(Routine::Handle h) const {
    // The last argument selects the clock: false for scaled game time, true for real time.
    if (auto* s = h.promise().state) s->engine->WaitSeconds(s, seconds, false);
}
void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const {
    if (auto* s = h.promise().state) s->engine->WaitSeconds(s, seconds, true);
}
void NextFrame::await_suspend(Routine::Handle h) const {
    if (auto* s = h.promise().state) s->engine->WaitNextFrame(s);
}
void WaitUntil::await_suspend(Routine::Handle h) const {
    if (auto* s = h.promise().state) s->engine->WaitUntilTrue(s, predicate);
}

}  // namespace platform
