/*
 * Turns the option buttons into changes of the stored settings or the window, and shows the
 * current values. Handlers write a setting and leave the labels alone; LateUpdate reads everything
 * back each frame and updates the texts. Window changes go to the window service when there is one
 * and to the settings store otherwise, and Current reads from the same two places in the same
 * order.
 */
#include "frontend/OptionsPanel.h"

#include <string>

#include "frontend/Constants.h"
#include "frontend/GameSettings.h"
#include "frontend/ManagerCalls.h"
#include "platform/app/window_service.h"
#include "platform/prefs/player_prefs.h"

namespace frontend {
namespace {

using Sound = GTSoundManager::SoundName;
using platform::WindowPlacement;
using platform::WindowService;

void SetText(const platform::Ref<platform::Text>& t, const std::string& s) {
    // LateUpdate calls this every frame for every label, so a text is assigned only when it
    // differs.
    if (t && t->text != s) t->text = s;
}

// The window as it is, or as the store has it when there is none.
WindowPlacement Current() {
    if (WindowService* w = WindowService::Current()) return w->Placement();
    return GameSettings::Window().value_or(WindowPlacement{});
}

void Click() { calls::PlayMusic(Sound::BTNClickSFX); }

// One press of a volume button: the click, then the volume `by` percent along.
void Nudge(int (*volume)(), void (*setVolume)(int), int by) {
    Click();
    // The sum is passed on as it is, so keeping a volume in range rests with the setter.
    setVolume(volume() + by);
}

}  // namespace

void OptionsPanel::MasterDown() { Nudge(&GameSettings::MasterVolume, &GameSettings::SetMasterVolume, -volumeStep); }
void OptionsPanel::MasterUp() { Nudge(&GameSettings::MasterVolume, &GameSettings::SetMasterVolume, volumeStep); }
void OptionsPanel::MusicDown() { Nudge(&GameSettings::MusicVolume, &GameSettings::SetMusicVolume, -volumeStep); }
void OptionsPanel::MusicUp() { Nudge(&GameSettings::MusicVolume, &GameSettings::SetMusicVolume, volumeStep); }
void OptionsPanel::EffectsDown() { Nudge(&GameSettings::EffectsVolume, &GameSettings::SetEffectsVolume, -volumeStep); }
void OptionsPanel::EffectsUp() { Nudge(&GameSettings::EffectsVolume, &GameSettings::SetEffectsVolume, volumeStep); }

void OptionsPanel::NextWindowMode() {
    Click();
    // Works on a copy of the whole placement, so the branch that stores it keeps the size while
    // changing only the mode.
    WindowPlacement p = Current();
    p.fullscreen = !p.fullscreen;
    if (WindowService* w = WindowService::Current()) w->SetFullscreen(p.fullscreen);
    else GameSettings::SetWindow(p);
}

void OptionsPanel::StepWindowSize(int direction) {
    Click();
    WindowPlacement p = Current();
    const auto& sizes = GameSettings::kWindowSizes;
    // Without a window service there is no display to ask, so a bound of 1048576 each way lets
    // every listed size pass.
    const glm::ivec2 display = WindowService::Current() ? WindowService::Current()->DisplaySize() : glm::ivec2(1 << 20);
    // The next listed size up or down from the current width that fits the display.
    int chosen = -1;
    // Both scans rely on sizes listed by ascending width. If the widths were 1280, 1600 and 1920,
    // a window 1300 wide would step up to 1600 and down to 1280, so a size that is not in the list
    // still finds its neighbours.
    if (direction > 0) {
        for (int i = 0; i < static_cast<int>(sizes.size()) && chosen < 0; ++i)
            if (sizes[static_cast<size_t>(i)][0] > p.width && sizes[static_cast<size_t>(i)][0] <= display.x &&
                sizes[static_cast<size_t>(i)][1] <= display.y)
                chosen = i;
    } else {
        for (int i = static_cast<int>(sizes.size()) - 1; i >= 0 && chosen < 0; --i)
            if (sizes[static_cast<size_t>(i)][0] < p.width) chosen = i;
    }
    // No further size that way: the click has sounded but the window stays as it is.
    if (chosen < 0) return;
    p.width = sizes[static_cast<size_t>(chosen)][0];
    p.height = sizes[static_cast<size_t>(chosen)][1];
    if (WindowService* w = WindowService::Current()) w->SetWindowedSize(p.width, p.height);
    else GameSettings::SetWindow(p);
}

void OptionsPanel::PreviousWindowSize() { StepWindowSize(-1); }
void OptionsPanel::NextWindowSize() { StepWindowSize(1); }

void OptionsPanel::NextOnScreenControls() {
    Click();
    using Mode = GameSettings::OnScreenControls;
    // Three modes in a ring, so 2 goes back to 0. A new mode needs this 3 changed and a text added
    // to kModes in LateUpdate.
    const int next = (static_cast<int>(GameSettings::onScreenControls()) + 1) % 3;
    GameSettings::SetOnScreenControls(static_cast<Mode>(next));
}

void OptionsPanel::NextCameraView() {
    Click();
    const int n = static_cast<int>(GameSettings::CameraViews().size());
    // The list must hold at least one view, since a remainder by zero is undefined.
    GameSettings::SetCameraView((GameSettings::CameraView() + 1) % n);
}

void OptionsPanel::PreviousCameraView() {
    Click();
    const int n = static_cast<int>(GameSettings::CameraViews().size());
    // Adding n first keeps the value from going negative: with 3 views, view 0 gives (0 + 3 - 1) %
    // 3 = 2, while -1 % 3 would be -1 in C++ and no valid index.
    GameSettings::SetCameraView((GameSettings::CameraView() + n - 1) % n);
}

void OptionsPanel::ToggleSteering() {
    Click();
    GameSettings::SetInvertPadSteering(!GameSettings::InvertPadSteering());
}

void OptionsPanel::ToggleShareUsageData() {
    Click();
    GameSettings::SetShareUsageData(!GameSettings::ShareUsageData());
}

void OptionsPanel::OpenKeyBindings() {
    Click();
    if (keyBindings) keyBindings->SetActive(true);
}

void OptionsPanel::CloseKeyBindings() {
    Click();
    if (keyBindings) keyBindings->SetActive(false);
}

// Reading the values each frame also shows changes made elsewhere, such as a window resized by
// other means, without any notification.
void OptionsPanel::LateUpdate() {
    // The keys store mute, not on, so 0 means audible, and a key never written counts as on.
    const bool musicOn = platform::PlayerPrefs::GetInt(Constants::kKEYISMUSICMUTE, 0) == 0;
    const bool soundOn = platform::PlayerPrefs::GetInt(Constants::kKEYISSOUNDMUTE, 0) == 0;
    SetText(musicSwitch, musicOn ? "MUSIC ON" : "MUSIC OFF");
    SetText(soundSwitch, soundOn ? "EFFECTS ON" : "EFFECTS OFF");
    SetText(masterValue, std::to_string(GameSettings::MasterVolume()) + " %");
    SetText(musicValue, std::to_string(GameSettings::MusicVolume()) + " %");
    SetText(effectsValue, std::to_string(GameSettings::EffectsVolume()) + " %");
    const WindowPlacement p = Current();
    SetText(windowModeValue, p.fullscreen ? "FULLSCREEN" : "WINDOWED");
    // The two bytes are the multiplication sign in UTF-8. The space after them ends the hex
    // escape; a hex digit there would be read as part of it.
    SetText(windowSizeValue, std::to_string(p.width) + " \xC3\x97 " + std::to_string(p.height));
    static const char* const kModes[] = {"AUTO", "ALWAYS", "NEVER"};
    // Indexed by the enum's value, so the texts must stay in the order of OnScreenControls.
    SetText(onScreenValue, kModes[static_cast<int>(GameSettings::onScreenControls())]);
    SetText(cameraValue, GameSettings::CameraViews()[static_cast<size_t>(GameSettings::CameraView())]);
    SetText(steeringValue, GameSettings::InvertPadSteering() ? "INVERTED" : "NORMAL");
    SetText(shareUsageValue, GameSettings::ShareUsageData() ? "ON" : "OFF");
}

}  // namespace frontend
