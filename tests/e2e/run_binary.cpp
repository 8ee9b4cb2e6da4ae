/*
 * Starts the game and the development server as child processes whose output goes to temporary
 * files, read back as text. A game run blocks until the process has ended, then returns its exit
 * code and both streams. The server runs alongside the test: its constructor polls the output file
 * for the port, and its destructor stops the process and removes the files.
 */
#include "tests/e2e/run_binary.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

extern char** environ;

namespace citybus::test {

std::string GameBinary() {
    const char* bin = std::getenv("CITYBUS_BIN");
    return bin ? bin : "citybus";
}

DevServerProcess::DevServerProcess(const std::string& root, const std::vector<std::string>& extraArgs) {
    // With the process id, the serial keeps file names apart between test processes and between
    // servers in one process.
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
    pid_ = SpawnProcess(argv, out_, err_);
    // Its first line: "... serving DIR on http://127.0.0.1:PORT".
    const std::regex serving(R"(serving .* on http://127\.0\.0\.1:(\d+))");
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10 * CITYBUS_TEST_TIME_SCALE);
    // Ends early if the spawn failed; at the deadline the port stays -1, which callers must check
    // before using the address.
    while (pid_ > 0 && port_ < 0 && std::chrono::steady_clock::now() < giveUp) {
        std::smatch m;
        const std::string out = ReadFile(out_);
        if (std::regex_search(out, m, serving)) port_ = std::stoi(m[1]);
        else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

DevServerProcess::~DevServerProcess() {
    // The guard matters: kill() with -1 would signal every process this user may signal.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ReapProcess(pid_);
    }
    std::filesystem::remove(out_);
    std::filesystem::remove(err_);
}

std::string DevServerProcess::Output() const { return ReadFile(out_) + ReadFile(err_); }

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// A file that can't be opened reads as empty text, so the server's constructor can poll before any
// output exists.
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
    // The timeout command enforces the limit and exits with 124 when it is reached, so a hung game
    // shows as a non-zero exit code.
    std::vector<std::string> argv = {"timeout", std::to_string(timeoutSeconds * CITYBUS_TEST_TIME_SCALE), GameBinary()};
    argv.insert(argv.end(), args.begin(), args.end());
    // No display: the run is headless whatever the test machine has.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0) continue;
        env.push_back(v);
    }
    // These pointers lead into env's strings, so they are taken only once env is full: a later
    // push_back could move them. The null ends the list.
    std::vector<char*> cenv;
    for (auto& v : env) cenv.push_back(v.data());
    cenv.push_back(nullptr);

    RunResult r;
    const pid_t pid = SpawnProcess(argv, outPath, errPath, OutputFiles::Truncate, cenv.data());
    // A failed spawn leaves exitCode at -1.
    if (pid > 0) r.exitCode = ReapProcess(pid);
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    return r;
}

}  // namespace citybus::test
