/*
 * Exercises saved progress and settings against a real SQLite file in a temporary folder. The
 * fixture opens the store before each test and closes it after. The simpler tests go through
 * PlayerPrefz and PlayerPrefs alone, while others change the same file from a second connection,
 * from child processes or with plain SQL. For the SQL cases StoreBehindItsBack closes the store
 * and writes a row, the test opens it again, and StoredText shows what the row holds afterwards.
 * Warnings are counted in the captured log.
 */
#include "frontend/PlayerPrefz.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "frontend/Constants.h"
#include "frontend/GameSettings.h"
#include "platform/core/debug.h"
#include "platform/prefs/player_prefs.h"
#include "tests/support/temp_dir.h"

namespace {

using frontend::PlayerPrefz;
using platform::PlayerPrefs;

class PlayerPrefzTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the folder exists and the log is already
    // captured when the store opens.
    PlayerPrefzTest() { PlayerPrefs::Open(dir.Path()); }
    // Runs before the members are destroyed, so the store is closed while its folder is still
    // there.
    ~PlayerPrefzTest() override { PlayerPrefs::Close(); }

    void Reopen() {
        PlayerPrefs::Close();
        PlayerPrefs::Open(dir.Path());
    }

    citybus::test::TempDir dir;
    platform::ScopedLogCapture log;
};

TEST_F(PlayerPrefzTest, FreshInstallReadsEveryDefault) {
    struct Case {
        const char* what;
        // A std::function lets plain getters and small lambdas that supply an argument share one
        // table.
        std::function<int()> read;
    };
    const std::vector<Case> cases = {
        {"unlocked levels", PlayerPrefz::GetTotalUnlockedLevels},
        {"vehicle 0", [] { return PlayerPrefz::GetUnlockedVehicle(0); }},
        {"vehicle 10", [] { return PlayerPrefz::GetUnlockedVehicle(10); }},
        {"cash", PlayerPrefz::GetTotalCash},
        {"selected vehicle", PlayerPrefz::GetSelectedVehicle},
        {"rate us", PlayerPrefz::getRateUs},
        {"music mute", [] { return PlayerPrefs::GetInt(frontend::Constants::kKEYISMUSICMUTE, 0); }},
        {"sound mute", [] { return PlayerPrefs::GetInt(frontend::Constants::kKEYISSOUNDMUTE, 0); }},
    };
    for (const auto& c : cases) EXPECT_EQ(c.read(), 0) << c.what;
}

TEST_F(PlayerPrefzTest, WritesLandUnderTheirKeysAndSurviveReopening) {
    struct Case {
        const char* key;
        std::function<void()> write;
        int stored;
    };
    // The amounts assume a fresh store: 250 cash and one unlocked level are counted up from 0. The
    // vehicle number goes into the key as it is, even when negative.
    const std::vector<Case> cases = {
        {"CUNLOCKEDVEHICLES10", [] { PlayerPrefz::SetUnlockedVehicles(10); }, 1},
        {"CUNLOCKEDVEHICLES-3", [] { PlayerPrefz::SetUnlockedVehicles(-3); }, 1},
        {"CCURRENTVEHICLE", [] { PlayerPrefz::SetSelectedVehicle(4); }, 4},
        {"CRATEUS", [] { PlayerPrefz::setRateUs(); }, 1},
        {"CTOTALCASH", [] { PlayerPrefz::AddIntoTotalCash(250); }, 250},
        {"CUNLOCKEDLEVELS", [] { PlayerPrefz::SetUnlockNextLevel(); }, 1},
    };
    // All writes come before the single reopening, so a write that landed on another row's key
    // would show up as well.
    for (const auto& c : cases) c.write();
    Reopen();
    // The fallback of -99 is none of the expected values, so a missing row can't pass for a stored
    // one.
    for (const auto& c : cases) EXPECT_EQ(PlayerPrefs::GetInt(c.key, -99), c.stored) << c.key;

    // Index 1 and index 10 are different keys: no prefix sharing.
    EXPECT_EQ(PlayerPrefz::GetUnlockedVehicle(10), 1);
    EXPECT_EQ(PlayerPrefz::GetUnlockedVehicle(1), 0);
    EXPECT_EQ(PlayerPrefz::GetSelectedVehicle(), 4);
    EXPECT_EQ(PlayerPrefz::getRateUs(), 1);
}

