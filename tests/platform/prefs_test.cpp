/*
 * Exercises the integer preference store over SQLite, both through store objects and through the
 * static facade that forwards to one opened store. Most tests write through one store, let it go
 * out of scope so that it closes, and judge by what a second Open of the same folder reads, so the
 * file is checked and not just memory. The captured log is part of the verdict: a healthy open
 * logs nothing, while a damaged or unwritable database logs a single error. Two tests fork, so
 * what the process holds open or has already recorded at that moment matters.
 */
#include "platform/prefs/player_prefs.h"

#include "platform/core/debug.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using platform::LogLevel;
using platform::PlayerPrefs;
using platform::PrefsStore;

// Gives each test its own folder and its own log capture, so line counts start from nothing and
// databases do not mix.
class PrefsStoreTest : public ::testing::Test {
protected:
    std::filesystem::path DbPath() const { return dir.File(PrefsStore::kFileName); }

    // Finds databases that Open renamed, by the prefix of their new name. A -wal companion is
    // skipped so that one damaged database counts as one find. The order is whatever the directory
    // gives.
    std::vector<std::filesystem::path> MovedAside() const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("prefs.sqlite3.corrupt-", 0) == 0 && name.find("-wal") == std::string::npos)
                found.push_back(entry.path());
        }
        return found;
    }

    citybus::test::TempDir dir;
    platform::ScopedLogCapture log;
};

// Reads in binary so that database bytes compare exactly. A file that cannot be opened gives an
// empty string, not a failure.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream closes at the end of the statement, so the bytes have left the stream
// before the caller opens the file again.
void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST_F(PrefsStoreTest, ValuesSurviveReopenAndMissingKeysGiveTheDefault) {
    struct Case {
        std::string key;
        std::int32_t value;
    };
    const std::vector<Case> cases = {
        {"Coins", 250},
        {"Max", INT32_MAX},
        {"Min", INT32_MIN},
        {"MinusOne", -1},
        {"Zero", 0},
        {"", 17},                             // the empty key is a key like any other
        {"it's \"quoted\"; DROP TABLE prefs; --", 3},  // keys are bound, never spliced into SQL
        {"Fahrzeug-Ü-ßpeed", 42},
    };
    {
        auto store = PrefsStore::Open(dir.Path());
        ASSERT_TRUE(store->IsPersistent());
        // Makes the later write of Coins an update of an existing row: 1 must give way to 250,
        // while the other keys are plain inserts.
        store->SetInt("Coins", 1);  // overwritten below
        for (const auto& c : cases) store->SetInt(c.key, c.value);
    }
    auto store = PrefsStore::Open(dir.Path());
    for (const auto& c : cases) {
        EXPECT_TRUE(store->HasKey(c.key)) << c.key;
        // The default 99 is none of the stored values, so a lost row shows up even for the key
        // that holds 0.
        EXPECT_EQ(store->GetInt(c.key, 99), c.value) << c.key;
    }
    EXPECT_FALSE(store->HasKey("Missing"));
    EXPECT_EQ(store->GetInt("Missing"), 0);
    EXPECT_EQ(store->GetInt("Missing", -7), -7);
    // Asking for a missing key is ordinary use and must not be logged.
    EXPECT_EQ(log->Lines().size(), 0u);
}

TEST_F(PrefsStoreTest, DeletesAreStored) {
    {
        auto store = PrefsStore::Open(dir.Path());
        store->SetInt("a", 1);
        store->SetInt("b", 2);
        store->SetInt("c", 3);
        store->DeleteKey("b");
        // Deleting a key that is not there must be harmless and leave the other rows alone.
        store->DeleteKey("never-set");
        EXPECT_FALSE(store->HasKey("b"));
        EXPECT_EQ(store->GetInt("b", -1), -1);
    }
    {
        // This second store sees the delete only if it reached the file; it then wipes everything,
        // for the third store to confirm.
        auto store = PrefsStore::Open(dir.Path());
        EXPECT_EQ(store->GetInt("a"), 1);
        EXPECT_FALSE(store->HasKey("b"));
        EXPECT_EQ(store->GetInt("c"), 3);
        store->DeleteAll();
        EXPECT_FALSE(store->HasKey("a"));
        store->SetInt("after", 5);  // the store stays usable after a wipe
    }
    auto store = PrefsStore::Open(dir.Path());
    EXPECT_FALSE(store->HasKey("a"));
    EXPECT_FALSE(store->HasKey("c"));
    EXPECT_EQ(store->GetInt("after"), 5);
}

