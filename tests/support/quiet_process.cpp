/*
 * Builds a child's environment and starts programs whose streams all go to /dev/null. RunQuiet is
 * SpawnQuiet followed by a wait; callers of SpawnQuiet must reap the pid themselves.
 */
#include "tests/support/quiet_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace citybus::test {

namespace {

// The result borrows the strings' buffers and ends with the null that exec-style arrays need. The
// strings must outlive it and stay unmodified.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

}  // namespace

std::vector<std::string> Environment(bool keepDisplay, const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        // Matching the name together with its '=' keeps variables whose names merely begin with
        // DISPLAY.
        if (!keepDisplay && (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0)) continue;
        env.push_back(std::move(v));
    }
    // A name already inherited is not replaced, so it then appears twice, with the inherited entry
    // first.
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

pid_t SpawnQuiet(std::vector<std::string> args, const std::vector<std::string>* env) {
    std::vector<char*> argv = Pointers(args);
    // A null env leaves this copy empty, and the spawn below uses environ instead; an empty vector
    // that is passed in means an empty environment.
    std::vector<std::string> envCopy = env ? *env : std::vector<std::string>{};
    std::vector<char*> envp = Pointers(envCopy);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv.front(), &actions, nullptr, argv.data(), env ? envp.data() : environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int RunQuiet(std::vector<std::string> args, const std::vector<std::string>* env) {
    const pid_t pid = SpawnQuiet(std::move(args), env);
    if (pid <= 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // A program ended by a signal gives -1 here, unlike ReapProcess, which gives 128 plus the
    // signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace citybus::test