TEST_F(PlayerPrefzTest, UnlockStopsAtNineteenButAlwaysLogs) {
    // One below the limit: the first call reaches 19 and the next two must leave it there, yet
    // each of the three writes its log line.
    PlayerPrefs::SetInt("CUNLOCKEDLEVELS", 18);
    const int expected[] = {19, 19, 19};
    for (int after : expected) {
        PlayerPrefz::SetUnlockNextLevel();
        EXPECT_EQ(PlayerPrefz::GetTotalUnlockedLevels(), after);
    }
    EXPECT_EQ(log->Count("Level Unlocked"), 3);
}

TEST_F(PlayerPrefzTest, CashArithmeticAllowsDebtButNotWrapAround) {
    struct Case {
        int start;
        bool add;
        int amount;
        int after;
    };
    // The first row is 950 + 200. A negative amount to deduct adds, so 500 less -20 is 520. The
    // last two rows would pass the ends of int and must stop there, because wrapping would turn a
    // fortune into a debt or the reverse.
    const std::vector<Case> cases = {
        {0, true, 19 * 50 + 200, 1150},
        {100, false, 250, -150},  // callers compare first; the store does not
        {-150, true, 200, 50},
        {500, false, -20, 520},
        {INT_MAX - 10, true, 100, INT_MAX},
        {INT_MIN + 10, false, 100, INT_MIN},
    };
    for (const auto& c : cases) {
        PlayerPrefs::SetInt("CTOTALCASH", c.start);
        if (c.add)
            PlayerPrefz::AddIntoTotalCash(c.amount);
        else
            PlayerPrefz::deductTotalCash(c.amount);
        EXPECT_EQ(PlayerPrefz::GetTotalCash(), c.after) << c.start << (c.add ? " + " : " - ") << c.amount;
    }
}

// Another instance on the same data folder (QA runs two side by side): what
// it commits is read, and added to rather than overwritten.
TEST_F(PlayerPrefzTest, AnotherInstancesCommitsAreSeenAndAddedTo) {
    PlayerPrefz::AddIntoTotalCash(100);
    EXPECT_EQ(PlayerPrefz::GetTotalCash(), 100);
    // A second connection to the same file, standing in for the other instance.
    auto other = platform::PrefsStore::Open(dir.Path());
    other->SetInt("CTOTALCASH", other->GetInt("CTOTALCASH") + 250);
    other->SetInt("CUNLOCKEDLEVELS", 3);
    EXPECT_EQ(PlayerPrefz::GetTotalCash(), 350);
    EXPECT_EQ(PlayerPrefz::GetTotalUnlockedLevels(), 3);
    // The sum starts from the file's 350 and gives 550. Adding to the 100 this side last wrote
    // would give 300 and lose the other's 250.
    PlayerPrefz::AddIntoTotalCash(200);
    PlayerPrefz::SetUnlockNextLevel();
    EXPECT_EQ(other->GetInt("CTOTALCASH"), 550);
    EXPECT_EQ(other->GetInt("CUNLOCKEDLEVELS"), 4);
}

// Two child processes change one balance at the same time. If reading and writing back were
// separate steps, one child could overwrite the other's change and the final sum would come out
// wrong.
TEST_F(PlayerPrefzTest, TwoProcessesAddingAndSpendingAtOnceLoseNothing) {
    constexpr int kRounds = 150;
    PlayerPrefs::Close();  // the children must not inherit an open connection
    // A starting gate: each child blocks on reading one byte until the parent writes.
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    for (int c = 0; c < 2; ++c) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // With its own copy of the write end open, the child would never see end of file if
            // the parent went away, and would wait forever.
            close(start[1]);
            PlayerPrefs::Open(dir.Path());
            char go = 0;
            if (read(start[0], &go, 1) != 1) _exit(2);
            for (int i = 0; i < kRounds; ++i) {
                PlayerPrefz::AddIntoTotalCash(7);
                // True for i = 0, 3, 6 and so on, which is 50 of the 150 rounds. kRounds must stay
                // a multiple of 3 for the division in the final sum to match.
                if (i % 3 == 0) PlayerPrefz::deductTotalCash(5);
            }
            PlayerPrefs::Close();
            // Leaves without running destructors or exit handlers, so the child does not tear down
            // the fixture and the folder the parent still uses.
            _exit(0);
        }
        children.push_back(child);
    }
    close(start[0]);
    // One byte for each child, written only after both have been forked.
    ASSERT_EQ(write(start[1], "gg", 2), 2);  // both start together
    close(start[1]);
    for (pid_t child : children) {
        // Both children must have ended before the balance is read. A child that failed shows up
        // here through its exit status.
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    PlayerPrefs::Open(dir.Path());
    // Each child adds 150 * 7 = 1050 and spends 50 * 5 = 250, so the two together leave 1600.
    EXPECT_EQ(PlayerPrefz::GetTotalCash(), 2 * (kRounds * 7 - (kRounds / 3) * 5));
}

