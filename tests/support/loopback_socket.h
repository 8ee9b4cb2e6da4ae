#pragma once
// A TCP socket of the tests' own servers and ports: on 127.0.0.1, at a port
// the kernel picks.

namespace citybus::test {

/// Binds a new socket to 127.0.0.1 at a free port and, when `listen`, listens
/// on it with the largest backlog. Its descriptor (close-on-exec), with its
/// port in `port`; -1 when any step failed (nothing is left open then).
int LoopbackSocket(int& port, bool listen = true);

}  // namespace citybus::test
