#pragma once
// Retained UI widgets of the scenes. Layout is in canvas units: a Canvas has
// a reference resolution (1280 x 720 by default) that is scaled to the
// window; a RectTransform places its object inside its parent's rectangle.
// The UI backend (Dear ImGui in a window, a null one headless) draws them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/engine.h"
#include "platform/image/texture.h"

namespace platform {

/// Axis-aligned rectangle; canvas units, origin at the bottom left, y up.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    bool Contains(glm::vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
};

/// Root of a UI tree; widgets draw only under an active canvas.
class Canvas final : public Behaviour {
public:
    glm::vec2 referenceResolution{1280, 720};
    /// Higher draws on top.
    int sortingOrder = 0;
    /// Pixels of the screen the canvas is shown on; set by a window UI
    /// backend before layout, (0, 0) headless.
    glm::vec2 screenSize{0, 0};

    /// The canvas rectangle's size in canvas units: the reference resolution
    /// widened or heightened to the screen's aspect, so the whole reference
    /// area stays visible and anchors follow the screen's edges. Exactly the
    /// reference resolution without a screen.
    glm::vec2 CanvasSize() const;
    /// Screen pixels per canvas unit (1 without a screen).
    float ScaleFactor() const;

    Canvas();
    ~Canvas() override;
    /// Every live canvas, in no particular order (the engine's WalkOrderKey
    /// puts them in scene order); for UI backends, which draw them every
    /// frame and must not walk the scene for them.
    static const std::vector<Canvas*>& Live();
};

/// Placement inside the parent rectangle (the canvas for its direct
/// children). Anchors and pivot are fractions (0..1) of the parent.
class RectTransform final : public Component {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    /// Offset of the pivot from the anchor reference point, canvas units.
    glm::vec2 anchoredPosition{0, 0};
    /// Size added to the anchors' span, canvas units.
    glm::vec2 sizeDelta{100, 100};

    /// Stretch to fill the parent with the given insets.
    void SetStretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
    /// The rectangle in canvas units, through the parents (the transform's
    /// local scale scales it about its pivot).
    Rect GetCanvasRect() const;
    Canvas* GetCanvas() const;
};

/// Fades and gates a whole subtree at once, without touching whether its
/// objects are active (game code owns that): alpha multiplies every graphic
/// under it, blocksRaycasts false lets pointers pass through, interactable
/// false makes every button under it unclickable, by pointer, key or script.
/// Nested groups multiply and combine.
class CanvasGroup final : public Behaviour {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;

    /// Product of the alphas of the enabled groups on `go` and its parents.
    static float AlphaOf(const GameObject& go);
    /// False when an enabled group on `go` or a parent blocks nothing.
    static bool RaycastsReach(const GameObject& go);
    /// False when an enabled group on `go` or a parent is not interactable.
    static bool InteractableAt(const GameObject& go);
};

class Graphic : public Behaviour {
public:
    Color color = Color::White();
    /// Takes part in clicks and touches.
    bool raycastTarget = true;
};

/// Simple images turn with their transform's local rotation about the view
/// axis (the z angle), about their rectangle's centre; filled ones do not.
class Image final : public Graphic {
public:
    enum class Type { Simple, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial360 };
    std::shared_ptr<Sprite> sprite;
    /// Drawn instead of `sprite` while set.
    std::shared_ptr<Sprite> overrideSprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    /// 0..1 of the image shown when Filled.
    float fillAmount = 1;
    bool preserveAspect = false;
    const std::shared_ptr<Sprite>& activeSprite() const { return overrideSprite ? overrideSprite : sprite; }
};

