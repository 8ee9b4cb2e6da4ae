// The citybus-devserver binary: its command line, the loopback default, a
// clean stop on SIGINT and SIGTERM with a request still held by a fault, and
// what a maker's folder, a second server or idle clients can do to it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/e2e/run_binary.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace {

using citybus::test::ReadFile;
using citybus::test::SpawnProcess;
using citybus::test::TempDir;
using citybus::test::WriteFile;
using namespace std::chrono_literals;

// A wall-clock bound that only catches "never", times the build's slowdown.
constexpr std::chrono::milliseconds Forever(int seconds = 10) {
    // The implicit conversion from seconds to milliseconds is exact: the default of 10 with a
    // scale of 3 gives 30000 ms.
    return std::chrono::seconds(seconds * CITYBUS_TEST_TIME_SCALE);
}

std::string DevServerBinary() {
    const char* dir = std::getenv("CITYBUS_BUILD_DIR");
    return std::string(dir ? dir : ".") + "/citybus-devserver";
}

// A pid of -1 means there is nothing to signal or wait for. The output goes to files, not pipes,
// so it can be read while the process runs and after it has ended.
struct Process {
    pid_t pid = -1;
    std::string out, err;  // file paths
};

// The output files have fixed names inside `io`, so two processes that are alive together need two
// folders, and `io` must live until their output has been read.
Process Spawn(const std::vector<std::string>& args, const TempDir& io) {
    Process p;
    p.out = io.File("out").string();
    p.err = io.File("err").string();
    std::vector<std::string> argv = {DevServerBinary()};
    argv.insert(argv.end(), args.begin(), args.end());
    p.pid = SpawnProcess(argv, p.out, p.err);
    return p;
}

// The exit code, or -1 if the process is still running after `limit` (it is
// killed then).
int WaitExit(pid_t pid, std::chrono::milliseconds limit) {
    // The steady clock keeps the limit right even if the system time is changed during a run.
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    int status = 0;
    // With WNOHANG waitpid returns 0 while the child is still running, and the pid once it has
    // been reaped. After that the pid must not be signalled or waited for again.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > giveUp) {
            kill(pid, SIGKILL);
            // This wait blocks, but SIGKILL cannot be ignored, so it is short. It reaps the child
            // so that no zombie is left behind.
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(5ms);
    }
    // A death by signal becomes 128 plus its number, as shells report it: a segmentation fault
    // (11) gives 139, which cannot pass for the 0 or 2 that the tests expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// For command lines that should end by themselves. The error text is read after the exit, so it is
// complete, and a server that starts up and keeps running gives -1 once Forever() has passed.
int RunDevServer(const std::vector<std::string>& args, std::string& err) {
    TempDir io;
    Process p = Spawn(args, io);
    const int code = WaitExit(p.pid, Forever());
    err = ReadFile(p.err);
    return code;
}

// The port from the start-up line "... serving DIR on http://127.0.0.1:PORT".
int WaitForPort(const std::string& outFile) {
    // The tests pass port 0 and let the system choose, so this line of output is how they learn
    // the port. The dots of the address are escaped to match literally.
    const std::regex serving(R"(serving .* on http://127\.0\.0\.1:(\d+))");
    const auto giveUp = std::chrono::steady_clock::now() + Forever();
    do {
        std::smatch m;
        // The match keeps iterators into this string, so the string needs a name and must outlive
        // the use of m[1].
        const std::string out = ReadFile(outFile);
        if (std::regex_search(out, m, serving)) return std::stoi(m[1]);
        std::this_thread::sleep_for(5ms);
    } while (std::chrono::steady_clock::now() < giveUp);
    return -1;
}