// Uses its own connection, past any checks in the store. A failed statement is a non-fatal
// failure, so the connection is still closed.
void ExecSql(const std::filesystem::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

std::string StoredText(const std::filesystem::path& path, const std::string& key) {
    sqlite3* db = nullptr;
    std::string text = "<none>";
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db, ("SELECT typeof(value) || ' ' || quote(value) FROM prefs WHERE key = '" + key + "'").c_str(),
                           -1, &q, nullptr);
        if (q && sqlite3_step(q) == SQLITE_ROW) text = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
        // The statement must be finalized first, as sqlite3_close refuses to close a connection
        // that still has one. Finalizing null does nothing.
        sqlite3_finalize(q);
    }
    sqlite3_close(db);
    return text;
}

// Closes the store and writes `stored` (an SQL literal) under `key` behind
// its back; `alone`: as the file's only row.
void StoreBehindItsBack(const std::filesystem::path& file, const std::string& key, const std::string& stored,
                        bool alone = false) {
    // The store stays closed on return, so the caller must open it again before reading through
    // PlayerPrefs.
    PlayerPrefs::Close();
    if (alone) ExecSql(file, "DELETE FROM prefs");
    ExecSql(file, "INSERT OR REPLACE INTO prefs VALUES('" + key + "', " + stored + ")");
}

// A value found in the file and what reading it gives.
struct StoredCase {
    const char* key;
    const char* stored;  // SQL literal
    std::function<int()> read;
    int reads;
};

// What another program, a hand edit or a future build may have left in the
// file: read as the nearest meaningful value, never wrapped, with one
// warning naming the key; reading leaves the row as it was found.
TEST_F(PlayerPrefzTest, StoredValuesOutOfRangeReadSaturatedOrClampedWithOneWarning) {
    // Numbers beyond int stop at its ends, while text, a fraction or a blob reads as 0. Levels are
    // also held to 0..19. 4294967297 is 2^32 + 1, which would become 1 if cut to 32 bits, but must
    // read as 19.
    const std::vector<StoredCase> cases = {
        {"CTOTALCASH", "3000000000", PlayerPrefz::GetTotalCash, INT_MAX},
        {"CTOTALCASH", "-3000000000", PlayerPrefz::GetTotalCash, INT_MIN},
        {"CTOTALCASH", "1e20", PlayerPrefz::GetTotalCash, INT_MAX},
        {"CTOTALCASH", "'abc'", PlayerPrefz::GetTotalCash, 0},
        {"CTOTALCASH", "2.5", PlayerPrefz::GetTotalCash, 0},
        {"CTOTALCASH", "x'0102'", PlayerPrefz::GetTotalCash, 0},
        {"CUNLOCKEDLEVELS", "4294967297", PlayerPrefz::GetTotalUnlockedLevels, 19},
        {"CUNLOCKEDLEVELS", "25", PlayerPrefz::GetTotalUnlockedLevels, 19},
        {"CUNLOCKEDLEVELS", "-5", PlayerPrefz::GetTotalUnlockedLevels, 0},
        {"CCURRENTVEHICLE", "'two'", PlayerPrefz::GetSelectedVehicle, 0},
    };
    const std::filesystem::path file = dir.File(platform::PrefsStore::kFileName);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored);
        StoreBehindItsBack(file, c.key, c.stored);
        // Taken before the store opens, to compare with the row after the reads.
        const std::string found = StoredText(file, c.key);
        // Drops what earlier cases logged, so the counts below belong to this one.
        log->Clear();
        PlayerPrefs::Open(dir.Path());
        // Reads three times, because the warning must come once and not with each read.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(c.read(), c.reads);
        EXPECT_EQ(log->Lines().size(), 1u);
        EXPECT_EQ(log->CountLevel(platform::LogLevel::Warning), 1);
        EXPECT_EQ(log->Count(std::string("'") + c.key + "'"), 1);
        EXPECT_EQ(StoredText(file, c.key), found) << "reading changed the row";
    }
}

