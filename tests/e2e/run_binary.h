#pragma once
// Runs the built citybus binary and collects its output and exit code.
#include <string>
#include <vector>

namespace citybus::test {

struct RunResult {
    int exitCode = -1;
    std::string out;  // standard output
    std::string err;  // standard error
};

/// The path of the game binary (CITYBUS_BIN).
std::string GameBinary();
/// Runs the game with `args`, without a display, and waits for it; it is
/// stopped after `timeoutSeconds`, times the build's slowdown (several times
/// under the sanitizers). Every log line reaches standard error (--verbose),
/// where tests read them.
RunResult RunGame(const std::vector<std::string>& args, int timeoutSeconds = 600);
/// The same, with the terminal as a player has it: warnings and errors only.
RunResult RunGameQuiet(const std::vector<std::string>& args, int timeoutSeconds = 600);
/// citybus-devserver serving `root` on a port the system picks, with
/// `extraArgs` after; stopped (SIGTERM) when the object goes.
class DevServerProcess {
public:
    DevServerProcess(const std::string& root, const std::vector<std::string>& extraArgs = {});
    ~DevServerProcess();
    DevServerProcess(const DevServerProcess&) = delete;
    DevServerProcess& operator=(const DevServerProcess&) = delete;
    /// -1 when it did not come up within a few seconds.
    int Port() const { return port_; }
    /// "127.0.0.1:PORT", as the game's server settings take it.
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    /// Its standard output and error so far.
    std::string Output() const;

private:
    int pid_ = -1;
    int port_ = -1;
    std::string out_, err_;
};

/// Writes `text` to `path`.
void WriteFile(const std::string& path, const std::string& text);
std::string ReadFile(const std::string& path);

}  // namespace citybus::test
