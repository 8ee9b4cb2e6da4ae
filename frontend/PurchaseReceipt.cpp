/*
 * Turns the wallet balance and the garage's selected vehicle into the texts around a purchase.
 * LateUpdate derives the balance line and the quote afresh on each call, so nothing has to
 * announce a change of cash or selection. Before and After bracket the purchase: the first takes a
 * snapshot of vehicle, balance and ownership, and the second compares the store with it.
 */
#include "frontend/PurchaseReceipt.h"

#include <algorithm>
#include <cmath>

#include "frontend/PlayerPrefz.h"
#include "platform/core/game_object.h"

namespace frontend {
namespace {

std::string Cash(int amount) { return std::to_string(amount) + " $"; }

}  // namespace

std::string PurchaseReceipt::Quote(int cash, int price) {
    const std::string have = "You have " + Cash(cash) + ". ";
    if (price > cash) return have + Cash(price - cash) + " more needed.";
    return have + Cash(cash - price) + " will be left.";
}

std::string PurchaseReceipt::VideoLabel(int reward) { return "WATCH VIDEO +" + Cash(reward); }

void PurchaseReceipt::OnEnable() {
    if (!garage) return;
    for (const platform::Ref<platform::Text>& label : videoLabels)
        if (label) label->text = VideoLabel(static_cast<int>(garage->watchVideoReward));
}

void PurchaseReceipt::Before() {
    // -1 means there is no purchase to follow, and After then returns at once.
    vehicle_ = garage ? garage->vehicalIndex : -1;
    cashBefore_ = PlayerPrefz::GetTotalCash();
    ownedBefore_ = vehicle_ >= 0 && PlayerPrefz::GetUnlockedVehicle(vehicle_) == 1;
}

void PurchaseReceipt::After() {
    // Only a change from not owned to owned counts as a sale, so a refused purchase or a vehicle
    // already owned shows no receipt.
    if (vehicle_ < 0 || ownedBefore_ || PlayerPrefz::GetUnlockedVehicle(vehicle_) != 1) return;
    const int left = PlayerPrefz::GetTotalCash();
    const std::string name =
        vehicle_ < static_cast<int>(names.size()) ? names[static_cast<size_t>(vehicle_)] : "VEHICLE " + std::to_string(vehicle_);
    // The amount paid is the drop in balance: 1200 before and 700 after reads "Paid 500 $".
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
    // The garage compares the price as a float: a price of 500.5 is more than 500.
    const float exact = garage->vehicals[static_cast<size_t>(i)].unlockCash;
    const bool affordable = exact <= static_cast<float>(cash);
    // Rounding up keeps the quote in step with the disabled button: 500 cash against 500.5 gives
    // 501, so "1 $ more needed".
    const int price = affordable ? static_cast<int>(exact) : std::max(cash + 1, static_cast<int>(std::ceil(exact)));
    quote->text = Quote(cash, price);
    if (platform::Button* yes = confirm.Get()) yes->interactable = affordable;
    if (platform::GameObject* offer = videoOffer.Get(); offer && offer->activeSelf() == affordable) offer->SetActive(!affordable);
}

}  // namespace frontend
