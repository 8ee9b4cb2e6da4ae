#include "platform/ui/navigation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/input/input.h"

namespace platform {
namespace {

constexpr float kStick = 0.5f;  // of full deflection, to count as a direction

Rect RectOf(const Button& b) {
    if (auto* rt = b.gameObject()->GetComponent<RectTransform>()) return rt->GetCanvasRect();
    return {};
}

glm::vec2 Centre(const Rect& r) { return {r.x + r.width * 0.5f, r.y + r.height * 0.5f}; }

bool Focusable(const Button& b, bool includeDisabled) {
    if (!b.isActiveAndEnabled()) return false;
    const GameObject& go = *b.gameObject();
    if (CanvasGroup::AlphaOf(go) <= 0.01f || !CanvasGroup::RaycastsReach(go)) return false;
    return includeDisabled || b.IsClickable();
}

void Collect(const NavigationScreen& screen, GameObject& go, std::vector<Button*>& out, bool root) {
    if (!go.activeInHierarchy()) return;
    if (!root)
        for (NavigationScreen* nested : go.GetComponents<NavigationScreen>())
            if (nested->isActiveAndEnabled()) return;
    for (Button* b : go.GetComponents<Button>())
        if (Focusable(*b, screen.includeDisabled)) out.push_back(b);
    for (Transform* child : go.transform()->children()) Collect(screen, *child->gameObject(), out, false);
}

int SortingOrderOf(const GameObject& go) {
    int order = 0;
    for (const Transform* t = go.transform(); t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>()) order = c->sortingOrder;  // the root's wins
    return order;
}

bool HasFocus(const std::vector<Button*>& order, const Button* b) {
    return b && std::find(order.begin(), order.end(), b) != order.end();
}

// The open screens, in no order; entries of destroyed screens turn null.
std::vector<Ref<NavigationScreen>>& OpenScreens() {
    static std::vector<Ref<NavigationScreen>> open;
    return open;
}

void Forget(const NavigationScreen* screen) {
    std::erase_if(OpenScreens(), [screen](const Ref<NavigationScreen>& r) { return !r || r.Get() == screen; });
}

// Where an object comes in the engine's walk (scenes in order, roots first,
// depth-first): the chain of indices from its scene down to it.
std::vector<int> WalkPosition(const GameObject& go) {
    std::vector<int> path;
    const Transform* t = go.transform();
    for (; t->parent(); t = t->parent()) path.push_back(t->GetSiblingIndex());
    path.push_back(t->GetSiblingIndex());
    Engine* engine = Engine::Current();
    const bool persistent = engine && go.scene() == &engine->persistentScene();
    path.push_back(persistent ? 1 : 0);
    std::reverse(path.begin(), path.end());
    return path;
}

// Whether `a` is drawn after `b`: later in the walk (a parent comes before
// its children), or a later component of the same object.
bool DrawnAfter(const NavigationScreen& a, const NavigationScreen& b) {
    const GameObject& ga = *a.gameObject();
    const GameObject& gb = *b.gameObject();
    if (&ga == &gb) {
        for (const auto& c : ga.components()) {
            if (c.get() == &a) return false;
            if (c.get() == &b) return true;
        }
        return false;
    }
    return WalkPosition(ga) > WalkPosition(gb);
}

struct FrameKeys {
    uint64_t engine = 0;
    int64_t frame = -1;
    Ref<NavigationScreen> screen;
};
FrameKeys& Frame() {
    static FrameKeys f;
    return f;
}

}  // namespace

void NavigationScreen::OnEnable() {
    Forget(this);
    OpenScreens().emplace_back(this);
}

void NavigationScreen::OnDisable() { Forget(this); }

void NavigationScreen::OnDestroy() { Forget(this); }

std::vector<Button*> NavigationScreen::FocusOrder() const {
    std::vector<Button*> buttons;
    Collect(*this, *gameObject(), buttons, true);
    struct Item {
        Button* button;
        glm::vec2 centre;
        float height;
        int row = 0;
    };
    std::vector<Item> items;
    for (Button* b : buttons) {
        const Rect r = RectOf(*b);
        items.push_back({b, Centre(r), r.height});
    }
    // Rows from the top (canvas y points up), then left to right.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.centre.y > b.centre.y; });
    int row = 0;
    for (size_t i = 0, start = 0; i < items.size(); ++i) {
        const Item& first = items[start];
        if (std::abs(first.centre.y - items[i].centre.y) > std::max(1.0f, first.height * 0.5f)) {
            ++row;
            start = i;
        }
        items[i].row = row;
    }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.row != b.row ? a.row < b.row : a.centre.x < b.centre.x;
    });
    std::vector<Button*> out;
    for (const Item& i : items) out.push_back(i.button);
    return out;
}

