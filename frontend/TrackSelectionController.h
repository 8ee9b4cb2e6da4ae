#pragma once
// A smaller vehicle browser that selects without buying, and a season choice
// that shows the loading screen for a fixed time. No operation opens it.
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/transform.h"

namespace frontend {

class SharedContent;

class TrackSelectionController : public platform::Behaviour {
public:
    platform::Ref<SharedContent> sharedContent;
    /// One object per vehicle, in index order.
    std::vector<platform::Ref<platform::GameObject>> vehicals;
    platform::Ref<platform::GameObject> backBtn;
    platform::Ref<platform::GameObject> nextBtn;
    platform::Ref<platform::GameObject> SelectBtn;
    platform::Ref<platform::GameObject> SelectedBtn;
    /// Where vehicles below, at and above the selection are placed.
    platform::Ref<platform::Transform> rightPos, centerPos, leftPos;
    float vehicalMovingSpeed = 0.5f;  // not used by the operations
    /// Seconds of game time the loading screen stays up after selectSeason.
    float loadingScreenWait = 2;
    std::int32_t vehicalIndex = 0;
    std::int32_t selectedVehical = 0;

    void OnEnable() override;

    // Button-bound.
    void nextBtnClick();
    void backBtnClick();
    /// The shown vehicle becomes the stored selection.
    void selectVehical();
    /// Shows the loading screen for loadingScreenWait seconds; loads nothing.
    void selectSeason(std::int32_t seasonIndex);
    void openVehicalSelection();

    void setSelectionBtns(bool isSelected);
    void checkAndEnableSelectionBtn();

private:
    platform::Routine LoadingScreen();
    void Activate(const platform::Ref<platform::GameObject>& object, bool active, const char* field) const;
};

}  // namespace frontend
