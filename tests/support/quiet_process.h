#pragma once
// A program started with its standard streams on /dev/null: the game or a
// service run by a test or a benchmark that reads only its files and its
// exit code.
#include <sys/types.h>

#include <string>
#include <vector>

namespace citybus::test {

/// This process's environment, without DISPLAY and WAYLAND_DISPLAY (so the
/// game runs headless) unless `keepDisplay`, and with `extra` ("NAME=value")
/// after it.
std::vector<std::string> Environment(bool keepDisplay, const std::vector<std::string>& extra = {});

/// Starts `args` (the first a path, or a name looked up in PATH) in `env`, or
/// in this process's environment when null. Its pid, or -1.
pid_t SpawnQuiet(std::vector<std::string> args, const std::vector<std::string>* env = nullptr);

/// SpawnQuiet and waits for it: its exit code, or -1 when it could not be
/// started or did not exit by itself.
int RunQuiet(std::vector<std::string> args, const std::vector<std::string>* env = nullptr);

}  // namespace citybus::test
