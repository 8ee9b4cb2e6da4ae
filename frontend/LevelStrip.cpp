/*
 * Scrolls the row of level tiles and keeps their texts current. OnEnable records where
 * LevelSelection left the grid, and that place widens both scroll bounds so it can be reached
 * again. Wheel, stick, drag and focus changes all end in ScrollBy, the one place that clamps and
 * moves the grid. Positions are canvas units, and a positive step moves the tiles right, toward
 * the first levels.
 */
#include "frontend/LevelStrip.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "frontend/LevelRecords.h"
#include "frontend/PlayerPrefz.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/input/input.h"

namespace frontend {
namespace {

// Pointer travel, canvas units, that makes a press a drag.
constexpr float kDragSlop = 12;

// Accepts a null tile and returns null for a missing child, so a tile may lack any of its marks.
platform::GameObject* Child(platform::GameObject* tile, const char* name) {
    platform::Transform* t = tile ? tile->transform()->Find(name) : nullptr;
    return t ? t->gameObject() : nullptr;
}

}  // namespace

platform::RectTransform* LevelStrip::Grid() const {
    return levels ? levels->LevelsGridcontainer.Get() : nullptr;
}

// Gives an empty rectangle for a missing level or tile, so callers get zeros instead of a null to
// check.
platform::Rect LevelStrip::TileRect(int level) const {
    if (!levels || level < 0 || level >= static_cast<int>(levels->Levels.size()) || !levels->Levels[static_cast<size_t>(level)])
        return {};
    auto* rt = levels->Levels[static_cast<size_t>(level)]->GetComponent<platform::RectTransform>();
    return rt ? rt->GetCanvasRect() : platform::Rect{};
}

float LevelStrip::x() const {
    platform::RectTransform* g = Grid();
    return g ? LevelSelection::GridX(*g) : 0;
}

float LevelStrip::maxX() const {
    // The first tile at the left edge.
    const platform::Rect first = TileRect(0), area = viewport ? viewport->GetCanvasRect() : platform::Rect{};
    // Tile and grid move together, so the result is the same wherever the strip stands. With the
    // grid at -1080, the first tile at -1030, the viewport at 0 and edge 50, it is -1080 + 1080 =
    // 0.
    const float bound = x() + (area.x + edge - first.x);
    return std::max(bound, start_);
}

float LevelStrip::minX() const {
    // The last tile at the right edge (or at the left bound when all fit).
    if (!levels || levels->Levels.empty()) return x();
    const platform::Rect last = TileRect(static_cast<int>(levels->Levels.size()) - 1);
    const platform::Rect area = viewport ? viewport->GetCanvasRect() : platform::Rect{};
    const float right = area.x + area.width - edge;
    // With the right limit at 1870 and the last tile ending at 2370, the strip may go 500 further
    // left. The cap by maxX matters when all tiles fit, and keeps the lower bound from passing the
    // upper one, which std::clamp requires.
    const float bound = std::min(x() + (right - (last.x + last.width)), maxX());
    // The list's own starting place stays reachable.
    return std::min(bound, start_);
}

void LevelStrip::ScrollBy(float dx) {
    platform::RectTransform* g = Grid();
    if (!g || dx == 0) return;
    const float target = std::clamp(x() + dx, minX(), maxX());
    LevelSelection::SetGridX(*g, target);
}

void LevelStrip::Reveal(int level) {
    if (!viewport) return;
    const platform::Rect tile = TileRect(level), area = viewport->GetCanvasRect();
    // A tile at -200 with the viewport at 0 and edge 50 moves the strip by 250. On the other side,
    // a tile ending at 2000 against a limit of 1870 moves it by -130. A tile already whole moves
    // nothing.
    if (tile.x < area.x + edge) ScrollBy(area.x + edge - tile.x);
    else if (tile.x + tile.width > area.x + area.width - edge) ScrollBy(area.x + area.width - edge - tile.x - tile.width);
}

void LevelStrip::RefreshTiles() {
    if (!levels) return;
    // The same cap as in LevelSelection::ApplyUnlockedStates, so tile texts and open buttons
    // agree.
    const int unlocked = std::min(PlayerPrefz::GetTotalUnlockedLevels(), levels->MaxShownUnlocked());
    for (size_t k = 0; k < levels->Levels.size(); ++k) {
        platform::GameObject* tile = levels->Levels[k].Get();
        if (!tile) continue;
        const int level = static_cast<int>(k);
        const bool done = LevelRecords::IsCompleted(level);
        if (platform::GameObject* d = Child(tile, "Done"); d && d->activeSelf() != done) d->SetActive(done);
        if (platform::GameObject* r = Child(tile, "Reward"))
            if (auto* t = r->GetComponent<platform::Text>()) {
                // Level index 3 shows 3 * 50 + 200 = "350 $".
                t->text = std::to_string(LevelRecords::Reward(level)) + " $";
                t->color = level <= unlocked ? kRewardOpen : kRewardLocked;
            }
        if (platform::GameObject* s = Child(tile, "State"))
            if (auto* t = s->GetComponent<platform::Text>())
                t->text = done ? "DONE" : level <= unlocked ? "PLAY" : "";
    }
}

void LevelStrip::OnEnable() {
    // After LevelSelection placed the strip: that is where it starts.
    start_ = x();
    // Drops a drag that was under way when the list was last disabled.
    finger_ = -1;
    dragging_ = false;
    RefreshTiles();
    if (levels && screen) {
        const int newest = std::min(PlayerPrefz::GetTotalUnlockedLevels(), levels->MaxShownUnlocked());
        if (newest >= 0 && newest < static_cast<int>(levels->Levels.size()) && levels->Levels[static_cast<size_t>(newest)])
            screen->firstSelected = levels->Levels[static_cast<size_t>(newest)]->GetComponent<platform::Button>();
    }
    // Counts the first selection as already seen, so its taking the focus does not make Update
    // scroll away from the starting place.
    lastFocus_ = screen ? screen->firstSelected : nullptr;
}

void LevelStrip::Drag() {
    using platform::Input;
    using platform::TouchPhase;
    platform::RectTransform* g = Grid();
    platform::Canvas* canvas = g ? g->GetCanvas() : nullptr;
    if (!canvas || !viewport) return;
    const float scale = canvas->ScaleFactor();
    for (int i = 0; i < Input::touchCount(); ++i) {
        const platform::Touch t = Input::GetTouch(i);
        // Touches come in screen pixels; dividing by the canvas scale makes them comparable with
        // the rectangles and the slop.
        const glm::vec2 p = t.position / scale;
        if (finger_ < 0 && t.phase == TouchPhase::Began) {
            // The band has the grid's height and the viewport's width, so a drag may also start in
            // the gaps between tiles.
            platform::Rect band = g->GetCanvasRect();
            band.x = viewport->GetCanvasRect().x;
            band.width = viewport->GetCanvasRect().width;
            if (!band.Contains(p)) continue;
            finger_ = t.fingerId;
            dragging_ = false;
            dragFrom_ = p.x;
            continue;
        }
        // One finger owns the drag until it lifts; others are ignored meanwhile.
        if (t.fingerId != finger_) continue;
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            finger_ = -1;
            dragging_ = false;
            continue;
        }
        // Travel counts from the press: 10 units is still a click, 15 starts a drag and the strip
        // moves the whole 15 at once.
        if (!dragging_ && std::abs(p.x - dragFrom_) > kDragSlop) {
            dragging_ = true;
            platform::UiPointer::CancelClicks();  // the tile under the finger is not chosen
        }
        if (dragging_) {
            ScrollBy(p.x - dragFrom_);
            // Later frames scroll only by the movement since this one.
            dragFrom_ = p.x;
        }
    }
}

