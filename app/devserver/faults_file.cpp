/*
 * Keeps the faults in force as a whole, unchanging snapshot: a reload parses into a new set and
 * swaps the shared pointer under the mutex, so a request holding the old set can finish with it.
 * The watcher compares the file's stamp with the one the last reload stored and reloads on a
 * difference. Reading, parsing and logging run outside the lock, so slow file work does not hold
 * up readers.
 */
#include "app/devserver/faults_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "app/devserver/opened_file.h"

namespace app::devserver {
namespace {

constexpr std::size_t kMaxFaultsBytes = 1u << 20;

// Two rules with scenarios a and b in force read "2 rules, scenarios a, b".
std::string RuleCount(const FaultSet& set) {
    std::string text = std::to_string(set.rules.size()) + (set.rules.size() == 1 ? " rule" : " rules");
    if (!set.active.empty()) {
        text += ", scenario";
        text += set.active.size() == 1 ? " " : "s ";
        for (std::size_t i = 0; i < set.active.size(); ++i) text += (i ? ", " : "") + set.active[i];
    }
    return text;
}

}  // namespace

FaultsFile::FaultsFile(std::filesystem::path path, RequestLog& log, std::chrono::milliseconds interval)
    : path_(std::move(path)), log_(log), interval_(interval), current_(std::make_shared<FaultSet>()) {}

FaultsFile::~FaultsFile() {
    {
        // Set under the mutex, or the watcher could miss the wake-up between testing stop_ and
        // going to sleep.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (watcher_.joinable()) watcher_.join();
}

FaultsFile::Stamp FaultsFile::Look() const {
    Stamp stamp;
    struct stat st{};
    // A missing file keeps the default stamp, so its vanishing counts as one change, not one at
    // every look.
    if (::stat(path_.c_str(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.size = static_cast<std::uintmax_t>(st.st_size);
    stamp.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec;
    stamp.ctimeNs = static_cast<long long>(st.st_ctim.tv_sec) * 1'000'000'000LL + st.st_ctim.tv_nsec;
    stamp.inode = st.st_ino;
    return stamp;
}

bool FaultsFile::Reload(std::string* error) {
    // Taken before reading: an edit made during the read gives a different stamp at the next look
    // and is read again.
    const Stamp stamp = Look();
    std::string problem;
    FaultsParseResult parsed;
    // Opened without waiting: a FIFO here would hold the watcher in open(),
    // and the server's stop with it.
    const OpenedFile file(path_.native());
    std::string text, why;
    if (!file.IsOpen()) {
        problem = std::string("cannot be read (") + std::strerror(errno) + ")";
    } else if (!file.ReadAll(kMaxFaultsBytes, text, why)) {
        problem = "cannot be read (" + why + ")";
    } else {
        parsed = ParseFaults(text);
        problem = parsed.error;
    }

    std::unique_lock lock(mutex_);
    // Stored on failure too, or a broken file would be read and logged again at every interval.
    seen_ = stamp;
    if (!problem.empty()) {
        const std::string kept = RuleCount(*current_);
        lock.unlock();
        const std::string line =
            "faults file " + path_.string() + ": " + problem + "; keeping the previous faults (" + kept + ")";
        log_.Error(line);
        if (error) *error = "faults file " + path_.string() + ": " + problem;
        return false;
    }
    auto next = std::make_shared<const FaultSet>(std::move(parsed.faults));
    current_ = next;
    lock.unlock();
    log_.Info("faults: " + path_.string() + " in force: " + RuleCount(*next));
    return true;
}

void FaultsFile::StartWatching() {
    // Assigning over a running thread would terminate the program.
    if (watcher_.joinable()) return;
    watcher_ = std::thread([this] { Watch(); });
}

void FaultsFile::Watch() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        wake_.wait_for(lock, interval_, [this] { return stop_; });
        if (stop_) break;
        const Stamp seen = seen_;
        // Reload locks this non-recursive mutex itself, so holding it here would deadlock.
        lock.unlock();
        if (!(Look() == seen)) Reload();
        lock.lock();
    }
}

std::shared_ptr<const FaultSet> FaultsFile::Current() const {
    std::lock_guard lock(mutex_);
    return current_;
}

}  // namespace app::devserver
