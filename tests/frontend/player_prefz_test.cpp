#include "frontend/PlayerPrefz.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "frontend/Constants.h"
#include "platform/core/debug.h"
#include "platform/prefs/player_prefs.h"
#include "tests/support/temp_dir.h"

namespace {

using frontend::PlayerPrefz;
using platform::PlayerPrefs;

class PlayerPrefzTest : public ::testing::Test {
protected:
    PlayerPrefzTest() { PlayerPrefs::Open(dir.Path()); }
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
    const std::vector<Case> cases = {
        {"CUNLOCKEDVEHICLES10", [] { PlayerPrefz::SetUnlockedVehicles(10); }, 1},
        {"CUNLOCKEDVEHICLES-3", [] { PlayerPrefz::SetUnlockedVehicles(-3); }, 1},
        {"CCURRENTVEHICLE", [] { PlayerPrefz::SetSelectedVehicle(4); }, 4},
        {"CRATEUS", [] { PlayerPrefz::setRateUs(); }, 1},
        {"CTOTALCASH", [] { PlayerPrefz::AddIntoTotalCash(250); }, 250},
        {"CUNLOCKEDLEVELS", [] { PlayerPrefz::SetUnlockNextLevel(); }, 1},
    };
    for (const auto& c : cases) c.write();
    Reopen();
    for (const auto& c : cases) EXPECT_EQ(PlayerPrefs::GetInt(c.key, -99), c.stored) << c.key;

    // Index 1 and index 10 are different keys: no prefix sharing.
    EXPECT_EQ(PlayerPrefz::GetUnlockedVehicle(10), 1);
    EXPECT_EQ(PlayerPrefz::GetUnlockedVehicle(1), 0);
    EXPECT_EQ(PlayerPrefz::GetSelectedVehicle(), 4);
    EXPECT_EQ(PlayerPrefz::getRateUs(), 1);
}

TEST_F(PlayerPrefzTest, UnlockStopsAtNineteenButAlwaysLogs) {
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

}  // namespace
