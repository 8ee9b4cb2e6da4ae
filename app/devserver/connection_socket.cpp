/*
 * Finds a TCP connection of this process by its two addresses and holds it through a duplicate
 * descriptor. Find walks ForEachOnPort, which lists the process's descriptors by local port,
 * duplicates each and checks the duplicate before handing it on. End reads one end of a socket and
 * serves the port check as well as Local and Remote. The listing reads /proc/self/fd; where that
 * cannot be opened, nothing is found.
 */
#include "app/devserver/connection_socket.h"

#include <dirent.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace app::devserver {
namespace {

// An end of a socket: its host as getnameinfo writes it numerically (as
// httplib does for a Request) and its port; false for no IP socket.
bool End(int fd, bool peer, std::string* host, int& port) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    const int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len)
                        : ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    if (rc != 0) return false;
    if (addr.ss_family == AF_INET) port = ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port);
    else if (addr.ss_family == AF_INET6) port = ntohs(reinterpret_cast<const sockaddr_in6&>(addr).sin6_port);
    else return false;
    // With no host wanted the port is enough, which spares the listing a getnameinfo call per
    // descriptor.
    if (!host) return true;
    char text[NI_MAXHOST] = {};
    if (::getnameinfo(reinterpret_cast<const sockaddr*>(&addr), len, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
        return false;
    *host = text;
    return true;
}

// Files, pipes and Unix sockets give -1, which matches no port because ForEachOnPort turns away
// ports of 0 or less.
int LocalPort(int fd) {
    int port = -1;
    return End(fd, false, nullptr, port) ? port : -1;
}

// A TCP socket that was accepted or connected, not one that listens.
bool IsConnection(int fd) {
    int type = 0, listening = 0;
    socklen_t len = sizeof type;
    if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM) return false;
    // getsockopt writes the result's size back into len, so it is set anew for the second call.
    len = sizeof listening;
    return ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) == 0 && listening == 0;
}

// The descriptors of this process whose socket's local port is `port`.
std::vector<int> OnPort(int port) {
    std::vector<int> found;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return found;
    const int own = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        // Skips "." and "..", where strtol reads no digits, and the descriptor of this listing
        // itself, which closedir is about to close.
        if (end == entry->d_name || *end != '\0' || fd == own) continue;
        if (LocalPort(static_cast<int>(fd)) == port) found.push_back(static_cast<int>(fd));
    }
    ::closedir(dir);
    return found;
}

}  // namespace

ConnectionSocket::~ConnectionSocket() {
    if (fd_ >= 0) ::close(fd_);
}

ConnectionSocket::ConnectionSocket(ConnectionSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

ConnectionSocket& ConnectionSocket::operator=(ConnectionSocket&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

void ConnectionSocket::ForEachOnPort(int port, const std::function<void(const ConnectionSocket&)>& f) {
    if (port <= 0) return;
    for (const int fd : OnPort(port)) {
        // Checked again on the duplicate: the number may have been closed
        // and reused since it was listed.
        ConnectionSocket socket(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
        // A failed fcntl gives -1 and the socket tests false. The duplicate closes at the end of
        // this turn, so f must make its own to keep the connection.
        if (socket && LocalPort(socket.fd_) == port && IsConnection(socket.fd_)) f(socket);
    }
}

bool ConnectionSocket::Local(std::string& address, int& port) const { return End(fd_, false, &address, port); }

bool ConnectionSocket::Remote(std::string& address, int& port) const { return End(fd_, true, &address, port); }

ConnectionSocket ConnectionSocket::Find(const std::string& localAddr, int localPort, const std::string& remoteAddr,
                                        int remotePort) {
    ConnectionSocket found;
    if (localAddr.empty() || remoteAddr.empty()) return found;
    ForEachOnPort(localPort, [&](const ConnectionSocket& socket) {
        std::string local, remote;
        int ignored = 0, port = -1;
        if (found || !socket.Local(local, ignored) || local != localAddr || !socket.Remote(remote, port) ||
            remote != remoteAddr || port != remotePort)
            return;
        found = ConnectionSocket(::fcntl(socket.fd_, F_DUPFD_CLOEXEC, 0));
    });
    return found;
}

}  // namespace app::devserver
