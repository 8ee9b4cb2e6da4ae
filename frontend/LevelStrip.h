#pragma once
// The level list's strip as a player handles it: it starts where the level
// list puts it (the newest unlocked level in view) and then scrolls with
// the mouse wheel, a drag of the mouse or a finger (a drag never presses
// the tile it started on), the right stick, and the keyboard or gamepad
// focus, which it keeps in view. It never scrolls past the first or the
// last tile. Each tile shows its reward and whether it is completed; the
// newest unlocked tile takes the focus when the list opens.
#include <vector>

#include "frontend/LevelSelection.h"
#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/ui/navigation.h"
#include "platform/ui/ui.h"

namespace frontend {

class LevelStrip : public platform::Behaviour {
public:
    platform::Ref<LevelSelection> levels;
    /// The area the strip shows through (tiles outside it are off screen).
    platform::Ref<platform::RectTransform> viewport;
    platform::Ref<platform::NavigationScreen> screen;
    /// Canvas units kept between the outermost tiles and the viewport's edges.
    float edge = 50;
    /// Canvas units per wheel notch, and per second at full right stick.
    float wheelStep = LevelSelection::kScrollStep;
    float stickSpeed = 1400;
    /// The reward's ink: dark gold on an open tile's light face, light gold
    /// on a locked one's slate.
    static constexpr platform::Color kRewardOpen{0.55f, 0.4f, 0, 1};
    static constexpr platform::Color kRewardLocked{1, 0.84f, 0.4f, 1};

    /// Moves the strip by `dx` canvas units, within its bounds.
    void ScrollBy(float dx);
    /// The strip's position (LevelSelection::GridX) and its bounds.
    float x() const;
    float minX() const;
    float maxX() const;
    /// Scrolls as little as needed to show tile `level` whole.
    void Reveal(int level);
    /// Completed marks and rewards from the store.
    void RefreshTiles();

    void OnEnable() override;
    void Update() override;

private:
    platform::RectTransform* Grid() const;
    platform::Rect TileRect(int level) const;
    void Drag();

    float start_ = 0;
    int finger_ = -1;
    bool dragging_ = false;
    float dragFrom_ = 0;
    platform::Ref<platform::Button> lastFocus_;
};

}  // namespace frontend
