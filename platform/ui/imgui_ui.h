#pragma once
// UiBackend on Dear ImGui's draw lists (the SDL2 and OpenGL3 backends of
// Debian's libimgui). What it supports:
// - every active canvas, lowest sortingOrder first, each drawn in hierarchy
//   order (children over their parents), laid out by RectTransform with the
//   canvas scaled to the window (Canvas::screenSize is set each frame);
// - Image: sprite or override sprite (or a plain colour rectangle), colour
//   tint, preserveAspect, Filled horizontal (from the left), vertical (from
//   the bottom) and radial 360 (from the bottom, clockwise);
// - Text: size, bold, nine alignments, colour, word wrap to the rectangle;
//   DejaVu Sans, or ImGui's own font when it is missing, baked again for
//   the window's size when it changes by half the canvas scale or more;
// - Button: normal, highlighted (mouse over), pressed and disabled tints on
//   its target graphic, and a frame round the one holding the keyboard
//   focus; pointer down / up and click from the mouse's left button and from
//   touches, each pointer reaching the topmost raycast target under it and
//   the first Button on it or its parents (a press cancelled by a drag lets
//   go without a click);
// - CanvasGroup: alpha fades the graphics under it, blocksRaycasts false
//   lets pointers through;
// - Image rotation about the view axis (simple images);
// - GUI::DrawLabel labels of the OnGUI pass, over every canvas.
// Pointer events are routed at the start of the next frame, so listeners
// run before Update, as taps do on a phone.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/ui/ui.h"

union SDL_Event;
struct ImGuiContext;
struct ImFont;

namespace platform {

class SdlWindow;
class GlRenderer;

class ImGuiUi final : public UiBackend {
public:
    /// Starts ImGui on the window's GL context and loads the fonts; null
    /// with the reason in `error` on failure. Window and renderer must
    /// outlive it.
    static std::unique_ptr<ImGuiUi> Create(SdlWindow& window, GlRenderer& renderer, std::string* error);
    ~ImGuiUi() override;
    ImGuiUi(const ImGuiUi&) = delete;
    ImGuiUi& operator=(const ImGuiUi&) = delete;

    bool IsHeadless() const override { return false; }
    /// Delivers the pointer events that came since the last frame.
    void OnFrameStart(Engine& engine) override;
    /// Draws the canvases and the OnGUI labels over the 3D frame; with
    /// drawOnRequest only runs the OnGUI pass, as headless does.
    void OnRender(Engine& engine) override;
    /// Draws the canvases and labels over the frame now.
    void Draw(Engine& engine);
    bool drawOnRequest = false;
    /// Mouse and touch events are queued for OnFrameStart.
    void HandleEvent(const SDL_Event& event);

    /// Window point (points from the top left) of `canvasPoint` (canvas
    /// units from the bottom left) on `canvas`, at the window's current size.
    glm::vec2 CanvasToWindow(Canvas& canvas, glm::vec2 canvasPoint) const;
    /// The button a pointer at `windowPoint` would reach, or null when the
    /// topmost raycast target there has none (or there is no target).
    Button* ButtonAt(glm::vec2 windowPoint);
    /// True when DejaVu Sans could not be loaded.
    bool usingFallbackFont() const { return fallbackFont_; }

private:
    struct Node {
        Graphic* graphic;
        Canvas* canvas;
        Rect rect;  // canvas units
        float alpha = 1;  // of the CanvasGroups above it
    };
    struct PointerEvent {
        enum class Kind { Down, Move, Up } kind;
        int64_t pointer;  // -1 the mouse, else an SDL finger
        glm::vec2 position;  // window points
    };

    ImGuiUi(SdlWindow& window, GlRenderer& renderer) : window_(window), renderer_(renderer) {}
    bool Init(std::string* error);
    /// Bakes the fonts for a window `scale` times the 1280 x 720 canvas.
    void LoadFonts(float scale);
    float WantedFontScale() const;
    /// Every root canvas of the scenes, active or not, into canvases_.
    void FindCanvases();
    /// Every graphic of every active canvas in drawing order.
    std::vector<Node> Layout();
    Button* HitTest(glm::vec2 windowPoint);
    void Route(const PointerEvent& e);
    void UpdateHover();
    Color TintFor(const Graphic& g) const;
    void DrawImage(const Node& n, Image& image);
    void DrawText(const Node& n, Text& text);
    /// The focus frame round the button whose graphic `n` is.
    void DrawFocus(const Node& n);
    void DrawLabels();
    ImFont* FontFor(float pixels, bool bold) const;

    SdlWindow& window_;
    GlRenderer& renderer_;
    ImGuiContext* context_ = nullptr;
    bool sdlBackend_ = false, glBackend_ = false;
    bool fallbackFont_ = false;
    std::vector<uint8_t> regularTtf_, boldTtf_;
    struct SizedFont {
        float pixels;
        ImFont* regular;
        ImFont* bold;
    };
    std::vector<SizedFont> fonts_;
    float fontScale_ = 0;
    bool framesDrawn_ = false;

    std::vector<Ref<Canvas>> canvases_;
    std::vector<PointerEvent> pending_;
    std::map<int64_t, Ref<Button>> pressed_;
    std::map<int64_t, int> pressGeneration_;  // UiPointer::cancelGeneration() at each press
    Ref<Button> hovered_;
    bool mouseInside_ = false;
    glm::vec2 mouse_{0};
    // Button of each tinted graphic, rebuilt with every layout.
    std::map<const Graphic*, Button*> tints_;
};

}  // namespace platform