// Waits until `file` holds `text`.
bool WaitForText(const std::string& file, const std::string& text) {
    // The file belongs to another process and may lag behind what a client has already seen, so it
    // is read again from the start every 5 ms until the text turns up.
    const auto giveUp = std::chrono::steady_clock::now() + Forever();
    do {
        if (ReadFile(file).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(5ms);
    } while (std::chrono::steady_clock::now() < giveUp);
    return false;
}

// The local address of the socket listening on `port`, from /proc/net/tcp
// ("0100007F" is 127.0.0.1); empty when there is none.
std::string ListeningAddress(int port) {
    std::ifstream in("/proc/net/tcp");
    std::string line;
    // The first line holds the column titles.
    std::getline(in, line);
    char wanted[8];
    // The table writes ports as four upper-case hex digits, so 8080 is looked up as 1F90. The
    // largest port, 65535, is FFFF and still fits the buffer with its end mark.
    std::snprintf(wanted, sizeof wanted, "%04X", port);
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        // State 0A is a listening socket. Without that test an accepted connection, which has the
        // same local port, could be taken for the listener.
        if (state == "0A" && local.substr(local.find(':') + 1) == wanted) return local.substr(0, local.find(':'));
    }
    return {};
}

int Connect(int port) {
    // The descriptor is closed on exec, so a server spawned later cannot inherit it and hold the
    // connection open after the test has closed its end. The caller owns what is returned.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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

// Reads from `fd` until `done` holds for what arrived, the server closes
// the connection, or Forever() passes. True when the server closed it.
bool Receive(int fd, std::string& received, const std::function<bool(const std::string&)>& done = {}) {
    // One deadline covers the whole call, so a server that sends a byte now and then cannot
    // stretch it.
    const auto giveUp = std::chrono::steady_clock::now() + Forever();
    // The condition is tested before the first read, and new bytes are appended to what `received`
    // already holds. Without a `done` the loop runs until the connection ends or time is up.
    while (!(done && done(received))) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        // The remaining time is checked before poll because a negative timeout would make poll
        // wait without limit.
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // Zero is an orderly end and a negative result an error such as a reset; both count as
        // closed by the server.
        if (n <= 0) return true;
        received.append(buf, static_cast<size_t>(n));
    }
    return false;
}

// A GET with "Connection: close": the status (0: none) and the body.
std::pair<int, std::string> Get(int port, const std::string& target) {
    const int fd = Connect(port);
    if (fd < 0) return {0, ""};
    // Asking the server to close lets Receive use the end of the connection as the end of the
    // answer, so no Content-Length has to be parsed.
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string bytes;
    Receive(fd, bytes);
    ::close(fd);
    const auto end = bytes.find("\r\n\r\n");
    if (!bytes.starts_with("HTTP/1.1 ") || end == std::string::npos) return {0, ""};
    // The status starts after the nine characters of "HTTP/1.1 ", and atoi stops at the space
    // behind it: "HTTP/1.1 404 Not Found" gives 404. The body starts after the four characters of
    // the blank line.
    return {std::atoi(bytes.c_str() + 9), bytes.substr(end + 4)};
}

