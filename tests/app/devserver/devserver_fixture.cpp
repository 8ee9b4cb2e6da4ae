/*
 * Runs a devserver for one test inside a temporary folder and gives the test ways to talk to it
 * and watch it. The constructor fills in the options and Start builds the server from them, so a
 * test that changes an option must do so before Start. Requests go over a plain socket, which
 * keeps the exact bytes and their timing. The log file is the way back: WaitForLogLine rereads it
 * until a line turns up, for instance after RewriteFaults.
 */
#include "tests/app/devserver/devserver_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace citybus::test {

// Binary mode keeps the bytes as given. The stream closes on return, so a request made afterwards
// finds the new text.
void WriteText(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A missing file gives no lines, so the log can be polled before it exists.
std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string RawResponse::Header(std::string_view name) const {
    std::istringstream in(headers);
    for (std::string line; std::getline(in, line);) {
        // getline splits at "\n" and leaves the "\r" of the header line behind.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto colon = line.find(':');
        // The colon must stand right after a name of this length, which rules out longer names and
        // keeps line[i] below in range.
        if (colon == std::string::npos || colon != name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size(); ++i) {
            same = same && std::tolower(static_cast<unsigned char>(line[i])) ==
                               std::tolower(static_cast<unsigned char>(name[i]));
        }
        if (same) return line.substr(line.find_first_not_of(' ', colon + 1));
    }
    return {};
}

// If the connection fails, the result keeps its defaults: not connected, neither closed nor timed
// out, status 0.
RawResponse RawExchange(int port, std::string_view request, std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    RawResponse r;
    const auto start = Clock::now();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (fd >= 0) ::close(fd);
        return r;
    }
    r.connected = true;
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    auto since = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start); };
    for (;;) {
        const auto left = limit - since();
        if (left.count() <= 0) {
            r.timedOut = true;
            break;
        }
        pollfd p{fd, POLLIN, 0};
        // Zero is a timeout and a negative value an error such as an interrupting signal. Either
        // way the loop goes round and the time left decides.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // Zero is an orderly close and a negative value a reset; both count as ended by the
        // server.
        if (n <= 0) {
            r.closedByServer = true;
            break;
        }
        // firstByte starts at -1, so it is set once, while lastByte moves with every read.
        if (r.firstByte.count() < 0) r.firstByte = since();
        r.lastByte = since();
        r.bytes.append(buf, static_cast<size_t>(n));
    }
    r.elapsed = since();
    ::close(fd);

    const auto end = r.bytes.find("\r\n\r\n");
    if (r.bytes.starts_with("HTTP/1.1 ") && end != std::string::npos) {
        // "HTTP/1.1 " is 9 characters long, so the code starts at offset 9.
        r.status = std::atoi(r.bytes.c_str() + 9);
        const auto firstLine = r.bytes.find("\r\n");
        r.headers = r.bytes.substr(firstLine + 2, end - firstLine - 2);
        r.body = r.bytes.substr(end + 4);
    }
    return r;
}

RawResponse RawGet(int port, std::string_view target, std::chrono::milliseconds limit) {
    return RawExchange(port, "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
                       limit);
}

// The log and the faults file lie beside root_, not in it. Port 0 lets the system choose a free
// port, which Port() tells after the start.
DevServerFixture::DevServerFixture() : root_(dir_.File("maker")) {
    std::filesystem::create_directories(root_);
    options.root = root_;
    options.port = 0;
    options.logFile = LogFile();
    options.faultsPollInterval = std::chrono::milliseconds(20);
}

// Some tests have stopped the server already, so Stop must bear a second call.
DevServerFixture::~DevServerFixture() {
    if (server_) server_->Stop();
}

void DevServerFixture::Start(std::string_view faults) {
    if (!faults.empty()) {
        WriteText(FaultsFile(), faults);
        options.faultsFile = FaultsFile();
    }
    server_ = std::make_unique<app::devserver::DevServer>(options);
    std::string error;
    ASSERT_TRUE(server_->Start(&error)) << error;
}

// Counts matching lines from the top of the log, starting at 1. Each pass rereads the whole file,
// so the count starts afresh.
std::string DevServerFixture::WaitForLogLine(std::string_view text, std::size_t occurrence) const {
    const auto giveUp = std::chrono::steady_clock::now() + Forever();
    do {
        std::size_t seen = 0;
        for (const std::string& line : LogLines()) {
            if (line.find(text) != std::string::npos && ++seen == occurrence) return line;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < giveUp);
    return {};
}

void DevServerFixture::RewriteFaults(std::string_view text) {
    // Saved the way editors do, under a new inode, so the change is seen
    // even within the file system's time-stamp granularity.
    const auto next = dir_.File("faults.json.new");
    WriteText(next, text);
    std::filesystem::rename(next, FaultsFile());
}

}  // namespace citybus::test
