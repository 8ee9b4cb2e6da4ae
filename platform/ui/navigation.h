#pragma once
// Keyboard and gamepad navigation of the retained UI. A NavigationScreen
// marks a panel that is one screen of a menu (a page or a popup); the
// UiNavigator of the scene works on the topmost open one (the one drawn
// last) and leaves the rest of the UI, and the game's own keys, alone:
//   arrows, the d-pad or the left stick   move the focus to the nearest
//                                         button in that direction
//   Tab / Shift+Tab                       next / previous in reading order
//   Enter, gamepad A                      click the focused button
//   Backspace, gamepad B                  click the screen's back button
// Escape stays the device back key of the scenes, except on a modal screen
// (an overlay: an ad, a dialog, a confirmation, the cash panel), where it
// is back too. The keys and pad buttons of a frame belong to the screen on
// top when the frame began: while that is a modal one, nothing under it
// gets them (KeysFree is false for the game's own key handlers).
// The focus is drawn (Button::isSelected) only while the keyboard or a
// gamepad was the last device used; the first key press after the mouse or
// a touch only shows it. Held directions repeat, in unscaled time (menus
// work while the game is paused).
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

namespace platform {

class NavigationScreen : public Behaviour {
public:
    /// Clicked by Backspace or gamepad B; none: those keys do nothing here.
    Ref<Button> backButton;
    /// Takes the focus when the screen opens; the first in reading order
    /// when unset or not focusable.
    Ref<Button> firstSelected;
    /// Buttons that are not interactable take the focus too (a locked level
    /// tile can be looked at); Enter on them does nothing.
    bool includeDisabled = false;
    /// An overlay over the screens under it: Escape (the device back key)
    /// presses its back button as Backspace does, and no key or pad button
    /// reaches anything under it while it is on top.
    bool modal = false;

    /// The buttons the focus may rest on, in reading order: top row first,
    /// left to right (rows are buttons whose centres lie within half a
    /// button's height of each other). Buttons inside a nested screen, on
    /// inactive objects, disabled or faded out by a CanvasGroup are left out.
    std::vector<Button*> FocusOrder() const;

    // Open screens are known from their own activation: the navigator never
    // walks the scene to find them.
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

enum class NavDirection { Up, Down, Left, Right };

class UiNavigator : public Behaviour {
public:
    /// The navigator of the scene (the latest one woken).
    static inline Ref<UiNavigator> instance;

    /// The topmost open screen, or null when none is open (in play): the
    /// highest canvas sorting order, then the one drawn last.
    NavigationScreen* ActiveScreen() const { return TopScreen(); }
    static NavigationScreen* TopScreen();
    /// True when a screen is open: the game's own keys should rest.
    static bool ScreenOpen();
    /// The screen this frame's keys and pad buttons belong to: the one on top
    /// when the frame first asked (so a screen opened or closed by a key
    /// does not take the same press).
    static NavigationScreen* FrameScreen();
    /// False while a modal screen holds this frame's keys and pad buttons:
    /// the game's own handlers (the back key, pause, driving) leave them.
    static bool KeysFree();
    /// The button holding the focus (drawn or not), or null.
    Button* selected() const { return selected_.Get(); }
    /// Whether the focus frame is drawn.
    bool focusVisible() const { return visible_; }
    /// Moves the focus to `button` (of the active screen).
    void Select(Button* button);
    /// The nearest focusable button from `from` in `direction` on `screen`,
    /// among those whose centre lies that way: the nearest one in line with
    /// it (sharing part of its row or column: a wide button is in line with
    /// everything under it), else the one with the least gap plus twice its
    /// offset to the side (left and right only to one more ahead than
    /// aside, so a row's end stays its end); null when there is none.
    static Button* Neighbour(const NavigationScreen& screen, const Button& from, NavDirection direction);

    /// Seconds a direction is held before it repeats, and between repeats.
    float repeatDelay = 0.45f;
    float repeatInterval = 0.12f;

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

private:
    void Show(bool visible);
    bool Pressed(int slot, bool held, bool wentDown);

    Ref<NavigationScreen> screen_;
    Ref<Button> selected_;
    bool visible_ = false;
    // Held time of up, down, left, right, tab; -1 when not held.
    float held_[5] = {-1, -1, -1, -1, -1};
    float nextRepeat_[5] = {};
};

}  // namespace platform
