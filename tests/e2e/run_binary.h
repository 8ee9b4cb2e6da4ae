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
/// Runs the game with `args`, without a display, and waits for it. Every
/// log line reaches standard error (--verbose), where tests read them.
RunResult RunGame(const std::vector<std::string>& args, int timeoutSeconds = 600);
/// The same, with the terminal as a player has it: warnings and errors only.
RunResult RunGameQuiet(const std::vector<std::string>& args, int timeoutSeconds = 600);
/// Writes `text` to `path`.
void WriteFile(const std::string& path, const std::string& text);
std::string ReadFile(const std::string& path);

}  // namespace citybus::test
