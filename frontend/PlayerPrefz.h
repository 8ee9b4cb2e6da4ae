#pragma once
// Progress facade over the player preferences: levels unlocked, vehicles
// owned, selected vehicle, wallet, rate-us flag. Nothing is cached: every
// read goes to the store and every write is handed to it at once. Changes
// that read the stored value first (cash added or deducted, the unlock) are
// each one store transaction; wrap several calls in PlayerPrefs::Update to
// save them together or not at all.
#include <cstdint>

#include "platform/core/component.h"

namespace frontend {

class PlayerPrefz : public platform::Behaviour {
public:
    /// Highest unlocked level index (0-based), default 0; a stored value
    /// outside 0..SessionManager::TotalLevels reads clamped, with a warning.
    static std::int32_t GetTotalUnlockedLevels();
    /// Logs "Level Unlocked", then raises the unlocked index by one while it
    /// is below SessionManager::TotalLevels.
    static void SetUnlockNextLevel();

    /// Stored ownership of vehicle `VehicleNo`, default 0; exactly 1 = owned.
    static std::int32_t GetUnlockedVehicle(std::int32_t VehicleNo);
    static void SetUnlockedVehicles(std::int32_t VehicleNo);

    /// Wallet balance in whole cash units, default 0. May be negative.
    static std::int32_t GetTotalCash();
    static void AddIntoTotalCash(std::int32_t CashAmount);
    /// No check against going below zero: callers compare first.
    static void deductTotalCash(std::int32_t CashAmount);

    /// Selected vehicle index, default 0.
    static std::int32_t GetSelectedVehicle();
    /// The selected vehicle among `vehicleCount` vehicles, for the screens
    /// and the gameplay that show it: an index outside 0 to vehicleCount - 1
    /// (a hand-edited store, or one written by a build with more vehicles)
    /// reads as vehicle 0, the free one every player owns, with one warning
    /// naming the key; the stored value is left as it is. A count below 1
    /// reads as GetSelectedVehicle().
    static std::int32_t GetSelectedVehicleAmong(std::int32_t vehicleCount);
    static void SetSelectedVehicle(std::int32_t vehicleNo);

    /// 1 once the player accepted the rate-us prompt, default 0.
    static std::int32_t getRateUs();
    static void setRateUs();
};

}  // namespace frontend
