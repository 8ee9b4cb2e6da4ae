/*
 * Computes where UI elements lie in canvas units and holds the state behind buttons, animations
 * and immediate-mode labels. Nothing in the layout is cached: each rectangle is worked out on
 * request by recursing through its parents up to a canvas, whose size follows from screenSize, so
 * that must be set first. Clicks and presses must pass the CanvasGroup checks up the hierarchy
 * before any listener runs. The canvas list, the cancel counter and the label list are shared by
 * the whole process, and labels are cleared before each OnGUI pass refills them.
 */
#include "platform/ui/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/core/debug.h"
#include "platform/core/game_object.h"

namespace platform {

// With the pivot in the middle, uneven insets shift the centre by half their difference. Insets of
// 10 left and 30 right in a 1280 wide parent give sizeDelta.x -40 and anchoredPosition.x -10: 1240
// wide, centred on 630, so the left edge lands on 10.
void RectTransform::SetStretch(float left, float bottom, float right, float top) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    pivot = {0.5f, 0.5f};
    sizeDelta = {-(left + right), -(bottom + top)};
    anchoredPosition = {(left - right) * 0.5f, (bottom - top) * 0.5f};
}

namespace {
// A function-local static, so the list exists before the first Canvas constructor adds to it.
std::vector<Canvas*>& LiveCanvases() {
    static std::vector<Canvas*> all;
    return all;
}
}  // namespace

Canvas::Canvas() { LiveCanvases().push_back(this); }
// Few canvases live at once: the list stays short.
Canvas::~Canvas() { std::erase(LiveCanvases(), this); }
// The reference is to the list itself, so creating or destroying a canvas while iterating over it
// invalidates the iteration.
const std::vector<Canvas*>& Canvas::Live() { return LiveCanvases(); }

