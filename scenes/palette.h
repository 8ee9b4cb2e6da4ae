#pragma once
// The colours every screen shares, so that a dialog looks and reads the
// same wherever it opens: the confirming button is green and on the right,
// the one that goes back or cancels is blue and on its left.
#include "platform/core/color.h"

namespace scenes::palette {

inline constexpr platform::Color kConfirm{0.2f, 0.7f, 0.3f, 1};
inline constexpr platform::Color kCancel{0.15f, 0.45f, 0.85f, 1};
/// Buttons that spend cash.
inline constexpr platform::Color kBuy{1, 0.8f, 0.15f, 1};
/// Buttons that show a rewarded video.
inline constexpr platform::Color kVideo{0.93f, 0.5f, 0.12f, 1};
/// Titles and prices.
inline constexpr platform::Color kTitle{1, 0.8f, 0.15f, 1};
/// The exit of the game and warnings.
inline constexpr platform::Color kDanger{0.8f, 0.2f, 0.2f, 1};
/// Dialog boxes and their dimmed backdrop.
inline constexpr platform::Color kBox{0.12f, 0.16f, 0.26f, 0.97f};
inline constexpr platform::Color kDim{0, 0, 0, 0.6f};

}  // namespace scenes::palette
