/*
 * Launches a program with posix_spawn file actions that redirect its three standard streams in the
 * child, and turns a wait status into a single exit code.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace citybus::test {

pid_t SpawnProcess(const std::vector<std::string>& argv, const std::string& out, const std::string& err,
                   OutputFiles files, char* const* env) {
    if (argv.empty()) return -1;
    // The spawn call wants writable char pointers, so cargv points into this copy, which must not
    // change until the spawn is done.
    std::vector<std::string> copy = argv;
    std::vector<char*> cargv;
    for (auto& a : copy) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    const int mode = O_WRONLY | O_CREAT | (files == OutputFiles::Append ? O_APPEND : O_TRUNC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), mode, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), mode, 0644);
    pid_t pid = -1;
    if (posix_spawnp(&pid, cargv[0], &actions, nullptr, cargv.data(), env ? env : environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int ReapProcess(pid_t pid) {
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
    // An exit with 3 gives 3, and an end by SIGKILL gives 128 + 9 = 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace citybus::test
