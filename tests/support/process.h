#pragma once
// Starting a program with its output in files, and waiting for its end: the
// project's binaries and the servers tests stand up.
#include <sys/types.h>

#include <string>
#include <vector>

namespace citybus::test {

/// Whether `out` and `err` start empty or keep what they hold (two names for
/// one file must append, or each overwrites the other).
enum class OutputFiles { Truncate, Append };

/// Starts `argv[0]` (looked up on PATH when it names no folder) with standard
/// input from /dev/null and standard output and error in `out` and `err`;
/// `env` is its environment, this process's when null. -1 when it cannot start.
pid_t SpawnProcess(const std::vector<std::string>& argv, const std::string& out, const std::string& err,
                   OutputFiles files = OutputFiles::Truncate, char* const* env = nullptr);
/// Waits for `pid` to end: its exit code, 128 + the signal that ended it, or
/// -1 when it is no child of this process.
int ReapProcess(pid_t pid);

}  // namespace citybus::test
