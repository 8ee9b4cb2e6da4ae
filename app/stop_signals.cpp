/*
 * Turns stop signals into a blocking call: the constructor blocks them, so an early one stays
 * pending until Wait takes it.
 */
#include "app/stop_signals.h"

#include <pthread.h>

namespace app {

StopSignals::StopSignals() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

const char* StopSignals::Wait() {
    int received = 0;
    // A nonzero result is an error, with no signal taken, so it waits again.
    while (sigwait(&signals_, &received) != 0) {
    }
    return received == SIGINT ? "SIGINT" : "SIGTERM";
}

std::string HostAndPort(const std::string& address, int port) {
    return (address.find(':') != std::string::npos ? "[" + address + "]" : address) + ":" + std::to_string(port);
}

}  // namespace app
