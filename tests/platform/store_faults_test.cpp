// The progress store and the analytics outbox when their files stop taking
// writes: another process holding the database's write lock past the busy
// timeout, a file system that refuses to grow the files (RLIMIT_FSIZE, as a
// full disk does), a read-only folder. Each store keeps working, says so
// once per kind of fault however many writes fail, and loses none of the
// writes it acknowledged; the outbox also stores what it was refused once
// the fault clears.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/analyticsclients/outbox.h"
#include "platform/core/debug.h"
#include "platform/prefs/player_prefs.h"
#include "tests/support/lock_holder.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::AnalyticsOutbox;
using platform::LogLevel;
using platform::OutboxEvent;
using platform::PrefsStore;
using citybus::test::LockHolder;
using citybus::test::TempDir;
namespace fs = std::filesystem;

// No file of this process grows or is written past its first bytes: write()
// fails as on a full disk (EFBIG rather than ENOSPC, which SQLite reports as
// an I/O error, a kind of its own).
class NoRoomToWrite {
public:
    NoRoomToWrite() {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = signal(SIGXFSZ, SIG_IGN);
        rlimit tight = saved_;
        tight.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &tight);
    }
    ~NoRoomToWrite() { Clear(); }
    void Clear() {
        if (cleared_) return;
        cleared_ = true;
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    sighandler_t previous_ = SIG_DFL;
    bool cleared_ = false;
};

// The two kinds of fault a running game can meet, each started on a data
// folder and cleared again.
struct Fault {
    const char* name;
    std::function<std::function<void()>(const fs::path& database)> start;  // returns the clearing step
};

const std::vector<Fault>& Faults() {
    static const std::vector<Fault> faults = {
        {"locked by another process past the busy timeout",
         [](const fs::path& database) -> std::function<void()> {
             auto holder = std::make_shared<LockHolder>(std::vector<fs::path>{database});
             EXPECT_TRUE(holder->Locked());
             return [holder] { holder->Release(); };
         }},
        {"a file system with no room to write",
         [](const fs::path&) -> std::function<void()> {
             auto full = std::make_shared<NoRoomToWrite>();
             return [full] { full->Clear(); };
         }},
    };
    return faults;
}

TEST(StoreFaults, TheProgressStoreKeepsPlayingSaysSoOncePerKindAndKeepsWhatItSaved) {
    TempDir dir;
    platform::ScopedLogCapture log;
    auto store = PrefsStore::Open(dir.Path());
    ASSERT_TRUE(store->IsPersistent());
    store->SetInt("CTOTALCASH", 200);
    store->SetInt("CUNLOCKEDLEVELS", 1);
    ASSERT_EQ(store->UnsavedChanges(), 0);
    log->Clear();

    int cash = 200, acknowledgedCash = 200, unsaved = 0;
    for (int round = 0; round < 2; ++round) {
        for (const Fault& f : Faults()) {
            SCOPED_TRACE(std::string(f.name) + ", round " + std::to_string(round + 1));
            auto clear = f.start(store->Path());
            // Two changes fail; the session keeps them and reads them back.
            for (int i = 0; i < 2; ++i) {
                cash += 50;
                EXPECT_FALSE(store->Update([&] { store->SetInt("CTOTALCASH", cash); }));
                EXPECT_EQ(store->GetInt("CTOTALCASH"), cash);
                ++unsaved;
            }
            EXPECT_EQ(store->UnsavedChanges(), unsaved);
            EXPECT_EQ(store->GetSavedInt("CTOTALCASH"), acknowledgedCash);
            clear();
            // Saving works again once the fault is gone.
            cash += 50;
            ASSERT_TRUE(store->Update([&] { store->SetInt("CTOTALCASH", cash); }));
            acknowledgedCash = cash;
            EXPECT_EQ(store->UnsavedChanges(), unsaved);
        }
        // One line for each kind, in the first round only.
        EXPECT_EQ(log->CountLevel(LogLevel::Error), 2) << "round " << round + 1;
        EXPECT_EQ(log->Count("database is locked"), 1);
        EXPECT_EQ(log->Count("could not save"), 2);
    }
    store.reset();

    auto reopened = PrefsStore::Open(dir.Path());
    EXPECT_EQ(reopened->GetInt("CTOTALCASH"), acknowledgedCash);
    EXPECT_EQ(reopened->GetInt("CUNLOCKEDLEVELS"), 1);
}

