#pragma once
// A file the devserver reads because someone named it (a request path, the
// faults file), opened so that nothing at that path can block the server:
// open() never waits (a FIFO without a writer, a device), only a regular
// file is read, and what is read is capped. The descriptor closes with the
// object.
#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace app::devserver {

class OpenedFile {
public:
    enum class Symlinks {
        kFollow,
        /// The open fails (ELOOP) when any part of the path is a symlink, and
        /// also where the system cannot open that way; then the file lies
        /// exactly where a path without "." or ".." segments says.
        kRefuse,
    };

    /// Opens `path` for reading without waiting; IsOpen() says whether it did,
    /// and errno is left as open() set it.
    explicit OpenedFile(const std::string& path, Symlinks symlinks = Symlinks::kFollow);
    ~OpenedFile();
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    /// Where the open file really is (every symlink followed); empty when
    /// that cannot be told.
    std::string RealPath() const;
    /// A regular file (not a folder, FIFO, socket or device).
    bool IsRegular() const;
    /// The whole file into `out`; false with the reason in `error` when it is
    /// not a regular file, is larger than `maxBytes` or cannot be read.
    bool ReadAll(std::size_t maxBytes, std::string& out, std::string& error) const;

private:
    /// The file's status, asked once (its type cannot change while it is
    /// open); null with errno set when it cannot be had.
    const struct stat* Stat() const;

    int fd_ = -1;
    mutable bool statDone_ = false;
    mutable int statErrno_ = 0;  // fstat's errno; 0 when it succeeded
    mutable struct stat stat_ {};
};

}  // namespace app::devserver