Button* UiNavigator::Neighbour(const NavigationScreen& screen, const Button& from, NavDirection direction) {
    static const glm::vec2 kDirs[] = {{0, 1}, {0, -1}, {-1, 0}, {1, 0}};
    const glm::vec2 dir = kDirs[static_cast<int>(direction)];
    const glm::vec2 perp(dir.y, -dir.x);
    const Rect a = RectOf(from);
    const glm::vec2 origin = Centre(a);
    // Extent of a rectangle along an axis: [min, max] of its corners' dot products.
    auto span = [](const Rect& r, glm::vec2 axis) {
        const float p0 = glm::dot(glm::vec2(r.x, r.y), axis), p1 = glm::dot(glm::vec2(r.x + r.width, r.y), axis);
        const float p2 = glm::dot(glm::vec2(r.x, r.y + r.height), axis), p3 = glm::dot(glm::vec2(r.x + r.width, r.y + r.height), axis);
        return glm::vec2(std::min({p0, p1, p2, p3}), std::max({p0, p1, p2, p3}));
    };
    const glm::vec2 fromAlong = span(a, dir), fromAcross = span(a, perp);
    Button* best = nullptr;
    float bestScore = std::numeric_limits<float>::max();
    for (Button* b : screen.FocusOrder()) {
        if (b == &from) continue;
        const Rect r = RectOf(*b);
        if (glm::dot(Centre(r) - origin, dir) <= 1) continue;
        // From the edge facing that way to the candidate's near edge, and
        // how far it lies to the side of the button's own extent: a wide
        // button reaches everything under it.
        const glm::vec2 along = span(r, dir), across = span(r, perp);
        const float gap = std::max(0.0f, along.x - fromAlong.y);
        const float side = std::max({0.0f, across.x - fromAcross.y, fromAcross.x - across.y});
        // Buttons in line (sharing some of the row or column) come first,
        // nearest first; the rest by gap and offset.
        const bool inLine = std::min(across.y, fromAcross.y) - std::max(across.x, fromAcross.x) > 1;
        // Sideways a move keeps to its row: one out of line must lie more
        // ahead than aside. Up and down may step to a row's nearest button.
        const bool horizontal = direction == NavDirection::Left || direction == NavDirection::Right;
        if (!inLine && horizontal && side > gap) continue;
        const float score = inLine ? gap : 1e6f + gap + 2 * side;
        if (score < bestScore) {
            bestScore = score;
            best = b;
        }
    }
    return best;
}

void UiNavigator::Awake() { instance = this; }

void UiNavigator::OnDestroy() {
    if (Button* b = selected_.Get()) b->SetSelected(false);
    if (instance.Get() == this) instance = nullptr;
}

bool UiNavigator::ScreenOpen() {
    UiNavigator* n = instance.Get();
    return n && n->isActiveAndEnabled() && n->ActiveScreen();
}

NavigationScreen* UiNavigator::TopScreen() {
    if (!Engine::Current()) return nullptr;
    NavigationScreen* top = nullptr;
    int topOrder = 0;
    // Canvases sort by their order; among equals the one drawn last is on top.
    for (const Ref<NavigationScreen>& r : OpenScreens()) {
        NavigationScreen* s = r.Get();
        if (!s || !s->isActiveAndEnabled()) continue;
        const int order = SortingOrderOf(*s->gameObject());
        if (!top || order > topOrder || (order == topOrder && DrawnAfter(*s, *top))) {
            top = s;
            topOrder = order;
        }
    }
    return top;
}

NavigationScreen* UiNavigator::FrameScreen() {
    FrameKeys& f = Frame();
    const Engine* engine = Engine::Current();
    const uint64_t serial = engine ? engine->serial() : 0;
    if (f.engine != serial || f.frame != Time::frameCount()) {
        f.engine = serial;
        f.frame = Time::frameCount();
        f.screen = TopScreen();
    }
    NavigationScreen* s = f.screen.Get();
    return s && s->isActiveAndEnabled() ? s : nullptr;
}

bool UiNavigator::KeysFree() {
    FrameScreen();
    // A modal screen that closed on one of this frame's keys still had them.
    const NavigationScreen* held = Frame().screen.Get();
    return !held || !held->modal;
}

void UiNavigator::Select(Button* button) {
    if (Button* old = selected_.Get(); old && old != button) old->SetSelected(false);
    selected_ = button;
    if (button) button->SetSelected(visible_);
}

