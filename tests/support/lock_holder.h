#pragma once
// Another process holding the write locks of SQLite databases, for tests of
// what a store does while it cannot write.
#include <sys/types.h>

#include <filesystem>
#include <vector>

namespace citybus::test {

/// Forks a process that opens each database and holds its write lock (an
/// immediate transaction) until Release() or destruction.
class LockHolder {
public:
    explicit LockHolder(const std::vector<std::filesystem::path>& databases);
    ~LockHolder();
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    /// Whether every lock was taken.
    bool Locked() const { return locked_; }
    /// Lets the holder go and waits for it; the locks go with it.
    void Release();

private:
    pid_t pid_ = -1;
    int release_ = -1;
    bool locked_ = false;
};

}  // namespace citybus::test
