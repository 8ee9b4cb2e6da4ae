#pragma once
// The settings screen beyond the two mute switches: volumes, the window's
// mode and size, the on-screen controls, the camera's starting view, the
// gamepad's steering, sharing anonymous usage data and the key bindings
// page. Every change is stored at
// once (GameSettings) and applied: volumes from the next frame, the window
// through the WindowService when there is a window (a run without one
// stores the choice for the next). Each row's value text is kept current.
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

namespace frontend {

class OptionsPanel : public platform::Behaviour {
public:
    platform::Ref<platform::Text> musicSwitch, soundSwitch;
    platform::Ref<platform::Text> masterValue, musicValue, effectsValue;
    platform::Ref<platform::Text> windowModeValue, windowSizeValue;
    platform::Ref<platform::Text> onScreenValue, cameraValue, steeringValue, shareUsageValue;
    platform::Ref<platform::GameObject> keyBindings;
    /// Percent per press of a volume button.
    int volumeStep = 10;

    void MasterDown();
    void MasterUp();
    void MusicDown();
    void MusicUp();
    void EffectsDown();
    void EffectsUp();
    void NextWindowMode();
    void PreviousWindowSize();
    void NextWindowSize();
    void NextOnScreenControls();
    void NextCameraView();
    void PreviousCameraView();
    void ToggleSteering();
    void ToggleShareUsageData();
    void OpenKeyBindings();
    void CloseKeyBindings();

    void LateUpdate() override;

private:
    void StepWindowSize(int direction);
};

}  // namespace frontend
