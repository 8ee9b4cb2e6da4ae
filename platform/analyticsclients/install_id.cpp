/*
 * Makes the random identifier of a data folder and keeps it in a file there. ForDataFolder reads
 * the file first; when that yields nothing well-formed, it writes a new identifier to a temporary
 * file beside it, puts that in place and reads the file again. What it returns is therefore what
 * the folder holds, which may be another process's identifier.
 */
#include "platform/analyticsclients/install_id.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "platform/core/debug.h"

namespace platform {
namespace {

constexpr std::size_t kDigits = 32;

// The first line of `path`, at most a little more than an identifier.
std::optional<std::string> FirstLine(const std::filesystem::path& path) {
    // O_NOFOLLOW makes the open fail when the file itself is a symbolic link, so a link counts as
    // no identifier.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    // Two bytes beyond the 32 digits: a line of 33 characters arrives as 33 and fails the length
    // check, instead of being cut to a well-formed 32.
    char buffer[kDigits + 2];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n < 0) return std::nullopt;
    std::string text(buffer, static_cast<std::size_t>(n));
    if (const auto end = text.find('\n'); end != std::string::npos) text.resize(end);
    return text;
}

// Writes `id` to a file of its own in `dir`, flushed; empty on failure.
std::filesystem::path WriteTemporary(const std::filesystem::path& dir, const std::string& id, std::string& error) {
    const std::filesystem::path tmp = dir / (std::string(InstallId::kFileName) + ".tmp-" + RandomHexId().substr(0, 8));
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return {};
    }
    const std::string line = id + "\n";
    // The flush comes before the file gets its final name, so that name does not appear ahead of
    // the contents.
    const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
    if (!ok) error = std::strerror(errno);
    ::close(fd);
    if (!ok) {
        ::unlink(tmp.c_str());
        return {};
    }
    return tmp;
}

}  // namespace

std::string RandomHexId() {
    std::random_device device;
    std::uniform_int_distribution<unsigned> nibble(0, 15);
    std::string id(kDigits, '0');
    for (char& c : id) c = "0123456789abcdef"[nibble(device)];
    return id;
}

bool InstallId::IsWellFormed(std::string_view id) {
    if (id.size() != kDigits) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::optional<std::string> InstallId::Read(const std::filesystem::path& dataDir) {
    std::optional<std::string> id = FirstLine(dataDir / kFileName);
    if (id && IsWellFormed(*id)) return id;
    return std::nullopt;
}

std::string InstallId::ForDataFolder(const std::filesystem::path& dataDir) {
    if (std::optional<std::string> id = Read(dataDir)) return *id;
    const std::filesystem::path path = dataDir / kFileName;
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link also counts as present and is
    // replaced by rename; link() would refuse the occupied name.
    const bool damaged = std::filesystem::exists(std::filesystem::symlink_status(path, ec));
    const std::string made = RandomHexId();
    std::string error;
    const std::filesystem::path tmp = WriteTemporary(dataDir, made, error);
    if (tmp.empty()) {
        Debug::LogWarning("Analytics: cannot store the install identifier in " + path.string() + " (" + error +
                          "); this run's events carry one for this run only");
        return made;
    }
    // link() never replaces: of two games making one at once, the first
    // stays. A damaged file is replaced whole.
    const bool placed = damaged ? ::rename(tmp.c_str(), path.c_str()) == 0 : ::link(tmp.c_str(), path.c_str()) == 0;
    // Saved at once, because the unlink below may overwrite errno.
    const int placeError = errno;
    ::unlink(tmp.c_str());
    if (damaged && placed)
        Debug::LogWarning("Analytics: " + path.string() + " held no install identifier; a new one replaces it");
    // If another game placed its file first, our link() failed and this returns that game's
    // identifier.
    if (std::optional<std::string> id = Read(dataDir)) return *id;
    Debug::LogWarning("Analytics: cannot store the install identifier in " + path.string() + " (" +
                      std::strerror(placed ? EIO : placeError) + "); this run's events carry one for this run only");
    return made;
}

}  // namespace platform