void LevelStrip::Update() {
    using platform::Input;
    // The wheel, the stick and a drag are the list's only while it is on
    // top: not under a popup, an ad or the cash panel.
    if (!screen || platform::UiNavigator::FrameScreen() == screen.Get()) {
        const glm::vec2 wheel = Input::mouseScrollDelta();
        // Wheel away from the player: back toward the first levels.
        if (wheel.y != 0 || wheel.x != 0) ScrollBy((wheel.y - wheel.x) * wheelStep);
        const float stick = Input::GetGamepadAxis(4);
        // Unscaled time keeps the stick working while the game is paused. Readings up to 0.25 are
        // ignored as drift; full tilt for 0.02 s moves 28 units.
        if (std::abs(stick) > 0.25f) ScrollBy(-stick * stickSpeed * platform::Time::unscaledDeltaTime());
        Drag();
    } else {
        finger_ = -1;  // a drag does not go on under what came over it
        dragging_ = false;
    }

    // The focus moved (keys or pad): bring its tile into view.
    platform::UiNavigator* nav = platform::UiNavigator::instance.Get();
    platform::Button* focus = nav ? nav->selected() : nullptr;
    // Acts only when the focus changes. Revealing every frame would pull the strip back to the
    // focused tile while the player scrolls by wheel or drag.
    if (focus && focus != lastFocus_.Get() && levels)
        for (size_t k = 0; k < levels->Levels.size(); ++k)
            if (levels->Levels[k] && levels->Levels[k].Get() == focus->gameObject()) Reveal(static_cast<int>(k));
    lastFocus_ = focus;
}

}  // namespace frontend
