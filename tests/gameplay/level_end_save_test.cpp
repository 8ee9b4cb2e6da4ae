// What a level's end saves when the store fails under it: the unlock, the
// reward and the completion mark together, or none of them.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "frontend/PlayerPrefz.h"
#include "tests/gameplay/gameplay_fixture.h"

namespace citybus::test {
namespace {

using frontend::PlayerPrefz;
using gameplay::SessionManager;

void ExecSql(const std::filesystem::path& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

class LevelEndSave : public GameplayTest {};

TEST_F(LevelEndSave, AWriteFailingAtTheLevelsEndSavesNeitherTheUnlockNorTheReward) {
    Play(std::vector<scenes::LevelDef>(20, SimpleLevel()), 0);
    // The disk fills up between the two writes of the level's end.
    ExecSql(dir.File(platform::PrefsStore::kFileName),
            "CREATE TRIGGER full BEFORE INSERT ON prefs WHEN NEW.key = 'CTOTALCASH' "
            "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    SessionManager::GameComplete = true;
    Frames(1);

    auto saved = platform::PrefsStore::Open(dir.Path());
    EXPECT_FALSE(saved->HasKey("CUNLOCKEDLEVELS")) << "the unlock was saved without its reward";
    EXPECT_FALSE(saved->HasKey("CTOTALCASH"));
    EXPECT_FALSE(saved->HasKey("CLEVELDONE0"));
    saved.reset();
    EXPECT_EQ(log->Count("could not save"), 1);
    EXPECT_EQ(log->Count("'CUNLOCKEDLEVELS', 'CTOTALCASH'") + log->Count("'CTOTALCASH', 'CUNLOCKEDLEVELS'"), 1);

    // The player goes on with the level as played; only saving failed.
    EXPECT_EQ(PlayerPrefz::GetTotalUnlockedLevels(), 1);
    EXPECT_EQ(PlayerPrefz::GetTotalCash(), 200);
    EXPECT_EQ(platform::PlayerPrefs::UnsavedChanges(), 1);
    RunSeconds(3);
    EXPECT_TRUE(Active("HUD/LevelCompletePanel"));
}

}  // namespace
}  // namespace citybus::test