OutboxEvent Event(int seq) {
    OutboxEvent e;
    e.service = "platform";
    e.session = "s1";
    e.seq = seq;
    e.time = "2026-01-02T03:04:05.678Z";
    e.event = "event-" + std::to_string(seq);
    return e;
}

std::vector<std::int64_t> Seqs(const std::vector<OutboxEvent>& events) {
    std::vector<std::int64_t> out;
    for (const auto& e : events) out.push_back(e.seq);
    return out;
}

TEST(StoreFaults, TheOutboxKeepsRefusedEventsUntilItCanStoreThemAndSaysSoOncePerKind) {
    TempDir dir;
    platform::ScopedLogCapture log;
    std::vector<std::int64_t> delivered;
    int seq = 0;
    {
        auto outbox = AnalyticsOutbox::Open(dir.Path());
        ASSERT_TRUE(outbox->IsPersistent());
        auto append = [&] {
            OutboxEvent e = Event(++seq);
            delivered.push_back(seq);
            return outbox->Append(e);
        };
        ASSERT_TRUE(append());
        for (int round = 0; round < 2; ++round) {
            for (const Fault& f : Faults()) {
                SCOPED_TRACE(std::string(f.name) + ", round " + std::to_string(round + 1));
                auto clear = f.start(outbox->Path());
                EXPECT_FALSE(append());
                EXPECT_FALSE(append());
                clear();
                // The next event takes the refused ones with it, in order.
                ASSERT_TRUE(append());
                EXPECT_EQ(Seqs(outbox->All()), delivered);
                EXPECT_EQ(outbox->Count(), static_cast<std::int64_t>(delivered.size()));
            }
            EXPECT_EQ(log->CountLevel(LogLevel::Error), 2) << "round " << round + 1;
            EXPECT_EQ(log->Count("database is locked"), 1);
        }
        // Refused at the very end: the outbox stores them as it closes.
        auto clear = Faults()[0].start(outbox->Path());
        EXPECT_FALSE(append());
        clear();
    }
    auto reopened = AnalyticsOutbox::Open(dir.Path());
    EXPECT_EQ(Seqs(reopened->All()), delivered);
}

TEST(StoreFaults, AnOutboxInAReadOnlyFolderKeepsTheFileAndItsEventsAsTheyWere) {
    TempDir dir;
    const fs::path folder = dir.File("data");
    {
        auto outbox = AnalyticsOutbox::Open(folder);
        OutboxEvent e = Event(1);
        ASSERT_TRUE(outbox->Append(e));
    }
    fs::permissions(dir.Path(), fs::perms::all);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(folder / AnalyticsOutbox::kFileName, fs::perms::owner_read | fs::perms::owner_write |
                                                             fs::perms::group_read | fs::perms::others_read);
    // Root writes anywhere: the part in the read-only folder runs as nobody.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        platform::ScopedLogCapture log;
        {
            auto outbox = AnalyticsOutbox::Open(folder);
            for (int seq = 2; seq <= 4; ++seq) {
                OutboxEvent e = Event(seq);
                outbox->Append(e);  // the run goes on, whatever the outbox does with it
            }
        }
        // Said once, at open; nothing more for the events that followed.
        _exit(log->CountLevel(LogLevel::Error) == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    auto outbox = AnalyticsOutbox::Open(folder);
    EXPECT_EQ(Seqs(outbox->All()), std::vector<std::int64_t>{1}) << "the saved event is still there";
}

}  // namespace
