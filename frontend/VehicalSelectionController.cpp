/*
 * Runs the vehicle panel: browsing, selecting, buying and earning cash by video. Enabling it loads
 * the stored selection, and the browse buttons then move vehicalIndex, swap previews and make an
 * owned vehicle the selection at once. A purchase goes from the confirmation panel through a
 * balance check to a combined store update, and ends by selecting the new vehicle. Button states
 * are derived from ownership and the two indices, so those must be up to date before the buttons
 * are redrawn.
 */
#include "frontend/VehicalSelectionController.h"

#include <charconv>

#include "frontend/LevelSelection.h"
#include "frontend/MainMenuController.h"
#include "frontend/ManagerCalls.h"
#include "frontend/PlayerPrefz.h"
#include "frontend/SharedContent.h"
#include "platform/core/debug.h"
#include "platform/prefs/player_prefs.h"

namespace frontend {
namespace {

using Sound = GTSoundManager::SoundName;

void Click() { calls::PlayMusic(Sound::BTNClickSFX); }

// The search resumes after the inserted text, so a replacement that contains the pattern is not
// expanded again. The pattern must not be empty, since an empty one matches at every position.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

std::string VehicalSelectionController::PriceText(float price) {
    char buffer[32];
    // No terminator is written, so the string is built from the returned end pointer. The shortest
    // form of a float fits easily in 32 characters.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, price);
    return std::string(buffer, result.ptr);
}

// Only a stored value of exactly 1 counts as owned.
bool VehicalSelectionController::Owned(std::int32_t index) const { return PlayerPrefz::GetUnlockedVehicle(index) == 1; }

// Guards the indexing of vehicals. With an empty list even the default index 0 is rejected.
bool VehicalSelectionController::Valid(std::int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < vehicals.size();
}

void VehicalSelectionController::Activate(const platform::Ref<platform::GameObject>& object, bool active,
                                          const char* field) const {
    SetControlActive(object, active, this, field);
}

// Clears all three state buttons, so that a following ShowStateButton leaves exactly one of them
// visible.
void VehicalSelectionController::HideButtons(std::int32_t index) const {
    if (!Valid(index)) return;
    const vehicalSelectionInfo& v = vehicals[static_cast<size_t>(index)];
    Activate(v.buyBtn, false, "vehicals[].buyBtn");
    Activate(v.selectBtn, false, "vehicals[].selectBtn");
    Activate(v.selectedBtn, false, "vehicals[].selectedBtn");
}

// Only switches a button on, so callers hide the old ones first. With vehicle 2 selected, an owned
// vehicle 0 gets selectBtn, vehicle 2 gets selectedBtn and an unowned vehicle 3 gets buyBtn.
void VehicalSelectionController::ShowStateButton(std::int32_t index) const {
    if (!Valid(index)) return;
    const vehicalSelectionInfo& v = vehicals[static_cast<size_t>(index)];
    if (Owned(index) && index == selectedVehical) Activate(v.selectedBtn, true, "vehicals[].selectedBtn");
    else if (Owned(index)) Activate(v.selectBtn, true, "vehicals[].selectBtn");
    else Activate(v.buyBtn, true, "vehicals[].buyBtn");
}

// Filling consumes the {##} placeholder: a label "{##} $" with price 500 becomes "500 $". Later
// calls find nothing to replace, which makes it harmless to call on each browse step.
void VehicalSelectionController::FillPrice(std::int32_t index) const {
    if (!Valid(index)) return;
    const vehicalSelectionInfo& v = vehicals[static_cast<size_t>(index)];
    if (v.buyText) v.buyText->text = ReplaceAll(v.buyText->text, "{##}", PriceText(v.unlockCash));
}

void VehicalSelectionController::SetPreview(std::int32_t index, bool active) const {
    if (!Busses) {
        platform::Debug::LogError("VehicalSelectionController on '" + gameObject()->name +
                                  "': Busses is not set; no preview shown");
        return;
    }
    if (platform::Transform* child = Busses->transform()->GetChild(index)) child->gameObject()->SetActive(active);
}

void VehicalSelectionController::OnEnable() {
    // Must come first, because the code below indexes the list with the selected vehicle without a
    // further check.
    if (vehicals.empty()) {
        platform::Debug::LogError("VehicalSelectionController on '" + gameObject()->name + "': vehicals is empty");
        return;
    }
    vehicalIndex = selectedVehical = PlayerPrefz::GetSelectedVehicleAmong(static_cast<std::int32_t>(vehicals.size()));
    if (Busses) {
        platform::Transform* previews = Busses->transform();
        // Sets each child rather than just the selected one, which also clears a preview left on
        // by earlier browsing.
        for (int i = 0; i < previews->childCount(); ++i) previews->GetChild(i)->gameObject()->SetActive(i == vehicalIndex);
    } else {
        SetPreview(vehicalIndex, true);  // reports the missing reference
    }
    // Vehicle 0 is marked as unlocked on each opening, so there is an owned vehicle to fall back
    // on. This precedes checkAndEnableBuyBtn, which reads ownership.
    PlayerPrefz::SetUnlockedVehicles(0);
    for (size_t i = 0; i < vehicals.size(); ++i) {
        FillPrice(static_cast<std::int32_t>(i));
        HideButtons(static_cast<std::int32_t>(i));
    }
    // Comes after the loop, which would otherwise hide this badge again.
    Activate(vehicals[static_cast<size_t>(vehicalIndex)].selectedBtn, true, "vehicals[].selectedBtn");
    checkAndEnableBuyBtn();
}

// Steps forward and stops at the end: with three vehicles, moving from 1 to 2 hides nextBtn, and a
// further call returns early. The old vehicle's preview and buttons are switched off before the
// index moves, because afterwards the index names the new one.
void VehicalSelectionController::nextBtnClick() {
    Click();
    Activate(backBtn, true, "backBtn");
    const std::int32_t last = static_cast<std::int32_t>(vehicals.size()) - 1;
    if (vehicalIndex >= last) return;
    SetPreview(vehicalIndex, false);
    HideButtons(vehicalIndex);
    ++vehicalIndex;
    SetPreview(vehicalIndex, true);
    FillPrice(vehicalIndex);
    ShowStateButton(vehicalIndex);
    if (vehicalIndex == last) Activate(nextBtn, false, "nextBtn");
    // An owned vehicle becomes the selection here, so the selectBtn just shown for it is replaced
    // by selectedBtn.
    setSelectedVehicalPlayerPrefs();
}

// Mirror of nextBtnClick: going from 1 to 0 hides backBtn, while nextBtn is shown again because a
// vehicle now lies ahead.
void VehicalSelectionController::backBtnClick() {
    Click();
    Activate(nextBtn, true, "nextBtn");
    if (vehicalIndex <= 0) return;
    SetPreview(vehicalIndex, false);
    HideButtons(vehicalIndex);
    --vehicalIndex;
    SetPreview(vehicalIndex, true);
    FillPrice(vehicalIndex);
    ShowStateButton(vehicalIndex);
    if (vehicalIndex == 0) Activate(backBtn, false, "backBtn");
    setSelectedVehicalPlayerPrefs();
}

// Commits the shown vehicle if it is owned. For an unowned one the selection and the store stay as
// they were, and just the buttons are redrawn.
void VehicalSelectionController::setSelectedVehicalPlayerPrefs() {
    if (!Valid(vehicalIndex)) return;
    if (Owned(vehicalIndex)) {
        selectedVehical = vehicalIndex;
        Activate(vehicals[static_cast<size_t>(vehicalIndex)].selectedBtn, true, "vehicals[].selectedBtn");
        PlayerPrefz::SetSelectedVehicle(vehicalIndex);
        platform::Debug::Log("Selected bus:" + std::to_string(vehicalIndex));
    }
    // Runs after selectedVehical is updated, since ShowStateButton compares against it. Afterwards
    // only the shown vehicle has a state button.
    for (size_t i = 0; i < vehicals.size(); ++i) HideButtons(static_cast<std::int32_t>(i));
    ShowStateButton(vehicalIndex);
}

void VehicalSelectionController::selectVehical() {
    Click();
    if (!Valid(vehicalIndex)) return;
    if (Owned(vehicalIndex)) {
        selectedVehical = vehicalIndex;
        PlayerPrefz::SetSelectedVehicle(vehicalIndex);
        return;
    }
    // A price of 500 with a balance of 499 leads to the video offer; a balance of 500 leads to the
    // confirmation.
    if (vehicals[static_cast<size_t>(vehicalIndex)].unlockCash > static_cast<float>(PlayerPrefz::GetTotalCash()))
        ShowWatchVideoPanel();
    else
        ShowUnlockPanel();
}

void VehicalSelectionController::buyBtnClick(std::int32_t bIndex) {
    Click();
    if (!Valid(bIndex)) {
        platform::Debug::LogError("VehicalSelectionController on '" + gameObject()->name + "': buyBtnClick(" +
                                  std::to_string(bIndex) + ") is beyond vehicals; skipped");
        return;
    }
    // The index becomes the shown vehicle, so its preview comes with it.
    if (bIndex != vehicalIndex) {
        SetPreview(vehicalIndex, false);
        SetPreview(bIndex, true);
    }
    // Must be set before the panel opens, because both the displayed price and the later purchase
    // use vehicalIndex.
    vehicalIndex = bIndex;
    ShowUnlockPanel();
}

void VehicalSelectionController::buyBtnClick() {
    Click();
    ShowUnlockPanel();
}

// Opens the confirmation without looking at the balance; buyYesClick does that. A price of 500
// reads "500  $".
void VehicalSelectionController::ShowUnlockPanel() {
    if (!Valid(vehicalIndex)) return;
    Activate(unlockPanel, true, "unlockPanel");
    if (unlockPCashText)
        unlockPCashText->text = PriceText(vehicals[static_cast<size_t>(vehicalIndex)].unlockCash) + "  $";
}

void VehicalSelectionController::ShowWatchVideoPanel() {
    if (!Valid(vehicalIndex)) return;
    Activate(watchVideoPanel, true, "watchVideoPanel");
    if (watchVideoCashText) watchVideoCashText->text = PriceText(vehicals[static_cast<size_t>(vehicalIndex)].unlockCash);
}

void VehicalSelectionController::buyYesClick() {
    Click();
    if (!Valid(vehicalIndex)) return;
    // A price equal to the balance is affordable.
    if (vehicals[static_cast<size_t>(vehicalIndex)].unlockCash > static_cast<float>(PlayerPrefz::GetTotalCash())) {
        ShowWatchVideoPanel();
        platform::Debug::Log("Not enough money");
        return;
    }
    purchaseVehical();
}

// Does not check the balance itself, so a caller must have done so, as buyYesClick does.
void VehicalSelectionController::purchaseVehical() {
    if (!Valid(vehicalIndex)) return;
    const std::int32_t index = vehicalIndex;
    const vehicalSelectionInfo& v = vehicals[static_cast<size_t>(index)];
    calls::PlayMusic(Sound::PurchaseSFX);
    platform::Debug::Log(std::to_string(index));
    // The vehicle and its price are saved together or not at all.
    platform::PlayerPrefs::Update([&] {
        PlayerPrefz::SetUnlockedVehicles(index);
        // The cast drops any fraction, so a price of 750.9 deducts 750.
        PlayerPrefz::deductTotalCash(static_cast<std::int32_t>(v.unlockCash));
    });
    Activate(v.locked, false, "vehicals[].locked");
    Activate(unlockPanel, false, "unlockPanel");
    // Has to follow the update: the selection is stored only for a vehicle that already reads as
    // owned.
    selectThisBus(index);
}

void VehicalSelectionController::selectThisBus(std::int32_t cIndex) {
    if (!Valid(cIndex)) return;
    for (size_t i = 0; i < vehicals.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        if (index == cIndex) continue;
        HideButtons(index);
        if (Owned(index)) Activate(vehicals[i].selectBtn, true, "vehicals[].selectBtn");
        else Activate(vehicals[i].buyBtn, true, "vehicals[].buyBtn");
    }
    const vehicalSelectionInfo& chosen = vehicals[static_cast<size_t>(cIndex)];
    Activate(chosen.buyBtn, false, "vehicals[].buyBtn");
    Activate(chosen.selectBtn, false, "vehicals[].selectBtn");
    Activate(chosen.selectedBtn, true, "vehicals[].selectedBtn");
    // Both indices are set first because the next call works on vehicalIndex and takes no
    // argument.
    vehicalIndex = selectedVehical = cIndex;
    setSelectedVehicalPlayerPrefs();
}

// Unlike the per-vehicle buttons, a panel without this button is accepted silently.
void VehicalSelectionController::checkAndEnableBuyBtn() {
    if (buyBtn) buyBtn->SetActive(!Owned(vehicalIndex));
}

void VehicalSelectionController::setSelectionBtns(bool /*isSelected*/) {}
void VehicalSelectionController::checkAndEnableSelectionBtn() {}

void VehicalSelectionController::closeUnlockPanel() {
    Click();
    Activate(unlockPanel, false, "unlockPanel");
}

void VehicalSelectionController::closeWatchVideoPanel() {
    Click();
    Activate(watchVideoPanel, false, "watchVideoPanel");
}

void VehicalSelectionController::wathcVideo() {
    calls::LogEvent(analytics::QXAnalyticsEvent::WatchVideoEarnCoins);
    // The manager keeps the callback after the panel may be gone.
    calls::ShowRewardedVideo(ads::PlaceholderName::ItemSelectionRewarded,
                             [self = platform::Ref<VehicalSelectionController>(this)](const std::string& adState,
                                                                                       const std::string&) {
                                 if (self) self->OnRewardedVideo(adState);
                             });
}

// Any state other than completion grants nothing and leaves the panel open. A completed video adds
// the reward, 50 by default, but does not resume the purchase; the player has to press buy again.
void VehicalSelectionController::OnRewardedVideo(const std::string& adState) {
    if (adState != calls::kRewardComplete) return;
    PlayerPrefz::AddIntoTotalCash(static_cast<std::int32_t>(watchVideoReward));
    closeWatchVideoPanel();
}

void VehicalSelectionController::openLevelSelection() {
    calls::ShowInterstitial(ads::PlaceholderName::MainMenuPlay);
    // The shown vehicle decides, so browsing to an unowned one keeps the player on this panel even
    // though an owned vehicle is still selected.
    if (!Owned(vehicalIndex)) return;
    Click();
    SwitchPanels(sharedContent, this, "sharedContent", {{MenuPanel::VehicalSelection, false}, {MenuPanel::LevelSelection, true}});
}

void VehicalSelectionController::openMainMenu() {
    Click();
    SwitchPanels(sharedContent, this, "sharedContent", {{MenuPanel::MainMenu, true}, {MenuPanel::VehicalSelection, false}});
}

}  // namespace frontend
