#pragma once
// The vehicle panel: browse the vehicles one at a time, select an owned one,
// buy a locked one with cash, or watch a rewarded video for cash. Ownership,
// selection and the wallet are read from the progress store at every
// decision; only the shown and selected indices are kept here.
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/vehicalSelectionInfo.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/ui/ui.h"

namespace frontend {

class SharedContent;

class VehicalSelectionController : public platform::Behaviour {
public:
    platform::Ref<SharedContent> sharedContent;
    /// The vehicles, in index order.
    std::vector<vehicalSelectionInfo> vehicals;
    /// Previous- and next-vehicle buttons.
    platform::Ref<platform::GameObject> backBtn;
    platform::Ref<platform::GameObject> nextBtn;
    platform::Ref<platform::GameObject> SelectBtn;    // not used by the operations
    platform::Ref<platform::GameObject> SelectedBtn;  // not used by the operations
    /// Panel-level buy button: shown on opening only when the shown vehicle
    /// is not owned.
    platform::Ref<platform::GameObject> buyBtn;
    platform::Ref<platform::Transform> rightPos, centerPos, leftPos;  // not used by the operations
    float vehicalMovingSpeed = 0.5f;                                   // not used by the operations
    /// Cash granted by a completed rewarded video; truncated to whole cash.
    float watchVideoReward = 50;
    /// Purchase confirmation.
    platform::Ref<platform::GameObject> unlockPanel;
    /// Not-enough-cash panel offering a video.
    platform::Ref<platform::GameObject> watchVideoPanel;
    platform::Ref<platform::Text> unlockPCashText;
    platform::Ref<platform::Text> watchVideoCashText;
    /// Vehicle shown.
    std::int32_t vehicalIndex = 0;
    /// Vehicle selected.
    std::int32_t selectedVehical = 0;
    /// Child i previews vehicle i.
    platform::Ref<platform::GameObject> Busses;

    /// Reloads the selection, shows its preview and its selected badge.
    void OnEnable() override;

    // Button-bound.
    void nextBtnClick();
    void backBtnClick();
    /// Selects the shown vehicle when owned; otherwise starts buying it.
    void selectVehical();
    /// Purchase confirmation for vehicle `bIndex`, which becomes the shown one.
    void buyBtnClick(std::int32_t bIndex);
    /// Purchase confirmation for the shown vehicle.
    void buyBtnClick();
    void buyYesClick();
    void closeUnlockPanel();
    void closeWatchVideoPanel();
    /// Rewarded video at ItemSelectionRewarded for watchVideoReward cash.
    void wathcVideo();
    void openMainMenu();
    /// On to the level list when the shown vehicle is owned.
    void openLevelSelection();

    // Internal steps.
    void selectThisBus(std::int32_t cIndex);
    /// Browsing onto an owned vehicle selects and stores it.
    void setSelectedVehicalPlayerPrefs();
    void checkAndEnableBuyBtn();
    void purchaseVehical();
    void setSelectionBtns(bool isSelected);
    void checkAndEnableSelectionBtn();

    /// A price as the panel shows it: the shortest text that reads back as
    /// the same float ("500", "750.9").
    static std::string PriceText(float price);

private:
    bool Owned(std::int32_t index) const;
    bool Valid(std::int32_t index) const;
    void Activate(const platform::Ref<platform::GameObject>& object, bool active, const char* field) const;
    void HideButtons(std::int32_t index) const;
    /// selectedBtn when owned and selected, selectBtn when owned, else buyBtn.
    void ShowStateButton(std::int32_t index) const;
    void FillPrice(std::int32_t index) const;
    void SetPreview(std::int32_t index, bool active) const;
    void ShowUnlockPanel();
    void ShowWatchVideoPanel();
    void OnRewardedVideo(const std::string& adState);
};

}  // namespace frontend
