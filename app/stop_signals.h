#pragma once
// SIGINT and SIGTERM ending a server that runs until it is told to stop.
#include <signal.h>

#include <string>

namespace app {

class StopSignals {
public:
    /// Blocks SIGINT and SIGTERM in this thread and every thread it starts
    /// after this, so that only Wait takes them; ignores SIGPIPE (a client
    /// that hangs up is the server's to notice). Make it before any thread.
    StopSignals();
    /// Returns once one of them arrives: "SIGINT" or "SIGTERM".
    const char* Wait();

private:
    sigset_t signals_;
};

/// "HOST:PORT" of an address listened on, an IPv6 one in brackets
/// ("[::1]:8080"), as it goes into a URL.
std::string HostAndPort(const std::string& address, int port);

}  // namespace app
