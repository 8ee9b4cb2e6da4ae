#pragma once
// Per-screen placement of the cross-promotion icon, and the two switches
// declared with it.
#include <cstdint>

#include <glm/glm.hpp>

#include "ads/ScreeName.h"

namespace ads {

enum class StatusOfCrossButtonShow : std::int32_t { NO = 0, YES = 1 };

/// Declared with the icon component; nothing uses it.
enum class StatusOfDisplay : std::int32_t { OFF = 0, ON = 1 };

/// Where the icon panel sits on one screen. Its position in
/// CrossPromoClientController::_crossPromoModel decides the screen;
/// `_screenName` is a label only.
struct CrossPromoModel {
    ScreeName _screenName = ScreeName::MainMenu;
    /// Whether the small hide button is offered on that screen.
    StatusOfCrossButtonShow hideButtonShowstatus = StatusOfCrossButtonShow::NO;
    /// Anchored position of the panel, canvas units; z is ignored.
    glm::vec3 iconPosition{0, 0, 0};
    /// Width and height of the panel, canvas units.
    glm::vec2 iconSize{100, 100};
};

}  // namespace ads