class Text final : public Graphic {
public:
    enum class Align { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
    std::string text;
    /// Canvas units.
    int fontSize = 28;
    bool bold = false;
    Align alignment = Align::MiddleCenter;
};

/// A named listener: the name says what it calls, e.g.
/// "LevelSelection.LevelClicked(3)", so that scripts and the object tree
/// can find buttons by operation.
struct ButtonListener {
    std::string name;
    std::function<void()> call;
};

class Button final : public Behaviour {
public:
    bool interactable = true;
    /// The graphic tinted by the button's state (its own Image by default).
    Graphic* targetGraphic = nullptr;
    Color normalColor = Color::White();
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    void AddListener(std::string name, std::function<void()> call);
    void RemoveAllListeners();
    const std::vector<ButtonListener>& listeners() const { return onClick_; }
    /// Listeners for holding the button down (on-screen pedals); optional.
    void AddPointerDown(std::string name, std::function<void()> call);
    void AddPointerUp(std::string name, std::function<void()> call);
    const std::vector<ButtonListener>& pointerDownListeners() const { return onDown_; }
    const std::vector<ButtonListener>& pointerUpListeners() const { return onUp_; }

    /// True when a click would reach the listeners: interactable, enabled,
    /// on an active object, under no CanvasGroup that forbids it.
    bool IsClickable() const;
    /// A click: runs the listeners in order when clickable; false otherwise.
    bool Click();
    void PointerDown();
    void PointerUp();
    bool isPressed() const { return pressed_; }
    bool isHovered() const { return hovered_; }
    void SetHovered(bool h) { hovered_ = h; }
    /// Holds the keyboard or gamepad focus; the UI backend draws a frame
    /// round it.
    bool isSelected() const { return selected_; }
    void SetSelected(bool s) { selected_ = s; }

    /// Colour of the focus frame.
    static inline Color focusColor{1, 0.85f, 0.15f, 1};

private:
    std::vector<ButtonListener> onClick_, onDown_, onUp_;
    bool pressed_ = false;
    bool hovered_ = false;
    bool selected_ = false;
};

/// Pointer presses that turned into a drag (a strip scrolled under the
/// finger) must not click when released: CancelClicks makes every press
/// held now let go without a click.
class UiPointer {
public:
    static void CancelClicks();
    /// Bumped by CancelClicks; a backend compares it with the value at press.
    static int cancelGeneration();
};

/// A clip of an animator: `length` seconds, sampled by `apply(object, t)`
/// with t in seconds since the clip started.
struct AnimationClip {
    std::string name;
    float length = 1;
    bool loop = false;
    std::function<void(GameObject&, float)> apply;
};

/// Plays clips by name in scaled time; an unknown name is a warning and
/// leaves the current state.
class Animator : public Behaviour {
public:
    std::vector<AnimationClip> clips;
    float speed = 1;

    void AddClip(AnimationClip clip) { clips.push_back(std::move(clip)); }
    void Play(const std::string& stateName);
    const std::string& currentState() const { return state_; }
    float stateTime() const { return time_; }
    bool IsPlaying() const;
    void Update() override;

private:
    const AnimationClip* Find(const std::string& name) const;
    std::string state_;
    float time_ = 0;
};

/// Immediate-mode GUI, drawn in OnGUI. Rectangles are in screen pixels
/// from the top left, as immediate-mode GUIs have them.
struct GUIStyle {
    int fontSize = 18;
    Color textColor = Color::White();
};

class GUI {
public:
    struct Label {
        Rect rect;
        std::string text;
        GUIStyle style;
        int depth;
    };
    /// Lower depth draws on top.
    static void SetDepth(int depth);
    static int depth();
    static void DrawLabel(Rect rect, const std::string& text, const GUIStyle& style = {});
    /// Labels drawn during the last OnGUI pass (for the backend and tests).
    static const std::vector<Label>& FrameLabels();
    /// Called by the UI backend before each OnGUI pass.
    static void BeginFrame();
};

/// Draws the widgets of every active canvas and routes pointer input to
/// buttons. Registered with the engine by the app.
class UiBackend : public EngineSystem {
public:
    virtual bool IsHeadless() const = 0;
};

/// Headless UI: runs the OnGUI pass, draws nothing.
class NullUiBackend final : public UiBackend {
public:
    bool IsHeadless() const override { return true; }
    void OnRender(Engine& engine) override;
};

/// Every button under active canvases, in scene order (for scripts).
std::vector<Button*> AllButtons(bool includeInactive = false);

}  // namespace platform