// A change starts from the value as it is read. Levels at -5 count as 0 and become 1. Cash of
// 3000000000 counts as 2147483647, so adding stays there and spending 200 gives 2147483447. Levels
// already past the last are not written at all, so that row keeps its odd number.
TEST_F(PlayerPrefzTest, ProgressGoesOnFromAnOutOfRangeValue) {
    struct Case {
        const char* key;
        const char* stored;
        std::function<void()> change;
        const char* after;  // typeof and quote() of the row
    };
    const std::vector<Case> cases = {
        {"CUNLOCKEDLEVELS", "-5", PlayerPrefz::SetUnlockNextLevel, "integer 1"},  // no longer blocks every unlock
        {"CUNLOCKEDLEVELS", "4294967297", PlayerPrefz::SetUnlockNextLevel, "integer 4294967297"},  // already the last
        {"CTOTALCASH", "3000000000", [] { PlayerPrefz::AddIntoTotalCash(200); }, "integer 2147483647"},
        {"CTOTALCASH", "3000000000", [] { PlayerPrefz::deductTotalCash(200); }, "integer 2147483447"},
        {"CTOTALCASH", "'abc'", [] { PlayerPrefz::AddIntoTotalCash(200); }, "integer 200"},
    };
    const std::filesystem::path file = dir.File(platform::PrefsStore::kFileName);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored);
        StoreBehindItsBack(file, c.key, c.stored);
        PlayerPrefs::Open(dir.Path());
        c.change();
        EXPECT_EQ(StoredText(file, c.key), c.after);
    }
}

// The settings pass the same check as progress, from the file or from this
// session: a value out of its range reads as the setting's default, with one
// warning naming the key.
TEST_F(PlayerPrefzTest, SettingsOutOfRangeReadAsTheirDefaultWithOneWarningNamingTheKey) {
    using frontend::GameSettings;
    // Unlike progress, these do not move to the nearest limit: a master volume of -5 reads as 100,
    // not 0. The usage switch goes back to on, because that is its default.
    const std::vector<StoredCase> cases = {
        {"VOLMASTER", "-5", GameSettings::MasterVolume, 100},
        {"VOLEFFECTS", "3000000000", GameSettings::EffectsVolume, 100},
        {"ONSCREENCONTROLS", "7", [] { return static_cast<int>(GameSettings::onScreenControls()); }, 0},
        {"CAMVIEW", "99", GameSettings::CameraView, 0},
        {"PADINVERTSTEER", "2", [] { return GameSettings::InvertPadSteering() ? 1 : 0; }, 0},
        {"SHAREUSAGE", "-1", [] { return GameSettings::ShareUsageData() ? 1 : 0; }, 1},
        {"KEYPUNCH", "100000", [] { return static_cast<int>(GameSettings::Binding(GameSettings::Action::Punch)); },
         static_cast<int>(platform::KeyCode::F)},
    };
    const std::filesystem::path file = dir.File(platform::PrefsStore::kFileName);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored);
        // Passing true empties the table first, so a bad row from an earlier case can't add a
        // warning of its own.
        StoreBehindItsBack(file, c.key, c.stored, true);
        log->Clear();
        PlayerPrefs::Open(dir.Path());
        for (int i = 0; i < 2; ++i) EXPECT_EQ(c.read(), c.reads);
        EXPECT_EQ(log->CountLevel(platform::LogLevel::Warning), 1);
        EXPECT_EQ(log->Count(std::string("'") + c.key + "'"), 1);
    }

    // A store that saves nothing keeps the session's values under the same rule.
    PlayerPrefs::Close();
    log->Clear();
    // The store is closed here, so the value lives in the session only and still goes through the
    // check on reading.
    PlayerPrefs::SetInt("CAMVIEW", -3);
    EXPECT_EQ(GameSettings::CameraView(), 0);
    EXPECT_EQ(log->Count("'CAMVIEW'"), 1);

    // Window sides are clamped to what a window can be.
    PlayerPrefs::Open(dir.Path());
    // Written while the store is open, so the reads below must pick it up without reopening. The
    // width is above the upper limit and the height below the lower one, so each side is clamped
    // in its own direction.
    ExecSql(file, "INSERT OR REPLACE INTO prefs VALUES('WINDOWW', 99999), ('WINDOWH', 100)");
    ASSERT_TRUE(GameSettings::Window());
    EXPECT_EQ(GameSettings::Window()->width, 16384);
    EXPECT_EQ(GameSettings::Window()->height, platform::WindowService::kMinHeight);
    EXPECT_EQ(log->Count("'WINDOWW'"), 1);
}

}  // namespace
