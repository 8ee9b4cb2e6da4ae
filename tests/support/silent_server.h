#pragma once
// A loopback port that takes connections into its backlog and never reads
// or answers them: a server that is up but silent, for tests and benchmarks
// of time limits.
#include <string>
#include <string_view>

namespace citybus::test {

class SilentServer {
public:
    SilentServer();  ///< listens on 127.0.0.1, a free port
    ~SilentServer();
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    /// 0 when no loopback socket could be had.
    int Port() const { return port_; }
    bool ok() const { return port_ > 0; }
    /// "http://127.0.0.1:<port>" + path.
    std::string Url(std::string_view path) const;

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace citybus::test
