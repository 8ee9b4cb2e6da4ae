#pragma once
// How the maker's services wait for their end: SIGINT or SIGTERM, taken by
// sigwait on the main thread. Construct it before any thread starts, so that
// every thread inherits the blocked signals and none is killed by them; a
// write to a connection the client closed fails instead of raising SIGPIPE.
#include <signal.h>

namespace app::http {

class StopSignals {
public:
    StopSignals();
    /// Waits for SIGINT or SIGTERM; returns its name.
    const char* Wait() const;

private:
    sigset_t signals_;
};

}  // namespace app::http
