#pragma once
// Building blocks for the scenes' screens: canvas, panels, texts, images and
// buttons, each a named object so that scripts reach it by path
// ("HUD/PausePanel/ResumeButton"). Sizes and positions are canvas units of a
// 1280 x 720 reference canvas, origin at the bottom left.
#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "platform/core/color.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/ui/navigation.h"
#include "platform/ui/ui.h"
#include "scenes/palette.h"

namespace scenes::ui {

/// Where a widget sits in its parent's rectangle.
struct Placement {
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    /// Offset of the pivot from the anchor point.
    glm::vec2 position{0, 0};
    /// Size beyond the anchors' span (the whole size for a point anchor).
    glm::vec2 size{100, 100};

    /// Fills the parent, less `inset` on every side.
    static Placement Stretch(float inset = 0);
    /// A `size` box whose `anchor` point (fractions of the parent, e.g.
    /// {1, 1} for the top right corner) sits `position` away from the same
    /// point of the parent.
    static Placement At(glm::vec2 anchor, glm::vec2 position, glm::vec2 size);
    /// A `size` box in the `corner` of its parent (kTopLeft, kBottomRight,
    /// ...), palette::kMargin from both edges.
    static Placement Corner(glm::vec2 corner, glm::vec2 size = palette::kButton);
};

// Anchor points for Placement::At.
inline constexpr glm::vec2 kTopLeft{0, 1}, kTop{0.5f, 1}, kTopRight{1, 1}, kLeft{0, 0.5f}, kCenter{0.5f, 0.5f},
    kRight{1, 0.5f}, kBottomLeft{0, 0}, kBottom{0.5f, 0}, kBottomRight{1, 0};

/// Canvas units at the top of a menu screen kept clear for a banner ad (a
/// standard banner is 50 dp, 75 units, tall at the top centre); titles and
/// content start below it.
inline constexpr float kBannerStrip = 90;

/// A root object with a Canvas (and its RectTransform).
platform::GameObject* MakeCanvas(const std::string& name, int sortingOrder = 0);
/// An empty widget (RectTransform only), e.g. a group of rows.
platform::GameObject* MakeGroup(platform::GameObject* parent, const std::string& name, const Placement& at,
                                bool active = true);
/// A coloured rectangle (an Image without sprite).
platform::Image* MakeImage(platform::GameObject* parent, const std::string& name, const Placement& at,
                           platform::Color color, bool active = true);
/// A panel: a coloured rectangle meant to hold other widgets; clicks do not
/// go through it.
platform::GameObject* MakePanel(platform::GameObject* parent, const std::string& name, const Placement& at,
                                platform::Color color, bool active = true);
platform::Text* MakeText(platform::GameObject* parent, const std::string& name, const std::string& text,
                         const Placement& at, int fontSize = 28,
                         platform::Text::Align align = platform::Text::Align::MiddleCenter,
                         platform::Color color = platform::Color::White());
/// A button with an Image and a child "Label" text; `listenerName` says what
/// it calls ("UIManager.BTNclickGamePause()"). An empty `call` adds no
/// listener.
platform::Button* MakeButton(platform::GameObject* parent, const std::string& name, const std::string& label,
                             const Placement& at, const std::string& listenerName, std::function<void()> call,
                             platform::Color color = palette::kCancel);
/// A screen's title, below the banner's strip.
platform::Text* MakeTitle(platform::GameObject* screen, const std::string& text, int fontSize = 52);
/// A popup: a full-screen panel of `backdrop` over what is under it, made
/// inactive (it shows when opened), with a dialog box of `boxSize` in its
/// middle, returned in `box`.
platform::GameObject* MakePopup(platform::GameObject* parent, const std::string& name, glm::vec2 boxSize,
                                platform::GameObject** box, platform::Color backdrop = palette::kDim,
                                const std::string& boxName = "Box");
/// Marks `panel` as one screen for the keyboard and the gamepad: the focus
/// starts on `first` (none: the first in reading order), Backspace and B
/// press `back` (none: they do nothing there).
platform::NavigationScreen* MakeScreen(platform::GameObject* panel, platform::Button* first, platform::Button* back);

/// A listener body that calls `M` on `target` while it exists.
template <auto M, class T>
std::function<void()> Call(T* target) {
    return [ref = platform::Ref<T>(target)] {
        if (T* t = ref.Get()) (t->*M)();
    };
}

}  // namespace scenes::ui
