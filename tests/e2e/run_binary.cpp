#include "tests/e2e/run_binary.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/support/temp_dir.h"

extern char** environ;

namespace citybus::test {

std::string GameBinary() {
    const char* bin = std::getenv("CITYBUS_BIN");
    return bin ? bin : "citybus";
}

DevServerProcess::DevServerProcess(const std::string& root, const std::vector<std::string>& extraArgs) {
    static int serial = 0;
    const std::string stem = (std::filesystem::temp_directory_path() /
                              ("citybus-devserver-" + std::to_string(::getpid()) + "-" + std::to_string(++serial)))
                                 .string();
    out_ = stem + ".out";
    err_ = stem + ".err";
    const char* build = std::getenv("CITYBUS_BUILD_DIR");
    std::vector<std::string> argv = {std::string(build ? build : ".") + "/citybus-devserver", "--root", root,
                                     "--port", "0"};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, cargv.data(), environ) == 0) pid_ = pid;
    posix_spawn_file_actions_destroy(&actions);
    // Its first line: "... serving DIR on http://127.0.0.1:PORT".
    const std::regex serving(R"(serving .* on http://127\.0\.0\.1:(\d+))");
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10 * CITYBUS_TEST_TIME_SCALE);
    while (pid_ > 0 && port_ < 0 && std::chrono::steady_clock::now() < giveUp) {
        std::smatch m;
        const std::string out = ReadFile(out_);
        if (std::regex_search(out, m, serving)) port_ = std::stoi(m[1]);
        else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

DevServerProcess::~DevServerProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove(out_);
    std::filesystem::remove(err_);
}

std::string DevServerProcess::Output() const { return ReadFile(out_) + ReadFile(err_); }

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

RunResult RunGame(const std::vector<std::string>& args, int timeoutSeconds) {
    std::vector<std::string> verbose{"--verbose"};
    verbose.insert(verbose.end(), args.begin(), args.end());
    return RunGameQuiet(verbose, timeoutSeconds);
}

RunResult RunGameQuiet(const std::vector<std::string>& args, int timeoutSeconds) {
    TempDir io;
    const std::string outPath = io.File("out").string(), errPath = io.File("err").string();
    std::vector<std::string> argv = {"timeout", std::to_string(timeoutSeconds * CITYBUS_TEST_TIME_SCALE), GameBinary()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    // No display: the run is headless whatever the test machine has.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
        env.push_back(v);
    }
    std::vector<char*> cenv;
    for (auto& v : env) cenv.push_back(v.data());
    cenv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    RunResult r;
    if (posix_spawnp(&pid, "timeout", &actions, nullptr, cargv.data(), cenv.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    return r;
}

}  // namespace citybus::test
