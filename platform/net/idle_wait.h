#pragma once
// The main thread's blocking wait for a start-up download, with the engine's
// idle work (Engine::AddIdleWork) done meanwhile instead of sleeping.
#include "platform/core/engine.h"
#include "platform/net/web_request.h"

namespace platform {

/// Sends `request` if it was not sent, runs the current engine's idle tasks
/// one at a time while it is in flight, then waits as SendBlocking does for
/// what is left of `limitMs` (counted from the send). A task running when
/// the answer comes delays reading it by the rest of that task, no more.
inline WebRequestResult SendBlockingWithIdleWork(WebRequest& request, int limitMs) {
    request.Send();
    if (Engine* engine = Engine::Current())
        while (!request.IsDone() && engine->RunIdleWork()) {
        }
    return request.SendBlocking(limitMs);
}

}  // namespace platform
