/*
 * Forks a child that takes the locks and reports one byte over a pipe, then blocks on a second
 * pipe until the parent closes its end.
 */
#include "tests/support/lock_holder.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace citybus::test {

LockHolder::LockHolder(const std::vector<std::filesystem::path>& databases) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
        close(ready[0]);
        // Without this the child would hold its own write end open, and its read below would never
        // see end of file.
        close(release[1]);
        char ok = 'y';
        std::vector<sqlite3*> held;
        for (const std::filesystem::path& p : databases) {
            sqlite3* db = nullptr;
            if (sqlite3_open(p.c_str(), &db) != SQLITE_OK ||
                sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
                ok = 'n';
            held.push_back(db);
        }
        if (write(ready[1], &ok, 1) != 1) _exit(1);
        char c;
        (void)!read(release[0], &c, 1);  // returns once the parent closes its end
        for (sqlite3* db : held) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        _exit(0);
    }
    // With the parent's copy closed, a child that dies before reporting gives a read of 0 bytes,
    // so locked_ becomes false.
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char ok = 'n';
    locked_ = read(ready[0], &ok, 1) == 1 && ok == 'y';
    close(ready[0]);
}

LockHolder::~LockHolder() { Release(); }

void LockHolder::Release() {
    if (pid_ <= 0) return;
    close(release_);
    // Waiting here means the rollback has run by the time the call returns.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace citybus::test
