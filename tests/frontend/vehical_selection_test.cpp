/*
 * Exercises the vehicle panel: browsing, selecting, buying, going on to the levels and earning
 * cash from a rewarded video. Ownership, selection and balance live in the preferences, so a test
 * writes them and its prices first, opens the panel, then presses buttons and compares the visible
 * parts with the stored values. Browsing onto an owned vehicle stores it as selected, while a
 * locked one leaves the selection alone. A locked vehicle leads to the unlock panel if the balance
 * covers its price and otherwise to the video panel.
 */
#include "frontend/VehicalSelectionController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/PlayerPrefz.h"
#include "tests/frontend/menu_fixture.h"

namespace {

using frontend::PlayerPrefz;
using frontend::VehicalSelectionController;

// Adds helpers that list everything visible instead of testing one object, so a button or preview
// left over from another vehicle shows up as an extra entry.
class VehiclePanel : public citybus::test::MenuTest {
protected:
    // Activating the panel is what fills in prices and picks the shown vehicle, so preferences and
    // prices have to be set before this call.
    void OpenGarage() {
        OpenMenu();
        garage->gameObject()->SetActive(true);
    }

    /// Every visible per-vehicle button, as "<index>:<select|selected|buy>".
    std::vector<std::string> VisibleButtons() const {
        // Entries are ordered by vehicle and then select, selected, buy, which lets a test compare
        // the entire list with a single expected entry.
        std::vector<std::string> out;
        for (size_t i = 0; i < garage->vehicals.size(); ++i) {
            const auto& v = garage->vehicals[i];
            if (Active(v.selectBtn)) out.push_back(std::to_string(i) + ":select");
            if (Active(v.selectedBtn)) out.push_back(std::to_string(i) + ":selected");
            if (Active(v.buyBtn)) out.push_back(std::to_string(i) + ":buy");
        }
        return out;
    }
    // The result holds child positions under Busses. They are compared with vehicle indices, so
    // the previews must stand in the same order as the vehicles.
    std::vector<int> ActivePreviews() const {
        std::vector<int> out;
        for (int i = 0; i < garage->Busses->transform()->childCount(); ++i)
            if (garage->Busses->transform()->GetChild(i)->gameObject()->activeSelf()) out.push_back(i);
        return out;
    }
};

TEST_F(VehiclePanel, EveryBrowseStepShowsOneButtonOfTheShownVehicleAndItsPreview) {
    // Vehicles 0 and 2 owned, 1 and 3 locked; a fresh selection of 0.
    PlayerPrefz::SetUnlockedVehicles(2);
    OpenGarage();
    EXPECT_EQ(PlayerPrefz::GetUnlockedVehicle(0), 1) << "opening marks vehicle 0 owned";

    enum Step { Open, Next, Back };
    struct Case {
        Step step;
        int shown;
        std::string button;
        int stored;  // browsing onto an owned vehicle selects it at once
    };
    // With four vehicles the index stops at 3 and at 0, which the repeated Next and Back rows
    // check. Going 0, 1, 2, the stored selection stays 0 on locked vehicle 1 and becomes 2 on
    // owned vehicle 2; it remains 2 until the walk is back at 0.
    const Case walk[] = {
        {Open, 0, "0:selected", 0}, {Next, 1, "1:buy", 0},      {Next, 2, "2:selected", 2},
        {Next, 3, "3:buy", 2},      {Next, 3, "3:buy", 2},      {Back, 2, "2:selected", 2},
        {Back, 1, "1:buy", 2},      {Back, 0, "0:selected", 0}, {Back, 0, "0:selected", 0},
    };
    for (const Case& c : walk) {
        // The Open row presses nothing and checks the panel as it first appears.
        if (c.step == Next) garage->nextBtnClick();
        if (c.step == Back) garage->backBtnClick();
        SCOPED_TRACE("step to vehicle " + std::to_string(c.shown));
        EXPECT_EQ(garage->vehicalIndex, c.shown);
        EXPECT_EQ(VisibleButtons(), std::vector<std::string>{c.button});
        EXPECT_EQ(ActivePreviews(), std::vector<int>{c.shown});
        EXPECT_EQ(PlayerPrefz::GetSelectedVehicle(), c.stored);
    }
    // Next hides itself on the last vehicle and back on the first; the
    // opposite arrow comes back with the next press.
    EXPECT_FALSE(Active(garage->backBtn));
    EXPECT_TRUE(Active(garage->nextBtn));
    EXPECT_FALSE(Active(garage->buyBtn)) << "the panel buy button shows only for a vehicle not owned";
}

TEST_F(VehiclePanel, OpensOnTheStoredSelectionWithItsPriceFilledIn) {
    PlayerPrefz::SetUnlockedVehicles(2);
    PlayerPrefz::SetSelectedVehicle(2);
    // The position in this list is the vehicle index. The label keeps a fraction, as in 750.9, and
    // shows a whole price without decimals.
    prices = {0, 750.9f, 500, 1200};
    OpenGarage();
    EXPECT_EQ(garage->vehicalIndex, 2);
    EXPECT_EQ(garage->selectedVehical, 2);
    EXPECT_EQ(VisibleButtons(), std::vector<std::string>{"2:selected"});
    EXPECT_EQ(ActivePreviews(), std::vector<int>{2});
    EXPECT_EQ(garage->vehicals[1].buyText->text, "BUY 750.9 $");
    EXPECT_EQ(garage->vehicals[3].buyText->text, "BUY 1200 $");
}

TEST_F(VehiclePanel, BuyingComparesThePriceWithTheBalanceAndDeductsItTruncated) {
    struct Case {
        float price;
        int balance;
        bool bought;
        int balanceAfter;
        std::string confirmText;
    };
    // The comparison uses the full price and only the deduction is truncated. With 1000 in hand,
    // 750 is taken and 250 remains. With 750 in hand the purchase fails, although the truncated
    // price would have matched.
    const Case cases[] = {
        {500, 500, true, 0, "500  $"},           // exactly the balance is affordable
        {750.9f, 1000, true, 250, "750.9  $"},   // the price is truncated toward zero
        {750.9f, 750, false, 750, "750.9  $"},   // 750.9 is more than 750
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("price " + VehicalSelectionController::PriceText(c.price));
        // Clears the vehicle bought in the previous round as well as the balance, so the sum added
        // next is the exact balance.
        platform::PlayerPrefs::DeleteAll();
        PlayerPrefz::AddIntoTotalCash(c.balance);
        prices = {0, c.price};
        OpenGarage();
        garage->nextBtnClick();
        // Asking to buy opens the confirmation whatever the balance is; the money is checked when
        // buyYesClick() confirms.
        garage->buyBtnClick(1);
        ASSERT_TRUE(Active(garage->unlockPanel));
        EXPECT_EQ(garage->unlockPCashText->text, c.confirmText);
        garage->buyYesClick();

        EXPECT_EQ(PlayerPrefz::GetTotalCash(), c.balanceAfter);
        EXPECT_EQ(PlayerPrefz::GetUnlockedVehicle(1), c.bought ? 1 : 0);
        // A refused purchase leads to the offer of a video, so this panel is open exactly when
        // nothing was bought.
        EXPECT_EQ(Active(garage->watchVideoPanel), !c.bought);
        if (c.bought) {
            EXPECT_FALSE(Active(garage->unlockPanel));
            EXPECT_FALSE(Active(garage->vehicals[1].locked));
            // Buying also selects the vehicle, with no separate press.
            EXPECT_EQ(PlayerPrefz::GetSelectedVehicle(), 1);
            EXPECT_EQ(VisibleButtons(), std::vector<std::string>{"1:selected"});
        } else {
            // The amount is written out because only the last case reaches this branch. This panel
            // shows the price without the currency sign.
            EXPECT_EQ(garage->watchVideoCashText->text, "750.9");
            EXPECT_TRUE(log->Contains("Not enough money"));
            EXPECT_EQ(PlayerPrefz::GetSelectedVehicle(), 0);
        }
    }
}

TEST_F(VehiclePanel, SelectOnALockedVehicleOpensTheRightPanelForTheBalance) {
    prices = {0, 600};
    // One short of the price, so the first press must offer a video and the second, with 600 in
    // hand, the purchase.
    PlayerPrefz::AddIntoTotalCash(599);
    OpenGarage();
    garage->nextBtnClick();
    garage->selectVehical();
    EXPECT_TRUE(Active(garage->watchVideoPanel));
    EXPECT_FALSE(Active(garage->unlockPanel));
    EXPECT_EQ(garage->watchVideoCashText->text, "600");

    garage->closeWatchVideoPanel();
    PlayerPrefz::AddIntoTotalCash(1);  // cash earned elsewhere counts at once
    garage->selectVehical();
    EXPECT_TRUE(Active(garage->unlockPanel));
    EXPECT_EQ(garage->unlockPCashText->text, "600  $");
}

TEST_F(VehiclePanel, GoingOnToTheLevelListNeedsAnOwnedVehicleButAlwaysAsksForTheInterstitial) {
    // Added before the panel opens so that the requests can be counted.
    AddAdsManager();
    OpenGarage();
    garage->nextBtnClick();  // vehicle 1, locked
    garage->openLevelSelection();
    EXPECT_TRUE(Active(garage));
    EXPECT_FALSE(Active(levels));
    // The request was made although the panel stayed where it was.
    EXPECT_EQ(Interstitials(ads::PlaceholderName::MainMenuPlay), 1);

    // Returns to vehicle 0, which is owned from the moment the panel opens.
    garage->backBtnClick();
    garage->openLevelSelection();
    EXPECT_FALSE(Active(garage));
    EXPECT_TRUE(Active(levels));
    EXPECT_EQ(Interstitials(ads::PlaceholderName::MainMenuPlay), 2);
}

TEST_F(VehiclePanel, ACompletedRewardedVideoPaysAndClosesTheCashPanel) {
    AddAdsManager();
    // The balance is zero, so selecting the vehicle has to lead to the video panel.
    prices = {0, 900};
    OpenGarage();
    garage->nextBtnClick();
    garage->selectVehical();
    ASSERT_TRUE(Active(garage->watchVideoPanel));
    garage->wathcVideo();
    // Comparing the whole list shows that a single video was requested, and for this placement.
    ASSERT_EQ(ads->rewardedRequests(), std::vector<ads::PlaceholderName>{ads::PlaceholderName::ItemSelectionRewarded});

    // A skipped video pays nothing and leaves the panel open, so the player can try again.
    Reward("incentivized_result_skipped");
    EXPECT_EQ(PlayerPrefz::GetTotalCash(), 0);
    EXPECT_TRUE(Active(garage->watchVideoPanel));
    Reward(kComplete);
    // The reward is a fixed 50 and not the missing amount: the vehicle costs 900.
    EXPECT_EQ(PlayerPrefz::GetTotalCash(), 50);
    EXPECT_FALSE(Active(garage->watchVideoPanel));

    // A reward arriving after the menu is gone is dropped, not a crash.
    engine.LoadSceneImmediate("Gameplay");
    Reward(kComplete);
    EXPECT_EQ(PlayerPrefz::GetTotalCash(), 50);
}

}  // namespace