// True while the server keeps the connection open (nothing to read, no end).
bool StillOpen(int fd) {
    char byte;
    // Peeking leaves a waiting byte in place for a later Receive, and MSG_DONTWAIT makes the call
    // return at once. A closed connection yields 0 here and waiting data yields 1, so neither
    // counts as open.
    const ssize_t n = ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

TEST(DevServerBinary, StopsCleanlyOnSigintAndSigtermLettingHeldRequestsGo) {
    for (const int signal : {SIGINT, SIGTERM}) {
        const char* name = signal == SIGINT ? "SIGINT" : "SIGTERM";
        SCOPED_TRACE(name);
        TempDir dir;
        std::filesystem::create_directories(dir.File("maker/AdsMediation"));
        // JSON allows leading blanks, so the file stays valid while growing to 102 bytes. At one
        // byte a second that is far longer than the 10 s that Forever() allows at a scale of 1.
        WriteFile(dir.File("maker/AdsMediation/com.citybus.game.json").string(), std::string(100, ' ') + "{}");
        WriteFile(dir.File("faults.json").string(), R"([{"prefix": "/AdsMediation/", "dripBytesPerSecond": 1}])");
        const std::string log = dir.File("requests.log").string();
        Process p = Spawn({"--root", dir.File("maker").string(), "--port", "0", "--faults",
                           dir.File("faults.json").string(), "--log", log},
                          dir);
        ASSERT_GT(p.pid, 0);
        const int port = WaitForPort(p.out);
        ASSERT_GT(port, 0) << ReadFile(p.out) << ReadFile(p.err);
        EXPECT_EQ(ListeningAddress(port), "0100007F") << "listens on loopback only by default";

        // Held: the answer's head has come, its body drips for 100 s.
        const int held = Connect(port);
        ASSERT_GE(held, 0);
        const std::string request = "GET /AdsMediation/com.citybus.game.json HTTP/1.1\r\nHost: x\r\n\r\n";
        ::send(held, request.data(), request.size(), MSG_NOSIGNAL);
        std::string received;
        // Stops at the end of the head, so the signal below arrives while the body is still on its
        // way.
        Receive(held, received, [](const std::string& r) { return r.find("\r\n\r\n") != std::string::npos; });
        ASSERT_TRUE(received.starts_with("HTTP/1.1 200 ")) << received;

        kill(p.pid, signal);
        // A server that waited for the slow body to finish would overrun the limit, be killed and
        // give -1.
        EXPECT_EQ(WaitExit(p.pid, Forever()), 0);
        // No condition is passed, so true means that the connection really ended and not that
        // enough bytes had come.
        EXPECT_TRUE(Receive(held, received)) << "the held connection is closed, not left open";
        ::close(held);
        const std::string out = ReadFile(p.out);
        EXPECT_NE(out.find(std::string("stopping (") + name + ")"), std::string::npos) << out;
        // The request that was cut short is counted, and the check below wants it in the log with
        // its 200 as well.
        EXPECT_NE(out.find("stopped after 1 requests"), std::string::npos) << out;
        EXPECT_NE(ReadFile(log).find("GET /AdsMediation/com.citybus.game.json 200 "), std::string::npos)
            << ReadFile(log);
    }
}

// A maker's folder served by the binary, keeping at its top what the server
// keeps to itself, as examples/maker does: the faults file and the
// collected batches (players' events).
constexpr const char* kCollected = R"({"received":"2026-01-01T00:00:00.000Z","events":["player 7 bought"]})";
// The list is empty, so no fault applies to the requests; the words in the comment line are what
// the leak checks search for in the answers.
constexpr const char* kFaults = "// the maker's own faults\n[]\n";

// A folder and a running server for one row of the table. The port stays -1 if the start-up line
// did not appear, so check Port() before sending requests.
class ServedFolder {
public:
    ServedFolder() {
        for (const char* folder : {"AdsMediation", "QXAnalytics", "CrossPromotion/Icons"})
            std::filesystem::create_directories(Root() / folder);
        WriteFile((Root() / "AdsMediation/com.citybus.game.json").string(), R"({"AllEnabled": true})");
        WriteFile(Faults(), kFaults);
        WriteFile((Root() / "collected.jsonl").string(), std::string(kCollected) + "\n");
        // The files above must exist before this, since the server is given their paths at start.
        // The faults file lies inside the root, while the log and the output lie outside it.
        process_ = Spawn({"--root", Root().string(), "--port", "0", "--faults", Faults(), "--log", Log()}, io_);
        port_ = WaitForPort(process_.out);
    }
    ~ServedFolder() {
        // A limit of 0 ms means one look and then SIGKILL. The guard matters: a pid of -1 would
        // make kill address all processes the user may signal, and waitpid any child.
        if (process_.pid > 0) WaitExit(process_.pid, 0ms);  // kills what is left
    }
    std::filesystem::path Root() const { return dir_.File("maker"); }
    std::string Faults() const { return (Root() / "faults.json").string(); }
    std::string Log() const { return dir_.File("requests.log").string(); }
    std::string Out() const { return ReadFile(process_.out) + ReadFile(process_.err); }
    int Port() const { return port_; }
    const TempDir& Dir() const { return dir_; }
    /// SIGTERM; the exit code, or -1 when it did not end within Forever().
    int Stop() {
        ::kill(process_.pid, SIGTERM);
        const int code = WaitExit(process_.pid, Forever());
        // The pid has been reaped and the system may give it to another process, so the destructor
        // must not use it.
        process_.pid = -1;
        return code;
    }

private:
    // The destructor's body ends the server before these folders are destroyed.
    TempDir dir_, io_;
    Process process_;
    int port_ = -1;
};

struct Hostile {
    const char* name;
    std::function<void(ServedFolder&)> run;
};

TEST(DevServerBinary, AHostileFolderSecondServerFifoOrIdleCrowdNeitherLeaksNorBlocksIt) {
    const std::vector<Hostile> rows = {
        {"links from the served folders to the root's own files",
         [](ServedFolder& s) {
             const std::filesystem::path root = s.Root();
             // A relative link is resolved from the folder that holds it, so this one leads to
             // collected.jsonl at the top of the root.
             std::filesystem::create_symlink("../collected.jsonl", root / "QXAnalytics/c.json");
             std::filesystem::create_symlink("../faults.json", root / "AdsMediation/f.json");
             // Two levels up from Icons is the root itself, so this link exposes the whole folder
             // and the file is reached through a directory instead of by a direct link.
             std::filesystem::create_symlink("../..", root / "CrossPromotion/Icons/up");
             for (const char* target : {"/QXAnalytics/c.json", "/AdsMediation/f.json", "/CrossPromotion/Icons/up/collected.jsonl"}) {
                 const auto [status, body] = Get(s.Port(), target);
                 EXPECT_EQ(status, 404) << target;
                 EXPECT_EQ(body.find("player 7"), std::string::npos) << target;
                 EXPECT_EQ(body.find("maker's own"), std::string::npos) << target;
                 // The count below reads the log once, so the line of each target is waited for
                 // here.
                 EXPECT_TRUE(WaitForText(s.Log(), std::string("GET ") + target + " 404 "));
             }
             std::istringstream log(ReadFile(s.Log()));
             int refused = 0;
             for (std::string line; std::getline(log, line);)
                 refused += line.find("refused: symlink leaves the served folders") != std::string::npos;
             EXPECT_EQ(refused, 3) << ReadFile(s.Log());
             EXPECT_EQ(Get(s.Port(), "/AdsMediation/com.citybus.game.json").first, 200) << "the folder is still served";
         }},
        {"a second server on the same port",
         [](ServedFolder& s) {
             TempDir io;
             Process second = Spawn({"--root", s.Root().string(), "--port", std::to_string(s.Port())}, io);
             EXPECT_EQ(WaitExit(second.pid, Forever()), 2) << "it must not listen beside the first";
             EXPECT_NE(ReadFile(second.err).find("cannot listen on 127.0.0.1:" + std::to_string(s.Port())),
                       std::string::npos)
                 << ReadFile(second.err);
             // Each GET opens a connection of its own, so the first server must still be accepting
             // after the second one's failed start.
             for (int i = 0; i < 8; ++i) EXPECT_EQ(Get(s.Port(), "/AdsMediation/com.citybus.game.json").first, 200);
         }},
        {"a FIFO at the faults path",
         [](ServedFolder& s) {
             // At start: refused, not waited on.
             const std::string fifo = s.Dir().File("fifo.json").string();
             // Opening a FIFO for reading normally blocks until a writer comes. A server that did
             // so would never exit, and RunDevServer would return -1 instead of 2.
             ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
             std::string err;
             EXPECT_EQ(RunDevServer({"--root", s.Root().string(), "--port", "0", "--faults", fifo}, err), 2);
             EXPECT_NE(err.find("faults file " + fifo + ": cannot be read (not a regular file)"), std::string::npos)
                 << err;
             // While serving: the reload keeps the faults, and the stop below is not held.
             std::filesystem::rename(fifo, s.Faults());
             // The rename has put the FIFO in place of the regular file in one step. No request is
             // sent before this wait, so the server has to notice the change by itself.
             EXPECT_TRUE(WaitForText(s.Log(), "error: faults file " + s.Faults() + ": cannot be read (not a regular file)"))
                 << ReadFile(s.Log());
             EXPECT_EQ(Get(s.Port(), "/AdsMediation/com.citybus.game.json").first, 200);
         }},
        {"300 idle connections",
         [](ServedFolder& s) {
             std::vector<int> idle;
             for (int i = 0; i < 300; ++i) {
                 const int fd = Connect(s.Port());
                 // A failed ASSERT in a row leaves the lambda but not the test, so the loop below
                 // still stops this server and goes on to the next row.
                 ASSERT_GE(fd, 0) << i;
                 idle.push_back(fd);
             }
             EXPECT_EQ(Get(s.Port(), "/AdsMediation/com.citybus.game.json").first, 200);
             int open = 0;
             // Counted right after the answer, so that connections closed later for their silence
             // do not lower the number.
             for (const int fd : idle) open += StillOpen(fd);
             EXPECT_EQ(open, 300) << "the request was answered only once idle connections had been closed";
             // And they do not stay: each is closed for its silence.
             int closed = 0;
             for (const int fd : idle) {
                 std::string nothing;
                 // Blocks until the server ends this connection. Each call has its own deadline,
                 // and connections that were closed in the meantime return at once.
                 closed += Receive(fd, nothing);
                 ::close(fd);
             }
             EXPECT_EQ(closed, 300);
         }},
    };
    for (const Hostile& row : rows) {
        SCOPED_TRACE(row.name);
        // A new folder and server for each row, so the links, the FIFO or the crowd of one row
        // cannot affect the next.
        ServedFolder served;
        ASSERT_GT(served.Port(), 0) << served.Out();
        row.run(served);
        // Stop comes before the check of the output because the closing line is written on the way
        // out.
        EXPECT_EQ(served.Stop(), 0) << "it stops cleanly, and promptly\n" << served.Out();
        EXPECT_NE(served.Out().find("citybus-devserver: stopped after "), std::string::npos) << served.Out();
    }
}

TEST(DevServerBinary, RefusesBadCommandLinesWithExitCodeTwo) {
    TempDir dir;
    const std::string root = dir.File("maker").string();
    std::filesystem::create_directories(root);
    // The bare word yes is not a JSON value, so the file exists and can be read but does not
    // parse.
    WriteFile(dir.File("broken.json").string(), "[{\"prefix\": \"/\", \"hang\": yes}]");
    // Pairs of arguments and a piece of the expected message. 70000 lies above the highest port,
    // 65535, and +5 is a form that many number parsers accept. The last address is reserved for
    // documentation, so no local interface should have it and listening fails.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "--root DIR is required"},
        {{"--root"}, "--root needs a value"},
        {{"--root", root, "--port", "http"}, "--port takes a number"},
        {{"--root", root, "--port", "70000"}, "--port takes a number"},
        {{"--root", root, "--port", "+5"}, "--port takes a number"},
        {{"--root", root, "--verbose"}, "unknown option --verbose"},
        {{"--root", root, "--collect-path", "collect"}, "--collect-path must start with"},
        {{"--root", dir.File("missing").string()}, "is not a folder"},
        {{"--root", root, "--port", "0", "--faults", dir.File("broken.json").string()}, "faults file"},
        {{"--root", root, "--port", "0", "--faults", dir.File("none.json").string()}, "cannot be read"},
        {{"--root", root, "--port", "0", "--bind", "192.0.2.1"}, "cannot listen on 192.0.2.1"},
    };
    for (const auto& [args, message] : cases) {
        std::string err;
        // A command line that is wrongly accepted starts a server, which shows up here as -1 after
        // the full wait.
        EXPECT_EQ(RunDevServer(args, err), 2) << message;
        EXPECT_NE(err.find("citybus-devserver: "), std::string::npos) << err;
        EXPECT_NE(err.find(message), std::string::npos) << err;
    }
    std::string err;
    // Help succeeds without --root, although an empty command line is refused for lacking it.
    EXPECT_EQ(RunDevServer({"--help"}, err), 0);
}

}  // namespace
