#pragma once
// `co_await request` inside a routine: sends the request if it was not sent
// yet and resumes, on the main thread, in the first routine phase after it
// has ended.
#include <memory>

#include "platform/core/routine.h"
#include "platform/net/web_request.h"

namespace platform {

inline WaitUntil operator co_await(const std::shared_ptr<WebRequest>& request) {
    if (!request) return WaitUntil{};
    request->Send();
    return WaitUntil{[request] { return request->IsDone(); }};
}

}  // namespace platform
