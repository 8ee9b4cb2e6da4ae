#pragma once
// A connection of this process's HTTP server, found by its addresses.
//
// httplib gives a handler the two ends of its request's connection
// (Request::local_addr, local_port, remote_addr, remote_port) but not the
// socket, and the devserver needs the socket to do what a broken server does
// to a connection: close it without an answer, hold it until the client
// gives up, end its waits when the server stops. The socket is looked up
// among the process's descriptors and held through a duplicate of its own,
// closed with the object: the thread serving the connection may close its
// descriptor meanwhile (and the number be reused), and this never acts on
// another socket than the one that matched.
#include <functional>
#include <string>

namespace app::devserver {

class ConnectionSocket {
public:
    ConnectionSocket() = default;
    ~ConnectionSocket();
    ConnectionSocket(ConnectionSocket&& other) noexcept;
    ConnectionSocket& operator=(ConnectionSocket&& other) noexcept;
    ConnectionSocket(const ConnectionSocket&) = delete;
    ConnectionSocket& operator=(const ConnectionSocket&) = delete;

    /// The TCP connection between `localAddr:localPort` and
    /// `remoteAddr:remotePort` (numeric hosts, written as httplib writes
    /// them); none when this process has no such socket.
    static ConnectionSocket Find(const std::string& localAddr, int localPort, const std::string& remoteAddr,
                                 int remotePort);
    /// Calls `f` with every connected (not listening) TCP socket of this
    /// process whose local port is `port`: the connections a server
    /// listening there accepted.
    static void ForEachOnPort(int port, const std::function<void(const ConnectionSocket&)>& f);

    /// Its ends: numeric host and port, as httplib writes them; false when
    /// the system cannot tell (no socket, or not connected any more).
    bool Local(std::string& address, int& port) const;
    bool Remote(std::string& address, int& port) const;

    explicit operator bool() const { return fd_ >= 0; }
    /// The duplicate descriptor; -1 for none.
    int Fd() const { return fd_; }

private:
    explicit ConnectionSocket(int fd) : fd_(fd) {}

    int fd_ = -1;
};

}  // namespace app::devserver