float Canvas::ScaleFactor() const {
    if (screenSize.x <= 0 || screenSize.y <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    // The smaller ratio keeps the whole reference area on screen: 1920 x 1200 over 1280 x 720
    // gives min(1.5, 1.67) = 1.5, and CanvasSize then returns 1280 x 800.
    return std::min(screenSize.x / referenceResolution.x, screenSize.y / referenceResolution.y);
}

glm::vec2 Canvas::CanvasSize() const {
    if (screenSize.x <= 0 || screenSize.y <= 0) return referenceResolution;
    return screenSize / ScaleFactor();
}

Canvas* RectTransform::GetCanvas() const { return gameObject()->GetComponentInParent<Canvas>(); }

Rect RectTransform::GetCanvasRect() const {
    Rect parentRect;
    Transform* parent = transform()->parent();
    RectTransform* parentRt = parent ? parent->gameObject()->GetComponent<RectTransform>() : nullptr;
    // An object with a Canvas fills that canvas from (0, 0); its own anchors and scale are
    // ignored, which also ends the recursion.
    if (auto* canvas = gameObject()->GetComponent<Canvas>()) {
        const glm::vec2 size = canvas->CanvasSize();
        return {0, 0, size.x, size.y};
    }
    // Offsets and sizes are in the parent's units: a scaled parent scales
    // its whole subtree, as it does on screen.
    glm::vec2 parentScale{1, 1};
    if (parentRt) {
        parentRect = parentRt->GetCanvasRect();
        // Multiplies the scales of the ancestors up to, but not including, the canvas object. The
        // walk also ends at a parent without a RectTransform.
        for (const RectTransform* p = parentRt; p && !p->gameObject()->GetComponent<Canvas>();) {
            const glm::vec3 ps = p->transform()->localScale();
            parentScale *= glm::vec2(ps.x, ps.y);
            Transform* up = p->transform()->parent();
            p = up ? up->gameObject()->GetComponent<RectTransform>() : nullptr;
        }
    } else if (Canvas* c = GetCanvas()) {
        const glm::vec2 size = c->CanvasSize();
        parentRect = {0, 0, size.x, size.y};
    } else {
        parentRect = {0, 0, 1280, 720};
    }
    const glm::vec2 pmin(parentRect.x, parentRect.y), psize(parentRect.width, parentRect.height);
    const glm::vec2 amin = pmin + psize * anchorMin, amax = pmin + psize * anchorMax;
    // The anchors' span comes from a parent rectangle that is already scaled, so only sizeDelta
    // and anchoredPosition take parentScale.
    const glm::vec2 size = (amax - amin) + sizeDelta * parentScale;
    const glm::vec2 ref = amin + (amax - amin) * pivot + anchoredPosition * parentScale;
    const glm::vec3 s = transform()->localScale();
    const glm::vec2 scaled = size * glm::vec2(s.x, s.y);
    // The object's own scale is applied last, about the pivot, which stays on ref. A centred 100 x
    // 100 object at scale 2 on a 1280 x 720 canvas has ref (640, 360) and origin (540, 260).
    const glm::vec2 origin = ref - scaled * pivot;
    return {origin.x, origin.y, scaled.x, scaled.y};
}

void Button::AddListener(std::string name, std::function<void()> call) {
    onClick_.push_back({std::move(name), std::move(call)});
}
void Button::RemoveAllListeners() { onClick_.clear(); }
void Button::AddPointerDown(std::string name, std::function<void()> call) {
    onDown_.push_back({std::move(name), std::move(call)});
}
void Button::AddPointerUp(std::string name, std::function<void()> call) {
    onUp_.push_back({std::move(name), std::move(call)});
}

// Each alpha is clamped before multiplying, so a group above 1 cannot brighten what another fades;
// two groups at 0.5 give 0.25.
float CanvasGroup::AlphaOf(const GameObject& go) {
    float a = 1;
    for (const Transform* t = go.transform(); t; t = t->parent())
        for (const CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>())
            if (g->IsEnabled()) a *= std::clamp(g->alpha, 0.0f, 1.0f);
    return a;
}

bool CanvasGroup::RaycastsReach(const GameObject& go) {
    for (const Transform* t = go.transform(); t; t = t->parent())
        for (const CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>())
            if (g->IsEnabled() && !g->blocksRaycasts) return false;
    return true;
}

bool CanvasGroup::InteractableAt(const GameObject& go) {
    for (const Transform* t = go.transform(); t; t = t->parent())
        for (const CanvasGroup* g : t->gameObject()->GetComponents<CanvasGroup>())
            if (g->IsEnabled() && !g->interactable) return false;
    return true;
}

bool Button::IsClickable() const {
    return interactable && isActiveAndEnabled() && CanvasGroup::InteractableAt(*gameObject());
}

namespace {
// A counter rather than a flag: each press compares against the value it started with, so nothing
// has to be reset.
int g_cancelGeneration = 0;
}  // namespace

void UiPointer::CancelClicks() { ++g_cancelGeneration; }
int UiPointer::cancelGeneration() { return g_cancelGeneration; }

bool Button::Click() {
    if (!IsClickable()) return false;
    // A listener may deactivate or rebind the button; run a copy.
    const std::vector<ButtonListener> calls = onClick_;
    // Clickability is checked once, before the loop: a listener that disables the button does not
    // stop the ones after it.
    for (auto& l : calls)
        if (l.call) l.call();
    return true;
}

void Button::PointerDown() {
    if (!IsClickable()) return;
    // Set before the listeners run, so they already see isPressed as true.
    pressed_ = true;
    const std::vector<ButtonListener> calls = onDown_;
    for (auto& l : calls)
        if (l.call) l.call();
}

void Button::PointerUp() {
    // Depends on the earlier press, not on IsClickable: a button disabled while held still runs
    // its release listeners, and a second release does nothing.
    if (!pressed_) return;
    pressed_ = false;
    const std::vector<ButtonListener> calls = onUp_;
    for (auto& l : calls)
        if (l.call) l.call();
}

// The first clip of that name wins. The pointer goes into clips, so it must not be kept across a
// change to that vector.
const AnimationClip* Animator::Find(const std::string& name) const {
    for (auto& c : clips)
        if (c.name == name) return &c;
    return nullptr;
}

void Animator::Play(const std::string& stateName) {
    const AnimationClip* clip = Find(stateName);
    if (!clip) {
        Debug::LogWarning("Animator on " + gameObject()->name + ": no state named \"" + stateName + "\"");
        return;
    }
    state_ = stateName;
    time_ = 0;
    // Samples the first pose at once instead of leaving the old one until the next Update. Playing
    // the current state again restarts it.
    if (clip->apply) clip->apply(*gameObject(), 0);
}

bool Animator::IsPlaying() const {
    const AnimationClip* clip = Find(state_);
    return clip && (clip->loop || time_ < clip->length);
}

void Animator::Update() {
    const AnimationClip* clip = Find(state_);
    if (!clip) return;
    time_ += Time::deltaTime() * speed;
    float t = time_;
    // Only the sampled time wraps; time_ keeps growing, so a looping 2 second clip at time_ 5
    // samples t = 1. A zero length takes the other branch, as fmod by zero gives NaN. A finished
    // clip without loop is still applied each update, at its end.
    if (clip->loop && clip->length > 0) t = std::fmod(t, clip->length);
    else t = std::min(t, clip->length);
    if (clip->apply) clip->apply(*gameObject(), t);
}

namespace {
struct GuiState {
    int depth = 0;
    std::vector<GUI::Label> labels;
};
GuiState& Gui() {
    static GuiState s;
    return s;
}
}  // namespace

void GUI::SetDepth(int d) { Gui().depth = d; }
int GUI::depth() { return Gui().depth; }
void GUI::DrawLabel(Rect rect, const std::string& text, const GUIStyle& style) {
    // The depth is stored with the label, so a later SetDepth affects only labels drawn after it.
    Gui().labels.push_back({rect, text, style, Gui().depth});
}
const std::vector<GUI::Label>& GUI::FrameLabels() { return Gui().labels; }
// Clears the labels but not the depth, which carries over until the next SetDepth.
void GUI::BeginFrame() { Gui().labels.clear(); }

void NullUiBackend::OnRender(Engine& engine) {
    GUI::BeginFrame();
    engine.RunOnGUI();
}

// Empty when no engine is current. An object with several buttons adds each of them, and the
// pointers do not keep the buttons alive.
std::vector<Button*> AllButtons(bool includeInactive) {
    std::vector<Button*> out;
    if (Engine* e = Engine::Current())
        e->ForEachObject(
            [&](GameObject& go) {
                for (auto* b : go.GetComponents<Button>()) out.push_back(b);
            },
            includeInactive);
    return out;
}

}  // namespace platform
