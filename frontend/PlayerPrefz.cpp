#include "frontend/PlayerPrefz.h"

#include <algorithm>
#include <limits>
#include <string>

#include "frontend/Constants.h"
#include "gameplay/SessionManager.h"
#include "platform/core/debug.h"
#include "platform/prefs/player_prefs.h"

namespace frontend {
namespace {

using platform::PlayerPrefs;

std::string VehicleKey(std::int32_t vehicleNo) { return Constants::CUNLOCKEDVEHICLES + std::to_string(vehicleNo); }

// The balance is a 32-bit value; an addition past its range would wrap a rich
// wallet to a large debt, so it stops at the limits instead.
std::int32_t SaturatedSum(std::int64_t sum) {
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(sum, lo, hi));
}

}  // namespace

// A counter outside 0..TotalLevels (a hand-edited or foreign store) would
// block every unlock or unlock levels that do not exist; it reads clamped.
std::int32_t PlayerPrefz::GetTotalUnlockedLevels() {
    return PlayerPrefs::GetIntInRange(Constants::CUNLOCKEDLEVELS, 0, 0, gameplay::SessionManager::TotalLevels);
}

void PlayerPrefz::SetUnlockNextLevel() {
    platform::Debug::Log("Level Unlocked");
    PlayerPrefs::Update([] {
        const std::int32_t unlocked = GetTotalUnlockedLevels();
        if (unlocked < gameplay::SessionManager::TotalLevels)
            PlayerPrefs::SetInt(Constants::CUNLOCKEDLEVELS, unlocked + 1);
    });
}

std::int32_t PlayerPrefz::GetUnlockedVehicle(std::int32_t VehicleNo) { return PlayerPrefs::GetInt(VehicleKey(VehicleNo), 0); }

void PlayerPrefz::SetUnlockedVehicles(std::int32_t VehicleNo) { PlayerPrefs::SetInt(VehicleKey(VehicleNo), 1); }

std::int32_t PlayerPrefz::GetTotalCash() { return PlayerPrefs::GetInt(Constants::CTOTALCASH, 0); }

// Each one transaction reading the stored balance: another instance's
// reward committed meanwhile is added to, not overwritten.
void PlayerPrefz::AddIntoTotalCash(std::int32_t CashAmount) {
    PlayerPrefs::Update([CashAmount] {
        PlayerPrefs::SetInt(Constants::CTOTALCASH, SaturatedSum(std::int64_t{GetTotalCash()} + CashAmount));
    });
}

void PlayerPrefz::deductTotalCash(std::int32_t CashAmount) {
    PlayerPrefs::Update([CashAmount] {
        PlayerPrefs::SetInt(Constants::CTOTALCASH, SaturatedSum(std::int64_t{GetTotalCash()} - CashAmount));
    });
}

std::int32_t PlayerPrefz::GetSelectedVehicle() { return PlayerPrefs::GetInt(Constants::CCURRENTVEHICLE, 0); }

// Clamping would hand out the last vehicle, which the player may not own:
// a choice outside its range reads as its default, the store's rule for
// choices.
std::int32_t PlayerPrefz::GetSelectedVehicleAmong(std::int32_t vehicleCount) {
    if (vehicleCount < 1) return GetSelectedVehicle();
    return PlayerPrefs::GetIntInRange(Constants::CCURRENTVEHICLE, 0, 0, vehicleCount - 1, platform::Outside::Default);
}

void PlayerPrefz::SetSelectedVehicle(std::int32_t vehicleNo) { PlayerPrefs::SetInt(Constants::CCURRENTVEHICLE, vehicleNo); }

std::int32_t PlayerPrefz::getRateUs() { return PlayerPrefs::GetInt(Constants::CRATEUS, 0); }

void PlayerPrefz::setRateUs() { PlayerPrefs::SetInt(Constants::CRATEUS, 1); }

}  // namespace frontend
