/*
 * Decides each frame which on-screen buttons can be seen and pressed, working through canvas
 * groups and leaving the objects' activity alone. Update first settles each control in its own
 * group, by the seat state and the button it follows, then the whole set in the group on this
 * object. That second choice comes from the player's setting and the last input device, and is
 * kept for touchShown().
 */
#include "gameplay/HudControls.h"

#include "frontend/GameSettings.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/input/input.h"

namespace gameplay {
namespace {

using platform::CanvasGroup;
using platform::GameObject;

// Around each control, canvas units: the pointer need not hit it exactly.
constexpr float kMouseReach = 24;

CanvasGroup* GroupOn(GameObject& go) {
    if (auto* g = go.GetComponent<CanvasGroup>()) return g;
    return go.AddComponent<CanvasGroup>();
}

// Sight and pointer blocking go together, while pressing is separate: a group can be unseen, let
// the pointer through and still count as interactable.
void Show(CanvasGroup& g, bool visible, bool pressable) {
    g.alpha = visible ? 1.0f : 0.0f;
    g.blocksRaycasts = visible;
    g.interactable = pressable;
}

}  // namespace

void HudControls::Awake() {
    group_ = GroupOn(*gameObject());
    for (size_t i = 0; i < controls.size(); ++i)
        if (platform::Button* b = controls[i].button.Get()) GroupOf(i, *b);
}

CanvasGroup* HudControls::GroupOf(size_t i, platform::Button& button) {
    if (groups_.size() < controls.size()) groups_.resize(controls.size());
    CanvasGroup* g = groups_[i].Get();
    // The kept group is looked up again when it was destroyed or when slot `i` now holds another
    // button, so edits to `controls` at run time do not leave a stale group in use.
    if (!g || g->IsDestroyRequested() || g->gameObject() != button.gameObject()) {
        g = GroupOn(*button.gameObject());
        groups_[i] = g;
    }
    return g;
}

bool HudControls::Applies(const Control& c, bool seated) const {
    if (c.when == When::Driving && !seated) return false;
    if (c.when == When::OnFoot && seated) return false;
    // Tests the leader's own switch, not its parents'; with no leader set, the control depends on
    // `when` alone.
    if (platform::Button* leader = c.follows.Get(); leader && !leader->gameObject()->activeSelf()) return false;
    return true;
}

bool HudControls::Applies(const platform::Button& button) const {
    const bool seated = entry && entry->seated();
    for (const Control& c : controls)
        if (c.button.Get() == &button) return Applies(c, seated);
    return false;
}

bool HudControls::MouseOnAControl() const {
    const glm::vec2 pixels = platform::Input::mousePosition();
    for (const Control& c : controls) {
        platform::Button* b = c.button.Get();
        if (!b || !b->isActiveAndEnabled() || !platform::CanvasGroup::InteractableAt(*b->gameObject())) continue;
        // A held button counts even after the pointer has slid off it, so the controls do not
        // vanish in mid-press.
        if (b->isPressed()) return true;
        auto* rt = b->gameObject()->GetComponent<platform::RectTransform>();
        platform::Canvas* canvas = rt ? rt->GetCanvas() : nullptr;
        if (!rt || !canvas) continue;
        const glm::vec2 p = pixels / canvas->ScaleFactor();
        platform::Rect r = rt->GetCanvasRect();
        // Grows the box on all four sides: x 50 with width 100 becomes x 26 with width 148,
        // reaching from 26 to 174.
        r = {r.x - kMouseReach, r.y - kMouseReach, r.width + 2 * kMouseReach, r.height + 2 * kMouseReach};
        if (r.Contains(p)) return true;
    }
    return false;
}

void HudControls::Update() {
    const bool seated = entry && entry->seated();
    for (size_t i = 0; i < controls.size(); ++i) {
        const Control& c = controls[i];
        platform::Button* b = c.button.Get();
        if (!b) continue;
        const bool applies = Applies(c, seated);
        // A control still pressed when it stops applying is released first and keeps its group as
        // it is this frame; a later Update hides it once it no longer reads as pressed.
        if (applies || !b->isPressed()) Show(*GroupOf(i, *b), applies, applies);
        else b->PointerUp();  // a pedal held as the player got out lets go
    }

    using Mode = frontend::GameSettings::OnScreenControls;
    // Unscaled time lets the linger run out even while the game's time scale is 0.
    const double now = platform::Time::unscaledTime();
    bool shown = false;
    switch (frontend::GameSettings::onScreenControls()) {
        case Mode::Always: shown = true; break;
        case Mode::Never: shown = false; break;
        case Mode::Auto:
            switch (platform::Input::lastDevice()) {
                case platform::InputDevice::Touch: shown = true; break;
                case platform::InputDevice::Mouse:
                    if (MouseOnAControl()) mouseSeenAt_ = now;
                    shown = now - mouseSeenAt_ <= mouseLinger;
                    break;
                default: shown = false; break;
            }
            break;
    }
    touchShown_ = shown;
    // Hidden buttons still take their keys: only sight and pointer go.
    if (CanvasGroup* g = group_.Get()) Show(*g, shown, true);
}

}  // namespace gameplay
