#pragma once
// A faults file (format in faults.h) kept in force while the maker edits it:
// a watcher thread looks at the file's size, time and inode every
// `interval` and reads it again when they change. A file that cannot be read
// (missing, not a regular file: a FIFO there is never waited on, larger
// than 1 MiB) or is not valid leaves the faults in force as they were and
// writes one error line per change; a valid one replaces them and writes one
// line.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/devserver/faults.h"
#include "app/devserver/request_log.h"

namespace app::devserver {

class FaultsFile {
public:
    FaultsFile(std::filesystem::path path, RequestLog& log,
               std::chrono::milliseconds interval = std::chrono::milliseconds(250));
    ~FaultsFile();  ///< stops the watcher
    FaultsFile(const FaultsFile&) = delete;
    FaultsFile& operator=(const FaultsFile&) = delete;

    /// Reads the file now; true when it was valid and is in force. On
    /// failure the reason is in `error` (if given) and the log.
    bool Reload(std::string* error = nullptr);
    void StartWatching();

    /// The faults in force; never null. Cheap; any thread.
    std::shared_ptr<const FaultSet> Current() const;

private:
    struct Stamp {
        bool exists = false;
        std::uintmax_t size = 0;
        long long mtimeNs = 0;
        long long ctimeNs = 0;
        unsigned long long inode = 0;
        bool operator==(const Stamp&) const = default;
    };
    Stamp Look() const;
    void Watch();

    std::filesystem::path path_;
    RequestLog& log_;
    std::chrono::milliseconds interval_;

    mutable std::mutex mutex_;
    std::shared_ptr<const FaultSet> current_;
    Stamp seen_;

    std::condition_variable wake_;
    bool stop_ = false;
    std::thread watcher_;
};

}  // namespace app::devserver
