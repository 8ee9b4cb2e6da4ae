/*
 * Shows a row of vehicles around the stored selection and lets the player browse, select one or
 * pick a season. Enabling the panel reads the stored index, places the objects and sets the
 * buttons. Browsing then moves vehicalIndex alone, and selectVehical copies it to selectedVehical
 * and the store. Comparing the two indices decides which selection button is visible.
 */
#include "frontend/TrackSelectionController.h"

#include "frontend/PlayerPrefz.h"
#include "frontend/SharedContent.h"
#include "frontend/VehicalSelectionController.h"
#include "platform/core/debug.h"

namespace frontend {

void TrackSelectionController::Activate(const platform::Ref<platform::GameObject>& object, bool active,
                                        const char* field) const {
    SetControlActive(object, active, this, field);
}

void TrackSelectionController::OnEnable() {
    vehicalIndex = selectedVehical = PlayerPrefz::GetSelectedVehicleAmong(static_cast<std::int32_t>(vehicals.size()));
    // Signed arithmetic makes this -1 for an empty list, so the edge tests here and in
    // nextBtnClick stay valid.
    const auto last = static_cast<std::int32_t>(vehicals.size()) - 1;
    Activate(backBtn, false, "backBtn");
    Activate(nextBtn, true, "nextBtn");
    if (selectedVehical > 0) Activate(backBtn, true, "backBtn");
    if (selectedVehical == last) Activate(nextBtn, false, "nextBtn");
    // With three vehicles and selection 1, vehicle 0 goes to leftPos, 1 to centerPos and 2 to
    // rightPos.
    for (size_t i = 0; i < vehicals.size(); ++i) {
        const auto index = static_cast<std::int32_t>(i);
        const platform::Ref<platform::Transform>& spot =
            index < selectedVehical ? leftPos : index == selectedVehical ? centerPos : rightPos;
        if (vehicals[i] && spot) vehicals[i]->transform()->SetLocalPosition(spot->localPosition());
    }
    setSelectionBtns(true);
}

void TrackSelectionController::setSelectionBtns(bool isSelected) {
    Activate(SelectedBtn, isSelected, "SelectedBtn");
    Activate(SelectBtn, !isSelected, "SelectBtn");
}

void TrackSelectionController::checkAndEnableSelectionBtn() { setSelectionBtns(vehicalIndex == selectedVehical); }

void TrackSelectionController::nextBtnClick() {
    Activate(backBtn, true, "backBtn");
    const auto last = static_cast<std::int32_t>(vehicals.size()) - 1;
    if (vehicalIndex >= last) return;
    ++vehicalIndex;
    // Must follow the index change, because it compares the new index with the selection.
    checkAndEnableSelectionBtn();
    if (vehicalIndex == last) Activate(nextBtn, false, "nextBtn");
}

void TrackSelectionController::backBtnClick() {
    Activate(nextBtn, true, "nextBtn");
    if (vehicalIndex <= 0) return;
    --vehicalIndex;
    checkAndEnableSelectionBtn();
    if (vehicalIndex == 0) Activate(backBtn, false, "backBtn");
}

void TrackSelectionController::selectVehical() {
    selectedVehical = vehicalIndex;
    PlayerPrefz::SetSelectedVehicle(vehicalIndex);
    setSelectionBtns(true);
}

void TrackSelectionController::selectSeason(std::int32_t /*seasonIndex*/) { StartCoroutine(LoadingScreen()); }

platform::Routine TrackSelectionController::LoadingScreen() {
    // The local reference outlives the wait, so the object that was shown is the one hidden; it is
    // tested again afterwards.
    platform::Ref<platform::GameObject> screen = sharedContent ? sharedContent->loadingScreen : nullptr;
    Activate(screen, true, "sharedContent.loadingScreen");
    co_await platform::WaitForSeconds{loadingScreenWait};
    if (screen) screen->SetActive(false);
}

void TrackSelectionController::openVehicalSelection() {
    // This panel hides itself only if the switch reports success.
    if (SwitchPanels(sharedContent, this, "sharedContent", {{MenuPanel::VehicalSelection, true}})) gameObject()->SetActive(false);
}

}  // namespace frontend
