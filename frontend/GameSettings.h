#pragma once
// The player's options, kept in the progress store beside the progress
// (32-bit integers, read with defaults, so a store from before an option
// existed reads as the defaults):
//   "VOLMASTER", "VOLMUSIC", "VOLEFFECTS"   volumes in percent, 100
//   "ONSCREENCONTROLS"                      0 auto, 1 always, 2 never; 0
//   "PADINVERTSTEER"                        1 = the gamepad stick steers the other way; 0
//   "SHAREUSAGE"                            1 = share anonymous usage data (analytics); 1
//   "CAMVIEW"                               the vehicle camera's view index; 0
//   "KEY" + action name ("KEYPUNCH", ...)   the key of an action (a KeyCode); its default
//   "WINDOWW", "WINDOWH", "WINDOWX", "WINDOWY", "WINDOWFULLSCREEN"
//                                           the window's windowed size, position and mode
// Stored values out of range read as the default. The mute switches
// "Music" and "sound" stay where the settings panel keeps them. The options
// read every frame (bindings, on-screen controls, pad steering) are read from
// the store again only when it changed; call from the game's thread.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/window_service.h"
#include "platform/input/input.h"

namespace frontend {

class GameSettings {
public:
    // ---- Sound ------------------------------------------------------------
    static int MasterVolume();
    static int MusicVolume();
    static int EffectsVolume();
    /// Percent, clamped to 0..100.
    static void SetMasterVolume(int percent);
    static void SetMusicVolume(int percent);
    static void SetEffectsVolume(int percent);
    /// The stored volumes onto the mixer: the master volume on the
    /// listener, music and effects on the sound manager's two sources.
    static void ApplyVolumes();

    // ---- On-screen controls, gamepad, camera ---------------------------------
    enum class OnScreenControls : std::int32_t { Auto = 0, Always = 1, Never = 2 };
    static OnScreenControls onScreenControls();
    static void SetOnScreenControls(OnScreenControls mode);
    static bool InvertPadSteering();
    static void SetInvertPadSteering(bool invert);
    /// The view the vehicle camera starts in, stored under "CAMVIEW"; a
    /// change also switches a camera in play.
    static int CameraView();
    static void SetCameraView(int view);
    /// The camera's views in index order, upper case for the options list.
    static const std::vector<std::string>& CameraViews();

    // ---- Usage data ---------------------------------------------------------------
    /// "Share anonymous usage data": the analytics events are recorded and
    /// sent only while it is on.
    static bool ShareUsageData();
    /// Stores the choice and applies it at once (AnalyticsClients::SetSharing:
    /// off also deletes the events waiting to be sent).
    static void SetShareUsageData(bool on);

    // ---- Key bindings ---------------------------------------------------------
    enum class Action : int {
        Accelerate,
        Reverse,
        SteerLeft,
        SteerRight,
        HandBrake,
        Shift,
        GetInOut,
        Punch,
        CatchThrow,
        Hold,
        Jump,
        Camera,
        Count
    };
    static constexpr int kActions = static_cast<int>(Action::Count);
    struct ActionInfo {
        /// Stored under "KEY" + name.
        const char* name;
        /// What the controls list shows.
        const char* label;
        platform::KeyCode defaultKey;
    };
    static const ActionInfo& Info(Action action);
    /// Every action's key: the stored one unless it is missing, reserved or
    /// already taken by an earlier action, then the default (None when even
    /// that is taken).
    static std::array<platform::KeyCode, kActions> Bindings();
    static platform::KeyCode Binding(Action action);

    enum class BindOutcome { Bound, Unchanged, Taken, Reserved };
    struct BindResult {
        BindOutcome outcome;
        /// The action that holds the key, for Taken.
        Action holder = Action::Count;
    };
    /// Gives `key` to `action` and stores it, unless another action holds
    /// it or the menus and the window need it (then nothing changes).
    static BindResult Bind(Action action, platform::KeyCode key);
    /// Every action back on its default key.
    static void ResetBindings();
    /// Keys no action may take: Escape (back and pause), Enter, Tab and
    /// Backspace (menus), F11 (fullscreen) and the arrows (driving and menus).
    static bool IsReserved(platform::KeyCode key);

    // ---- The window -----------------------------------------------------------
    /// The placement the window had when it last changed; nothing before the
    /// first run with a window.
    static std::optional<platform::WindowPlacement> Window();
    /// Stores `placement` (only the values that changed are written).
    static void SetWindow(const platform::WindowPlacement& placement);
    /// Window sizes the options offer, smallest first.
    static constexpr std::array<std::array<int, 2>, 5> kWindowSizes{
        {{1024, 576}, {1280, 720}, {1600, 900}, {1920, 1080}, {2560, 1440}}};

private:
    /// Bindings as the store has them now.
    static std::array<platform::KeyCode, kActions> ReadBindings();
};

}  // namespace frontend
