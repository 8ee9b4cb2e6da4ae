// The citybus-devserver binary: its command line, the loopback default, and
// a clean stop on SIGINT and SIGTERM with a request still held by a fault.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/e2e/run_binary.h"
#include "tests/support/temp_dir.h"

// Handed to posix_spawn, so the server inherits the environment of the test process.
extern char** environ;

namespace {

using citybus::test::ReadFile;
using citybus::test::TempDir;
using citybus::test::WriteFile;
using namespace std::chrono_literals;

std::string DevServerBinary() {
    const char* dir = std::getenv("CITYBUS_BUILD_DIR");
    return std::string(dir ? dir : ".") + "/citybus-devserver";
}

// The two paths lie in the TempDir given to Spawn, which must outlive every read of them.
struct Process {
    pid_t pid = -1;
    std::string out, err;  // file paths
};

Process Spawn(const std::vector<std::string>& args, const TempDir& io) {
    Process p;
    p.out = io.File("out").string();
    p.err = io.File("err").string();
    std::vector<std::string> argv = {DevServerBinary()};
    argv.insert(argv.end(), args.begin(), args.end());
    // These pointers lead into the strings of argv, so argv must not change from here until the
    // spawn. The null pointer added last marks the end of the list.
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Files rather than pipes: the server cannot block on a full pipe, and the test can read the
    // output while the server still runs.
    posix_spawn_file_actions_addopen(&actions, 1, p.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, p.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // posix_spawn returns an error number instead of setting errno, and the pid is not to be
    // relied on after a failure, hence the reset to -1.
    if (posix_spawn(&p.pid, argv[0].c_str(), &actions, nullptr, cargv.data(), environ) != 0) p.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return p;
}

// The exit code, or -1 if the process is still running after `limit` (it is
// killed then).
int WaitExit(pid_t pid, std::chrono::milliseconds limit) {
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // With WNOHANG, waitpid gives 0 as long as the child runs. After a kill the second, blocking
    // call collects the child so that no zombie stays behind.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > giveUp) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(5ms);
    }
    // A death by signal is kept apart from a normal exit: a server that did not handle SIGTERM
    // (15) would give 143, not 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int RunDevServer(const std::vector<std::string>& args, std::string& err) {
    TempDir io;
    Process p = Spawn(args, io);
    const int code = WaitExit(p.pid, 10s);
    // Read before the return, while the folder that holds the file is still in scope.
    err = ReadFile(p.err);
    return code;
}

// The port from the start-up line "... serving DIR on http://127.0.0.1:PORT".
int WaitForPort(const std::string& outFile) {
    const std::regex serving(R"(serving .* on http://127\.0\.0\.1:(\d+))");
    // At most 1000 tries 5 ms apart, so a server that does not come up costs about five seconds
    // and gives -1.
    for (int i = 0; i < 1000; ++i) {
        std::smatch m;
        // The match refers into this string, so it needs a name and must live until the port is
        // converted.
        const std::string out = ReadFile(outFile);
        if (std::regex_search(out, m, serving)) return std::stoi(m[1]);
        std::this_thread::sleep_for(5ms);
    }
    return -1;
}

// The local address of the socket listening on `port`, from /proc/net/tcp
// ("0100007F" is 127.0.0.1); empty when there is none.
std::string ListeningAddress(int port) {
    std::ifstream in("/proc/net/tcp");
    std::string line;
    // The first line holds the column titles.
    std::getline(in, line);
    char wanted[8];
    // The table writes ports as four hex digits: 8080 becomes "1F90". The highest port, 65535, is
    // "FFFF", so the buffer has room to spare.
    std::snprintf(wanted, sizeof wanted, "%04X", port);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        // State 0A is a listening socket; connections on the same port have other states and are
        // passed over. A server bound to all interfaces would show 00000000 here.
        if (state == "0A" && local.substr(local.find(':') + 1) == wanted) return local.substr(0, local.find(':'));
    }
    return {};
}

