/*
 * Holds one socket from constructor to destructor and never accepts on it.
 */
#include "tests/support/silent_server.h"

#include <unistd.h>

#include "tests/support/loopback_socket.h"

namespace citybus::test {

SilentServer::SilentServer() {
    int port = 0;
    fd_ = LoopbackSocket(port);
    // Without a socket port_ stays 0, so ok() is false.
    if (fd_ >= 0) port_ = port;
}

SilentServer::~SilentServer() {
    if (fd_ >= 0) ::close(fd_);
}

std::string SilentServer::Url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

}  // namespace citybus::test
