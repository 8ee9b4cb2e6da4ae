#include "platform/core/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// What a file that is not a regular one is, for the refusal.
std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "is a directory";
    if (S_ISFIFO(mode)) return "is a FIFO, not a regular file";
    if (S_ISSOCK(mode)) return "is a socket, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a regular file";
    return "is not a regular file";
}

}  // namespace

FileHandle OpenRegularFile(const std::filesystem::path& path, FileAccess access, std::string& error) {
    // A socket cannot be opened at all and a FIFO's open would wait: both are
    // named before any open. The open itself never waits (O_NONBLOCK), never
    // empties (O_TRUNC waits for the check) and the check is made again on
    // what was opened, in case the path changed in between.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = KindOf(st.st_mode);
        return nullptr;
    }
    int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    const char* mode = "rb";
    switch (access) {
        case FileAccess::Read: flags |= O_RDONLY; break;
        case FileAccess::Append:
            flags |= O_WRONLY | O_CREAT | O_APPEND;
            mode = "ab";
            break;
        case FileAccess::Replace:
            flags |= O_WRONLY | O_CREAT;
            mode = "wb";
            break;
    }
    const int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) {
        error = std::string("cannot be opened: ") + std::strerror(errno);
        return nullptr;
    }
    auto fail = [&](std::string why) {
        ::close(fd);
        error = std::move(why);
        return nullptr;
    };
    if (::fstat(fd, &st) != 0) return fail(std::string("cannot be opened: ") + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return fail(KindOf(st.st_mode));
    if (access == FileAccess::Replace && ::ftruncate(fd, 0) != 0)
        return fail(std::string("cannot be emptied: ") + std::strerror(errno));
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
        return fail(std::string("cannot be opened: ") + std::strerror(errno));
    std::FILE* file = ::fdopen(fd, mode);
    if (!file) return fail(std::string("cannot be opened: ") + std::strerror(errno));
    return FileHandle(file);
}

std::string ReadRegularFile(const std::filesystem::path& path, std::string& text) {
    std::string error;
    const FileHandle file = OpenRegularFile(path, FileAccess::Read, error);
    if (!file) {
        // The callers' long-standing words for a file that is not there.
        if (error.rfind("cannot be opened: ", 0) == 0) error.replace(0, 17, "cannot be read:");
        return error;
    }
    std::string read;
    char buffer[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) read.append(buffer, n);
    if (std::ferror(file.get())) return std::string("cannot be read: ") + std::strerror(errno);
    text = std::move(read);
    return {};
}

}  // namespace platform
