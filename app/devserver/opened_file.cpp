#include "app/devserver/opened_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace app::devserver {

OpenedFile::OpenedFile(const std::filesystem::path& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)) {}

OpenedFile::~OpenedFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::string OpenedFile::RealPath() const {
    if (fd_ < 0) return {};
    char real[PATH_MAX];
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    const ssize_t n = ::readlink(self.c_str(), real, sizeof real);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof real) return {};
    return std::string(real, static_cast<std::size_t>(n));
}

bool OpenedFile::IsRegular() const {
    struct stat st{};
    return fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
}

bool OpenedFile::ReadAll(std::size_t maxBytes, std::string& out, std::string& error) const {
    out.clear();
    struct stat st{};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) {
        error = std::strerror(fd_ < 0 ? EBADF : errno);
        return false;
    }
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
    out.resize(done);
    return true;
}

}  // namespace app::devserver
