#pragma once
// A file the devserver reads because someone named it (a request path, the
// faults file), opened so that nothing at that path can block the server:
// open() never waits (a FIFO without a writer, a device), only a regular
// file is read, and what is read is capped. The descriptor closes with the
// object.
#include <cstddef>
#include <filesystem>
#include <string>

namespace app::devserver {

class OpenedFile {
public:
    /// Opens `path` for reading without waiting; IsOpen() says whether it did,
    /// and errno is left as open() set it.
    explicit OpenedFile(const std::filesystem::path& path);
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
    int fd_ = -1;
};

}  // namespace app::devserver
