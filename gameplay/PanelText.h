#pragma once
// The HUD panels keep their label on child 0 of their child 0.
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"

namespace gameplay {

/// The text on child 0 of child 0 of `panel`; null when the panel lacks it.
inline platform::Text* PanelText(platform::GameObject* panel) {
    if (!panel || panel->transform()->childCount() == 0) return nullptr;
    platform::Transform* box = panel->transform()->children().front();
    if (box->childCount() == 0) return nullptr;
    return box->children().front()->gameObject()->GetComponent<platform::Text>();
}

}  // namespace gameplay