// The revision tells a reader whether to read again: it moves with every
// change, this store's or another connection's, and only then.
TEST_F(PrefsStoreTest, TheRevisionMovesWithEveryChangeAndOnlyThen) {
    auto store = PrefsStore::Open(dir.Path());
    auto other = PrefsStore::Open(dir.Path());  // another instance on the same folder
    struct Case {
        const char* what;
        std::function<void()> act;
        bool moves;
    };
    // The cases run in order on the same two stores and build on each other: the delete needs the
    // "a" written by the case before it, and the wipe must also remove the cash of 300 that the
    // other instance committed. Reordering them changes what they test.
    const Case cases[] = {
        {"a write", [&] { store->SetInt("cash", 100); }, true},
        {"reads", [&] { (void)store->GetInt("cash"); (void)store->HasKey("cash"); }, false},
        {"an update that changes nothing", [&] { store->Update([] {}); }, false},
        {"an update of two keys", [&] { store->Update([&] { store->SetInt("a", 1); store->SetInt("b", 2); }); }, true},
        {"a delete", [&] { store->DeleteKey("a"); }, true},
        {"another instance's commit", [&] { other->SetInt("cash", 300); }, true},
        {"another instance's reads", [&] { (void)other->GetInt("cash"); }, false},
        {"a wipe", [&] { store->DeleteAll(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken afresh for each case, so a move counts only against the action that follows it.
        const std::uint64_t before = store->Revision();
        c.act();
        EXPECT_EQ(store->Revision() != before, c.moves);
        EXPECT_EQ(store->Revision(), store->Revision()) << "asking again moves nothing";
    }
    // The wipe was the last case, so the default comes back instead of the 300.
    EXPECT_EQ(store->GetInt("cash", -1), -1);
    // One store's revision is never another's, so a reader that kept one
    // reads again when the game opens another store.
    EXPECT_NE(PrefsStore::InMemory()->Revision(), PrefsStore::InMemory()->Revision());
    // Both stores look at the same file and the same data, yet their revisions must still differ.
    EXPECT_NE(store->Revision(), other->Revision());
}

// A pipe may hand over fewer bytes than asked, so this loops until a whole value has arrived. It
// returns false at end of file or on an error; value may then be partly overwritten, so use it
// only after true.
bool ReadValue(int fd, std::int32_t& value) {
    auto* bytes = reinterpret_cast<char*>(&value);
    std::size_t got = 0;
    while (got < sizeof value) {
        const ssize_t n = read(fd, bytes + got, sizeof value - got);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// A writer reports each value only after SetInt returned, so every reported
// value was committed. It can be killed after committing v + 1 but before
// reporting it; it cannot commit v + 2 without reporting v + 1. So the stored
// value is the last reported one or the one after it, nothing else.
TEST_F(PrefsStoreTest, AWriterKilledMidLoopLosesNoReturnedWrite) {
    // Carried from round to round: each child starts at stored + 1, so the counter keeps rising
    // and a value left from an earlier round cannot pass for a new one.
    std::int32_t stored = 0;
    for (int round = 0; round < 4; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        PlayerPrefs::Close();  // the child must not inherit an open connection
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            PlayerPrefs::Open(dir.Path());
            for (std::int32_t v = stored + 1;; ++v) {
                PlayerPrefs::SetInt("counter", v);
                if (write(fds[1], &v, sizeof v) != static_cast<ssize_t>(sizeof v)) _exit(1);
            }
        }
        // The parent must drop its own write end, or the draining loop below would wait forever
        // for an end of file once the child is dead.
        close(fds[1]);
        // Starts from the previous round's value, so a round without any reports is still compared
        // with what was on disk before it.
        std::int32_t last = stored;
        std::int32_t value = 0;
        // A different number of writes each round moves the kill around.
        for (int seen = 0; seen < 150 + 61 * round && ReadValue(fds[0], value); ++seen) last = value;
        // Up to 150 reports have been read in round 0 and up to 333 in round 3. SIGKILL cannot be
        // caught, so the child gets no chance to close its store.
        kill(child, SIGKILL);
        int status = 0;
        // Waiting for the child's end before reopening ensures that its file locks and its end of
        // the pipe are gone.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child that left through _exit(1) would have stopped between writes, and the round
        // would prove nothing about being killed.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "writer ended on its own";
        while (ReadValue(fds[0], value)) last = value;  // reports still in the pipe
        close(fds[0]);

        auto store = PrefsStore::Open(dir.Path());
        stored = store->GetInt("counter");
        EXPECT_GT(last, 0);
        // If 160 was the last report, 160 and 161 are accepted; 159 would be a lost write.
        EXPECT_TRUE(stored == last || stored == last + 1)
            << "round " << round << ": last reported " << last << ", stored " << stored;
    }
    EXPECT_EQ(log->CountLevel(LogLevel::Error), 0);
}

// Builds a database with plain SQLite calls, bypassing the store, so its tables can have shapes
// the store would not create. A failed ASSERT leaves only this helper; the calling test runs on,
// marked as failed.
void ExecSql(const std::filesystem::path& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

TEST_F(PrefsStoreTest, ADamagedDatabaseIsMovedAsideAndAFreshOneStarted) {
    // One page at SQLite's default page size of 4096 bytes.
    const std::string pageSized(4096, '\x5a');
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> damage;
    };
    const std::vector<Case> cases = {
        {"garbage bytes",
         [](const std::filesystem::path& db) { WriteAll(db, "this is not a database, just text\n" + std::string(3000, '#')); }},
        {"a trashed page inside a valid file",
         [&](const std::filesystem::path& db) {
             {
                 // The padded keys alone come to about 52,000 bytes, enough to pass the check for
                 // more than eight pages (32,768 bytes) below.
                 auto store = PrefsStore::Open(db.parent_path());
                 for (int i = 0; i < 600; ++i) store->SetInt("key-" + std::to_string(i) + std::string(80, 'x'), i);
             }  // closing folds the WAL into the main file
             std::string bytes = ReadAll(db);
             ASSERT_GT(bytes.size(), 8 * pageSized.size());
             // Overwrites bytes 12288 to 16383, the fourth page. The first page with the file
             // header stays intact, so the file still looks like SQLite and the damage lies
             // deeper.
             bytes.replace(3 * pageSized.size(), pageSized.size(), pageSized);
             WriteAll(db, bytes);
         }},
        {"a prefs table of another shape",
         [](const std::filesystem::path& db) { ExecSql(db, "CREATE TABLE prefs(name TEXT, amount REAL)"); }},
        {"a prefs table whose values are text",
         [](const std::filesystem::path& db) {
             // The table and column names match here; only the type and content of the value
             // column are wrong.
             ExecSql(db, "CREATE TABLE prefs(key TEXT PRIMARY KEY, value TEXT);"
                         "INSERT INTO prefs VALUES('CTOTALCASH', 'lots')");
         }},
        {"another program's database",
         [](const std::filesystem::path& db) { ExecSql(db, "CREATE TABLE orders(id INTEGER, item TEXT)"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without an empty folder, a file moved aside by an earlier case would be counted again.
        std::filesystem::remove_all(dir.Path());
        std::filesystem::create_directories(dir.Path());
        c.damage(DbPath());
        const std::string damagedBytes = ReadAll(DbPath());
        // Preparing the damage may itself open a store, so the count of log lines starts only
        // here.
        log->Clear();

        auto store = PrefsStore::Open(dir.Path());
        ASSERT_EQ(log->CountLevel(LogLevel::Error), 1);
        EXPECT_EQ(log->Lines().size(), 1u);
        EXPECT_TRUE(log->Contains(DbPath().string()));
        const auto aside = MovedAside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(log->Contains(aside[0].string()));
        // Compared inside EXPECT_TRUE so that a mismatch does not print whole binary files.
        EXPECT_TRUE(ReadAll(aside[0]) == damagedBytes) << "the moved file was changed";

        ASSERT_TRUE(store->IsPersistent());
        // This key was written in the trashed-page case; the fresh store must start empty, not
        // carry over rows that could still be read.
        EXPECT_FALSE(store->HasKey("key-1" + std::string(80, 'x')));
        store->SetInt("fresh", 9);
        // Closes the fresh store first, so the next Open shows that it was saved and that a
        // replaced database opens without another complaint.
        store.reset();
        log->Clear();
        store = PrefsStore::Open(dir.Path());
        EXPECT_EQ(store->GetInt("fresh"), 9);
        EXPECT_EQ(log->Lines().size(), 0u);
    }
}

// Runs `body` as a user who may not write what root made read-only (as root,
// in a child process that gives up root first); root writes anything.
void AsUnprivileged(const std::function<void()>& body) {
    if (geteuid() != 0) {
        body();
        return;
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first: once the user id is given up, the process may no longer change its
        // group.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        body();
        // Failures recorded in the child stay in its own memory, so the exit status carries them
        // to the parent. _exit keeps the child from running the rest of the test or the exit
        // handlers.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the unprivileged part failed (see above)";
}

// Directory order is unspecified, so the names are sorted to make two listings comparable. The
// trailing slash tells a folder from a file of the same name.
std::vector<std::string> FolderListing(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string() + (entry.is_directory() ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
}

// Saved progress that reads fine must not be hidden because it cannot be
// written: the store plays with it, says once that nothing will be saved,
// keeps the session's changes in memory and leaves the folder as it was.
TEST_F(PrefsStoreTest, AStoreThatCannotBeWrittenIsPlayedWithItsSavedProgress) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder)> lock;
        bool needsUnprivileged;
    };
    // The flag marks the cases that rest on permission bits, which root ignores. A directory in
    // the place of the -shm file stops root as well.
    const std::vector<Case> cases = {
        {"its -shm is a directory", [](const fs::path& folder) { fs::create_directory(folder / "prefs.sqlite3-shm"); },
         false},
        {"a read-only folder",
         [](const fs::path& folder) { fs::permissions(folder, (fs::perms::owner_all ^ fs::perms::owner_write) |
                                                                  fs::perms::group_read | fs::perms::group_exec |
                                                                  fs::perms::others_read | fs::perms::others_exec); },
         true},
        {"a read-only file in a folder open to all",
         [](const fs::path& folder) {
             // The folder itself stays writable, so side files could be created here; the listing
             // compared afterwards would show them.
             fs::permissions(folder / "prefs.sqlite3", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
             fs::permissions(folder, fs::perms::all);
         },
         true},
    };
    fs::permissions(dir.Path(), fs::perms::all);  // the unprivileged user must reach the folders
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir.File(c.name);
        {
            auto store = PrefsStore::Open(folder);
            store->SetInt("CTOTALCASH", 1250);
            store->SetInt("CUNLOCKEDLEVELS", 6);
        }
        c.lock(folder);
        // Taken after locking, because the lock may add an entry of its own, such as the -shm
        // directory.
        const std::vector<std::string> before = FolderListing(folder);
        const std::string bytes = ReadAll(folder / "prefs.sqlite3");

        // Kept as one callable so that it can run here or in the unprivileged child. The inner
        // scope closes the store before the folder is compared, so files left behind by closing
        // are noticed too.
        auto play = [&] {
            log->Clear();
            {
                auto store = PrefsStore::Open(folder);
                EXPECT_EQ(store->mode(), PrefsStore::Mode::ReadOnly);
                EXPECT_FALSE(store->IsPersistent());
                EXPECT_EQ(store->GetInt("CTOTALCASH"), 1250);
                EXPECT_EQ(store->GetInt("CUNLOCKEDLEVELS"), 6);
                ASSERT_EQ(log->Lines().size(), 1u);
                EXPECT_EQ(log->CountLevel(LogLevel::Error), 1);
                EXPECT_TRUE(log->Contains((folder / "prefs.sqlite3").string()));
                EXPECT_TRUE(log->Contains("progress will not be saved"));

                // The session goes on with its changes; the file keeps the saved ones.
                store->SetInt("CTOTALCASH", 1450);
                store->Update([&] { store->SetInt("CUNLOCKEDLEVELS", store->GetInt("CUNLOCKEDLEVELS") + 1); });
                store->DeleteKey("CRATEUS");
                EXPECT_EQ(store->GetInt("CTOTALCASH"), 1450);
                EXPECT_EQ(store->GetInt("CUNLOCKEDLEVELS"), 7);
                EXPECT_EQ(store->GetSavedInt("CTOTALCASH"), 1250);
                // The three are the cash, the level set inside Update, and the deletion of a key
                // that the file did not hold.
                EXPECT_EQ(store->UnsavedChanges(), 3);
                EXPECT_EQ(log->Lines().size(), 1u) << "said once, at open";
            }
            EXPECT_EQ(FolderListing(folder), before) << "no -wal or -shm left behind";
            EXPECT_TRUE(ReadAll(folder / "prefs.sqlite3") == bytes) << "the file was changed";
        };
        if (c.needsUnprivileged) AsUnprivileged(play);
        else play();
        // Gives the owner write access again; without it a user other than root could not remove
        // what is in the folder.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    }
}

// A regular file stands where the folder should be, so no database can be created under it. The
// file must keep its content, and the store must still work for the session.
TEST_F(PrefsStoreTest, AnUnusableDataFolderFallsBackToMemory) {
    const auto notAFolder = dir.File("file");
    WriteAll(notAFolder, "x");
    auto store = PrefsStore::Open(notAFolder);
    EXPECT_EQ(log->CountLevel(LogLevel::Error), 1);
    EXPECT_TRUE(log->Contains(notAFolder.string()));
    EXPECT_FALSE(store->IsPersistent());
    store->SetInt("k", 4);
    EXPECT_EQ(store->GetInt("k"), 4);
    EXPECT_EQ(ReadAll(notAFolder), "x");
}

TEST(PlayerPrefsFacade, WithoutAnOpenStoreWorksInMemoryAndWarnsOnce) {
    // The facade's store is shared by the whole process, so one left open by an earlier test is
    // closed first, before the log capture starts.
    PlayerPrefs::Close();
    platform::ScopedLogCapture log;
    PlayerPrefs::SetInt("k", 8);
    EXPECT_EQ(PlayerPrefs::GetInt("k"), 8);
    EXPECT_TRUE(PlayerPrefs::HasKey("k"));
    PlayerPrefs::DeleteKey("k");
    EXPECT_FALSE(PlayerPrefs::HasKey("k"));
    // Five facade calls ran without a store, and together they give one warning.
    EXPECT_EQ(log->CountLevel(LogLevel::Warning), 1);
    EXPECT_EQ(log->Lines().size(), 1u);
}

TEST(PlayerPrefsFacade, ForwardsToTheOpenedStore) {
    citybus::test::TempDir dir;
    platform::ScopedLogCapture log;
    ASSERT_TRUE(PlayerPrefs::Open(dir.Path()));
    PlayerPrefs::SetInt("Level", 3);
    PlayerPrefs::SetInt("Music", 1);
    PlayerPrefs::DeleteKey("Music");
    PlayerPrefs::Close();
    EXPECT_EQ(log->Lines().size(), 0u);

    // Reads through a separate store, so the facade is checked by what reached the file.
    auto store = PrefsStore::Open(dir.Path());
    EXPECT_EQ(store->GetInt("Level"), 3);
    EXPECT_FALSE(store->HasKey("Music"));
    store.reset();

    ASSERT_TRUE(PlayerPrefs::Open(dir.Path()));
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("Level"));
    PlayerPrefs::Close();
    EXPECT_FALSE(PrefsStore::Open(dir.Path())->HasKey("Level"));
}

}  // namespace