// The caller owns the returned socket and has to close it; on failure it is closed here and the
// result is -1.
int Connect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(DevServerBinary, StopsCleanlyOnSigintAndSigtermLettingHeldRequestsGo) {
    for (const int signal : {SIGINT, SIGTERM}) {
        const char* name = signal == SIGINT ? "SIGINT" : "SIGTERM";
        SCOPED_TRACE(name);
        TempDir dir;
        std::filesystem::create_directories(dir.File("maker/AdsMediation"));
        // The fault leaves requests under this prefix unanswered, so the signal arrives with one
        // still open.
        WriteFile(dir.File("faults.json").string(), R"([{"prefix": "/AdsMediation/", "hang": true}])");
        const std::string log = dir.File("requests.log").string();
        // Port 0 lets the system pick a free port, so the real one has to be read from the
        // start-up line.
        Process p = Spawn({"--root", dir.File("maker").string(), "--port", "0", "--faults",
                           dir.File("faults.json").string(), "--log", log},
                          dir);
        ASSERT_GT(p.pid, 0);
        const int port = WaitForPort(p.out);
        ASSERT_GT(port, 0) << ReadFile(p.out) << ReadFile(p.err);
        EXPECT_EQ(ListeningAddress(port), "0100007F") << "listens on loopback only by default";

        const int held = Connect(port);
        ASSERT_GE(held, 0);
        const std::string request = "GET /AdsMediation/com.citybus.game.json HTTP/1.1\r\nHost: x\r\n\r\n";
        ::send(held, request.data(), request.size(), MSG_NOSIGNAL);
        // Gives the server time to take in the request; a signal sent sooner could find nothing
        // held.
        std::this_thread::sleep_for(150ms);

        kill(p.pid, signal);
        // 0 means the server ended by itself: a hang would give -1 and a death by the signal 128
        // plus its number.
        EXPECT_EQ(WaitExit(p.pid, 3s), 0);
        char byte;
        // recv gives 0 when the other side has closed in good order, and -1 on a reset.
        EXPECT_EQ(::recv(held, &byte, 1, 0), 0) << "the held connection is closed, not left open";
        ::close(held);
        const std::string out = ReadFile(p.out);
        EXPECT_NE(out.find(std::string("stopping (") + name + ")"), std::string::npos) << out;
        // The held request counts although it got no answer; its log line has a dash for the
        // status and 0 bytes.
        EXPECT_NE(out.find("stopped after 1 requests"), std::string::npos) << out;
        EXPECT_NE(ReadFile(log).find("GET /AdsMediation/com.citybus.game.json - 0 B"), std::string::npos);
    }
}

TEST(DevServerBinary, RefusesBadCommandLinesWithExitCodeTwo) {
    TempDir dir;
    const std::string root = dir.File("maker").string();
    std::filesystem::create_directories(root);
    WriteFile(dir.File("broken.json").string(), "[{\"prefix\": \"/\", \"hang\": yes}]");
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "--root DIR is required"},
        {{"--root"}, "--root needs a value"},
        {{"--root", root, "--port", "http"}, "--port takes a number"},
        {{"--root", root, "--port", "70000"}, "--port takes a number"},
        {{"--root", root, "--verbose"}, "unknown option --verbose"},
        {{"--root", root, "--collect-path", "collect"}, "--collect-path must start with"},
        {{"--root", dir.File("missing").string()}, "is not a folder"},
        {{"--root", root, "--port", "0", "--faults", dir.File("broken.json").string()}, "faults file"},
        {{"--root", root, "--port", "0", "--faults", dir.File("none.json").string()}, "cannot be read"},
        {{"--root", root, "--port", "0", "--bind", "192.0.2.1"}, "cannot listen on 192.0.2.1"},
    };
    for (const auto& [args, message] : cases) {
        std::string err;
        EXPECT_EQ(RunDevServer(args, err), 2) << message;
        EXPECT_NE(err.find("citybus-devserver: "), std::string::npos) << err;
        EXPECT_NE(err.find(message), std::string::npos) << err;
    }
    std::string err;
    // Help wins over the missing --root, which by itself gives code 2.
    EXPECT_EQ(RunDevServer({"--help"}, err), 0);
}

}  // namespace
