#pragma once
// The colours and sizes the screens share, so that a dialog looks and
// reads the same wherever it opens: the confirming button is green and on
// the right, the one that goes back or cancels is blue and on its left.
// A name stands for one meaning; two meanings may share a value.
#include <glm/glm.hpp>

#include "platform/core/color.h"

namespace scenes::palette {

using platform::Color;

// ---- Buttons -------------------------------------------------------------------

/// Confirming, and going on to the next screen.
inline constexpr Color kConfirm{0.2f, 0.7f, 0.3f, 1};
/// Going back or cancelling, and every button that neither confirms nor
/// spends (ui::MakeButton's own colour).
inline constexpr Color kCancel{0.15f, 0.45f, 0.85f, 1};
/// Buttons that spend cash or unlock something, and the main menu's call
/// to rate the game.
inline constexpr Color kBuy{1, 0.8f, 0.15f, 1};
/// Buttons that show a rewarded video.
inline constexpr Color kVideo{0.93f, 0.5f, 0.12f, 1};
/// The exit of the game, a failed level, and the controls that strike.
inline constexpr Color kDanger{0.8f, 0.2f, 0.2f, 1};
/// The on-screen driving and walking controls.
inline constexpr Color kPedal{0.25f, 0.25f, 0.3f, 0.8f};

// ---- States --------------------------------------------------------------------

/// What holds now: a switch on, a choice selected, a task done, the
/// parking bar filling.
inline constexpr Color kOn = kConfirm;
/// A switch that is off.
inline constexpr Color kOff{0.55f, 0.25f, 0.25f, 1};
/// A choice not taken.
inline constexpr Color kIdle{0.35f, 0.38f, 0.45f, 1};

// ---- Text ----------------------------------------------------------------------

/// Titles, headings, prices and cash amounts.
inline constexpr Color kTitle{1, 0.8f, 0.15f, 1};
/// Captions and the names of keys beside what they do.
inline constexpr Color kCaption{0.75f, 0.85f, 1, 1};
/// The labels of the settings' rows and the line under them.
inline constexpr Color kLabel{0.8f, 0.85f, 0.95f, 1};
/// A hint at the foot of a screen.
inline constexpr Color kHint{0.7f, 0.75f, 0.85f, 1};

// ---- Surfaces ------------------------------------------------------------------

/// A menu screen's backdrop.
inline constexpr Color kBackground{0.05f, 0.08f, 0.15f, 1};
/// Dialog boxes (and the HUD's readouts that sit in one: the timer, FPS).
inline constexpr Color kBox{0.12f, 0.16f, 0.26f, 0.97f};
/// What dims the screen behind a dialog.
inline constexpr Color kDim{0, 0, 0, 0.6f};
/// The HUD's pause, complete and failed panels over the stopped level.
inline constexpr Color kVeil{0.05f, 0.07f, 0.12f, 0.85f};
/// The closing screen after the last level: the level all but hidden.
inline constexpr Color kClosingVeil{0.03f, 0.05f, 0.1f, 0.96f};
/// A loading screen.
inline constexpr Color kLoading{0.02f, 0.02f, 0.05f, 1};
/// A row of the settings.
inline constexpr Color kSettingsRow{0.1f, 0.13f, 0.22f, 1};

// ---- The HUD in play -----------------------------------------------------------

/// Behind the speedometer, the kill counter and the marker's distance.
inline constexpr Color kDisplay{0.05f, 0.07f, 0.12f, 0.8f};
/// Behind a task row's counts.
inline constexpr Color kTaskRow{0.1f, 0.12f, 0.18f, 0.8f};
/// Behind a tutorial's line.
inline constexpr Color kTutorial{0.05f, 0.1f, 0.2f, 0.75f};
/// The minimap's frame.
inline constexpr Color kMapFrame{0.08f, 0.11f, 0.1f, 0.85f};
/// The goal: the speedometer's bar and the goal's dot on the map.
inline constexpr Color kGoal{1, 0.85f, 0.1f, 1};
/// The parking bay's dot on the map.
inline constexpr Color kBay{0.25f, 0.6f, 1, 1};

// ---- The wallet ----------------------------------------------------------------

/// The balance's pill.
inline constexpr Color kPill{0.04f, 0.06f, 0.12f, 0.88f};
/// The rim of the wallet's boxes and pills.
inline constexpr Color kTrim = kTitle;
/// An offer's card and its edge.
inline constexpr Color kCard{0.18f, 0.23f, 0.36f, 1};
inline constexpr Color kCardEdge{0.32f, 0.42f, 0.62f, 1};
/// The dollar sign on a coin.
inline constexpr Color kCoinInk{0.55f, 0.33f, 0.02f, 1};

// ---- Cross-promotion -----------------------------------------------------------
// The maker's widgets keep a look of their own over any game.

inline constexpr Color kPromoBadge{0.89f, 0.16f, 0.2f, 1};
inline constexpr Color kPromoInstall{0.16f, 0.7f, 0.33f, 1};
inline constexpr Color kPromoBackdrop{0.02f, 0.03f, 0.06f, 0.94f};
/// The "AD" tag on the interstitial's picture.
inline constexpr Color kPromoTag{0, 0, 0, 0.55f};

// ---- The level list's tiles ---------------------------------------------------
// (The reward's ink is the level strip's: it changes with the tile's state.)

/// A locked tile's number.
inline constexpr Color kTileNumber{0.85f, 0.87f, 0.92f, 1};
/// What an open tile says of itself (PLAY, DONE).
inline constexpr Color kTileState{0.05f, 0.36f, 0.12f, 1};

// ---- The main menu's stage -----------------------------------------------------

inline constexpr Color kStageSky{0.16f, 0.22f, 0.34f, 1};
inline constexpr Color kStageFloor{0.3f, 0.32f, 0.36f, 1};

// ---- Paint of the vehicles in a level ------------------------------------------

/// The player's vehicle of each leg, in turn.
inline constexpr Color kLegPaint[3] = {{0.95f, 0.75f, 0.1f, 1}, {0.2f, 0.55f, 0.3f, 1}, {0.55f, 0.25f, 0.65f, 1}};
/// A level's other vehicles.
inline constexpr Color kExtraPaint{0.6f, 0.6f, 0.65f, 1};
/// Traffic, by kind; each car and bike takes the next paint of its list.
inline constexpr Color kCarPaint[3] = {{0.8f, 0.15f, 0.12f, 1}, {0.15f, 0.35f, 0.75f, 1}, {0.9f, 0.9f, 0.88f, 1}};
inline constexpr Color kBusPaint{0.95f, 0.65f, 0.1f, 1};
inline constexpr Color kBikePaint[2] = {{0.1f, 0.1f, 0.12f, 1}, {0.75f, 0.75f, 0.78f, 1}};

// ---- Sizes (canvas units of the 1280 x 720 reference) --------------------------

/// A dialog's buttons, and a screen's BACK and NEXT.
inline constexpr glm::vec2 kButton{220, 70};
/// From a screen's (or a box's) edges to what sits in its corners.
inline constexpr float kMargin = 30;

}  // namespace scenes::palette