void UiNavigator::Show(bool visible) {
    visible_ = visible;
    if (Button* b = selected_.Get()) b->SetSelected(visible);
}

bool UiNavigator::Pressed(int slot, bool held, bool wentDown) {
    float& t = held_[slot];
    if (!held && !wentDown) {
        t = -1;
        return false;
    }
    // A new press, even one that came between two frames after a release.
    if (t < 0 || wentDown) {
        t = 0;
        nextRepeat_[slot] = repeatDelay;
        return true;
    }
    t += Time::unscaledDeltaTime();
    if (t < nextRepeat_[slot]) return false;
    nextRepeat_[slot] += repeatInterval;
    return true;
}

void UiNavigator::Update() {
    NavigationScreen* screen = ActiveScreen();
    const InputDevice device = Input::lastDevice();
    const bool keysLast = device == InputDevice::Keyboard || device == InputDevice::Gamepad;

    if (!screen) {
        screen_ = nullptr;
        Select(nullptr);
        Show(keysLast);
        for (float& h : held_) h = -1;
        return;
    }
    const std::vector<Button*> order = screen->FocusOrder();
    if (screen != screen_.Get() || !HasFocus(order, selected_.Get())) {
        // A screen that opens, or a focused button that went away: start
        // from the screen's own choice.
        Button* first = screen->firstSelected.Get();
        if (!HasFocus(order, first)) first = order.empty() ? nullptr : order.front();
        screen_ = screen;
        Select(first);
    }

    const float stickX = Input::GetGamepadAxis(0), stickY = Input::GetGamepadAxis(1);
    using G = GamepadButton;
    const bool shiftHeld = Input::GetKey(KeyCode::LeftShift);
    const bool held[5] = {
        Input::GetKey(KeyCode::UpArrow) || Input::GetGamepadButton(G::DPadUp) || stickY > kStick,
        Input::GetKey(KeyCode::DownArrow) || Input::GetGamepadButton(G::DPadDown) || stickY < -kStick,
        Input::GetKey(KeyCode::LeftArrow) || Input::GetGamepadButton(G::DPadLeft) || stickX < -kStick,
        Input::GetKey(KeyCode::RightArrow) || Input::GetGamepadButton(G::DPadRight) || stickX > kStick,
        Input::GetKey(KeyCode::Tab),
    };
    const bool down[5] = {
        Input::GetKeyDown(KeyCode::UpArrow) || Input::GetGamepadButtonDown(G::DPadUp),
        Input::GetKeyDown(KeyCode::DownArrow) || Input::GetGamepadButtonDown(G::DPadDown),
        Input::GetKeyDown(KeyCode::LeftArrow) || Input::GetGamepadButtonDown(G::DPadLeft),
        Input::GetKeyDown(KeyCode::RightArrow) || Input::GetGamepadButtonDown(G::DPadRight),
        Input::GetKeyDown(KeyCode::Tab),
    };
    bool pressed[5];
    for (int i = 0; i < 5; ++i) pressed[i] = Pressed(i, held[i], down[i]);
    const bool submit = Input::GetKeyDown(KeyCode::Return) || Input::GetGamepadButtonDown(G::A);
    const bool back = Input::GetKeyDown(KeyCode::Backspace) || Input::GetGamepadButtonDown(G::B) ||
                      (screen->modal && Input::GetKeyDown(KeyCode::Escape));
    if (screen != FrameScreen()) {
        // The screen on top changed earlier in this frame: its keys were
        // meant for the one before.
        Show(keysLast);
        return;
    }
    const bool any = submit || std::any_of(std::begin(pressed), std::end(pressed), [](bool p) { return p; });

    if (back) {
        // Back needs no focus: it is the screen's own way out.
        if (Button* b = screen->backButton.Get()) b->Click();
        Show(keysLast);
        return;
    }
    if (!visible_ && any) {
        // The first press after the mouse only shows where the focus is.
        Show(true);
        return;
    }
    Show(keysLast);
    Button* current = selected_.Get();
    if (!current) return;
    if (submit) {
        current->Click();
        return;
    }
    for (int d = 0; d < 4; ++d) {
        if (!pressed[d]) continue;
        if (Button* next = Neighbour(*screen, *current, static_cast<NavDirection>(d))) Select(next);
        return;
    }
    if (pressed[4] && !order.empty()) {
        auto it = std::find(order.begin(), order.end(), current);
        const size_t i = static_cast<size_t>(it - order.begin());
        const size_t n = order.size();
        Select(order[shiftHeld ? (i + n - 1) % n : (i + 1) % n]);
    }
}

}  // namespace platform
