/*
 * Blocks SIGINT and SIGTERM in the constructing thread, so that they stay pending until Wait()
 * takes one, and ignores SIGPIPE for the whole process.
 */
#include "app/http/stop_signals.h"

#include <pthread.h>

namespace app::http {

StopSignals::StopSignals() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

const char* StopSignals::Wait() const {
    int received = 0;
    while (sigwait(&signals_, &received) != 0) {
    }
    return received == SIGINT ? "SIGINT" : "SIGTERM";
}

}  // namespace app::http
