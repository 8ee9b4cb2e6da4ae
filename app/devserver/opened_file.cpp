/*
 * Opens one file without blocking and then works on the descriptor, not the path, so a later
 * rename or swap at that path changes nothing. The constructor stores the descriptor, or -1 on
 * failure, and with -1 every query comes back empty, null or false. IsRegular and ReadAll both go
 * through Stat, which keeps its first fstat result for the object's lifetime.
 */
#include "app/devserver/opened_file.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

namespace app::devserver {

namespace {

constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Reading a file the system saw written last would otherwise write its
// access time back: a journal entry per file that is served. The system
// allows it only to the file's owner; once refused, never asked again.
std::atomic<bool> gNoAtimeRefused{false};

int OpenWith(const std::string& path, OpenedFile::Symlinks symlinks, int flags) {
    if (symlinks == OpenedFile::Symlinks::kFollow) return ::open(path.c_str(), flags);
    // openat2 is called by number here and reports like open(): -1 with errno set. The struct
    // starts zeroed because the kernel rejects unknown bits. RESOLVE_NO_SYMLINKS covers every
    // component of the path, where O_NOFOLLOW would look only at the last.
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = RESOLVE_NO_SYMLINKS;
    return static_cast<int>(::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how));
}

int Open(const std::string& path, OpenedFile::Symlinks symlinks) {
    if (!gNoAtimeRefused.load(std::memory_order_relaxed)) {
        const int fd = OpenWith(path, symlinks, kOpenFlags | O_NOATIME);
        // Only EPERM earns a second try: a missing file would fail the same way without O_NOATIME.
        if (fd >= 0 || errno != EPERM) return fd;
        gNoAtimeRefused.store(true, std::memory_order_relaxed);
    }
    return OpenWith(path, symlinks, kOpenFlags);
}

}  // namespace

OpenedFile::OpenedFile(const std::string& path, Symlinks symlinks) : fd_(Open(path, symlinks)) {}

OpenedFile::~OpenedFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::string OpenedFile::RealPath() const {
    if (fd_ < 0) return {};
    char real[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    const ssize_t n = ::readlink(self.c_str(), real, sizeof real);
    // readlink adds no terminator and cuts silently, so a result that fills the buffer may be
    // incomplete and counts as unknown.
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof real) return {};
    return std::string(real, static_cast<std::size_t>(n));
}

const struct stat* OpenedFile::Stat() const {
    if (fd_ < 0) {
        errno = EBADF;
        return nullptr;
    }
    if (!statDone_) {
        statErrno_ = ::fstat(fd_, &stat_) == 0 ? 0 : errno;
        statDone_ = true;
    }
    if (statErrno_ == 0) return &stat_;
    // Sets errno again from the stored failure, since calls in between may have changed it and
    // ReadAll builds its message from it.
    errno = statErrno_;
    return nullptr;
}

bool OpenedFile::IsRegular() const {
    const struct stat* st = Stat();
    return st && S_ISREG(st->st_mode);
}

bool OpenedFile::ReadAll(std::size_t maxBytes, std::string& out, std::string& error) const {
    out.clear();
    const struct stat* status = Stat();
    if (!status) {
        error = std::strerror(errno);
        return false;
    }
    const struct stat& st = *status;
    if (!S_ISREG(st.st_mode)) {
        error = "not a regular file";
        return false;
    }
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        error = "larger than " + std::to_string(maxBytes >> 20) + " MiB";
        return false;
    }
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got = ::read(fd_, out.data() + done, out.size() - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = std::strerror(errno);
            out.clear();
            return false;
        }
        if (got == 0) break;  // shrank while being read
        done += static_cast<std::size_t>(got);
    }
    // The buffer was sized by fstat: a 100-byte file that shrank to 60 gives 60 bytes, and one
    // that grew still gives 100, so the cap holds.
    out.resize(done);
    return true;
}

}  // namespace app::devserver
