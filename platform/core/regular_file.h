#pragma once
// Opening the files the game reads and writes (the log, settings, scripts,
// the ad sandbox, levels, the font, screenshots, a maker's documents).
// Anything may sit at a path a person names or a folder holds: a FIFO, whose
// open waits for a writer or reader that never comes; a device, which reads
// forever; a socket. Only regular files are opened, and the check never
// waits: any other kind is refused with its name, and the caller goes on as
// it does for a file that cannot be read or written.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace platform {

struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file) std::fclose(file);
    }
};
/// An open stream, closed when it goes.
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

enum class FileAccess {
    Read,     ///< an existing file, from its start
    Append,   ///< created when missing; every write goes to its end
    Replace,  ///< created when missing, emptied when not
};

/// `path` opened for `access` when it is a regular file (or, to append or
/// replace, when nothing is there yet); close-on-exec. Null otherwise, with
/// why in `error`: "is a FIFO, not a regular file" (a device, a socket, a
/// directory likewise), or "cannot be opened: <system reason>". A file of
/// another kind is never emptied, and its open never blocks.
FileHandle OpenRegularFile(const std::filesystem::path& path, FileAccess access, std::string& error);

/// The whole of the regular file at `path` in `text`. Empty on success,
/// otherwise why not: OpenRegularFile's reasons ("is a directory", "is a
/// FIFO, not a regular file", ...) or "cannot be read: <system reason>".
std::string ReadRegularFile(const std::filesystem::path& path, std::string& text);

}  // namespace platform
