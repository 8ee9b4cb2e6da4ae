/*
 * Works out what a purchase did by comparing the store before and after it. Before takes a
 * snapshot of the vehicle, the balance and the ownership; After must follow it, and reads the
 * store again to decide whether a receipt is due. LateUpdate keeps the balance and the quote
 * current on its own.
 */
#include "frontend/PurchaseReceipt.h"

#include "frontend/PlayerPrefz.h"
#include "platform/core/game_object.h"

namespace frontend {
namespace {

std::string Cash(int amount) { return std::to_string(amount) + " $"; }

}  // namespace

void PurchaseReceipt::Before() {
    vehicle_ = garage ? garage->vehicalIndex : -1;
    cashBefore_ = PlayerPrefz::GetTotalCash();
    ownedBefore_ = vehicle_ >= 0 && PlayerPrefz::GetUnlockedVehicle(vehicle_) == 1;
}

void PurchaseReceipt::After() {
    // Shows a receipt only when ownership turned to 1 since Before, so a refused purchase stays
    // silent.
    if (vehicle_ < 0 || ownedBefore_ || PlayerPrefz::GetUnlockedVehicle(vehicle_) != 1) return;
    const int left = PlayerPrefz::GetTotalCash();
    const std::string name =
        vehicle_ < static_cast<int>(names.size()) ? names[static_cast<size_t>(vehicle_)] : "VEHICLE " + std::to_string(vehicle_);
    // The price is measured, not looked up: 1200 before and 700 after reads as 500 paid.
    if (text) text->text = name + " IS YOURS\nPaid " + Cash(cashBefore_ - left) + ", " + Cash(left) + " left";
    if (panel) panel->SetActive(true);
}

void PurchaseReceipt::Close() {
    if (panel) panel->SetActive(false);
}

void PurchaseReceipt::LateUpdate() {
    const int cash = PlayerPrefz::GetTotalCash();
    if (balance) balance->text = "CASH " + Cash(cash);
    if (!quote || !garage) return;
    const int i = garage->vehicalIndex;
    if (i < 0 || i >= static_cast<int>(garage->vehicals.size())) return;
    const int price = static_cast<int>(garage->vehicals[static_cast<size_t>(i)].unlockCash);
    quote->text = "You have " + Cash(cash) + ". " + Cash(cash - price) + " will be left.";
}

}  // namespace frontend
