#pragma once
// What a purchase in the garage costs and leaves: while the buy
// confirmation is open it states the balance and what would be left, or,
// when the wallet cannot pay, how much is missing, with YES disabled and a
// rewarded video offered in its place; once the player confirms and the
// vehicle is bought, a receipt says what it cost and what is left. It
// watches the garage from outside: the YES button calls Before, the
// garage's buyYesClick, then After.
#include <string>

#include "frontend/VehicalSelectionController.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

namespace frontend {

class PurchaseReceipt : public platform::Behaviour {
public:
    platform::Ref<VehicalSelectionController> garage;
    /// On the buy confirmation: "You have 1200 $. 700 $ will be left.", or
    /// "You have 200 $. 300 $ more needed."
    platform::Ref<platform::Text> quote;
    /// The confirmation's YES: pressable only when the wallet can pay.
    platform::Ref<platform::Button> confirm;
    /// The confirmation's video offer, shown while the wallet cannot pay.
    platform::Ref<platform::GameObject> videoOffer;
    /// Labels of the garage's video offers: they say what a video pays
    /// ("WATCH VIDEO +50 $").
    std::vector<platform::Ref<platform::Text>> videoLabels;

    /// The quote for a wallet of `cash` and a price of `price`.
    static std::string Quote(int cash, int price);
    /// A video offer's label for `reward` cash.
    static std::string VideoLabel(int reward);
    /// The receipt popup and its text.
    platform::Ref<platform::GameObject> panel;
    platform::Ref<platform::Text> text;
    /// The garage's balance line ("CASH 1200 $"); optional.
    platform::Ref<platform::Text> balance;
    /// Names of the vehicles, by index, for the receipt.
    std::vector<std::string> names;

    void Before();
    void After();
    void Close();

    void OnEnable() override;
    void LateUpdate() override;

private:
    int vehicle_ = -1;
    int cashBefore_ = 0;
    bool ownedBefore_ = false;
};

}  // namespace frontend
