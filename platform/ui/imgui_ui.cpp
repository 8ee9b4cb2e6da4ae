#include "platform/ui/imgui_ui.h"

#include <SDL.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include "platform/core/debug.h"
#include "platform/core/game_object.h"
#include "platform/core/regular_file.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/sdl_window.h"

namespace platform {
namespace {

constexpr const char* kRegularFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Baked sizes at a 1280 x 720 canvas: text is drawn from the nearest larger
// one, scaled down, so it stays sharp from small labels to big headings. A
// bigger window bakes them bigger (in half steps of its scale), so that
// text on a 4K screen is drawn from glyphs of its own size, never blown up.
constexpr float kFontPixels[] = {16, 24, 32, 48, 64};
constexpr int64_t kMousePointer = -1;
constexpr float kPi = 3.14159265358979f;

// Latin-1, typographic punctuation, the euro, arrows, stars, check marks.
constexpr ImWchar kGlyphRanges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0x2030, 0x203A, 0x20AC, 0x20AC,
                                    0x2190, 0x2193, 0x2605, 0x2606, 0x2713, 0x2718, 0};

std::vector<uint8_t> ReadFont(const char* path) {
    std::string text;
    if (!ReadRegularFile(path, text).empty()) return {};
    std::vector<uint8_t> bytes(text.begin(), text.end());
    // TrueType (0x00010000 or 'true') or OpenType ('OTTO'); ImGui asserts on
    // anything else.
    if (bytes.size() < 12) return {};
    const bool ttf = (bytes[0] == 0 && bytes[1] == 1 && bytes[2] == 0 && bytes[3] == 0) ||
                     std::equal(bytes.begin(), bytes.begin() + 4, "true") ||
                     std::equal(bytes.begin(), bytes.begin() + 4, "OTTO");
    return ttf ? bytes : std::vector<uint8_t>{};
}

Color Multiply(const Color& a, const Color& b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

ImU32 ToImColor(const Color& c) {
    auto ch = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return IM_COL32(ch(c.r), ch(c.g), ch(c.b), ch(c.a));
}

ImTextureID ToTextureId(uint32_t name) { return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(name)); }

// A triangle fan of a rectangle cut by the angle swept clockwise from its
// bottom centre, as a radial fill shows it. `uv` maps the rectangle corners.
void RadialFill(ImDrawList* dl, ImVec2 p0, ImVec2 p1, ImVec2 uv0, ImVec2 uv1, float amount, ImU32 col) {
    const ImVec2 c((p0.x + p1.x) * 0.5f, (p0.y + p1.y) * 0.5f);
    const float hw = (p1.x - p0.x) * 0.5f, hh = (p1.y - p0.y) * 0.5f;
    if (hw <= 0 || hh <= 0 || amount <= 0) return;
    // Screen y points down; an angle a gives the direction (-sin a, cos a):
    // 0 is straight down (the bottom), growing clockwise on screen.
    auto boundary = [&](float a) {
        const float dx = -std::sin(a), dy = std::cos(a);
        // The ray from the centre stops at whichever side it meets first. In a 100 x 50 rectangle
        // straight down gives t = 25, the bottom edge; straight left gives 50.
        const float t = std::min(std::abs(dx) > 1e-6f ? hw / std::abs(dx) : FLT_MAX,
                                 std::abs(dy) > 1e-6f ? hh / std::abs(dy) : FLT_MAX);
        return ImVec2(c.x + dx * t, c.y + dy * t);
    };
    const float sweep = std::min(amount, 1.0f) * 2.0f * kPi;
    std::vector<float> angles{0.0f};
    // Corners in clockwise order from the bottom: bottom left, top left,
    // top right, bottom right.
    const float corner = std::atan2(hw, hh);
    for (float a : {corner, kPi - corner, kPi + corner, 2 * kPi - corner})
        if (a < sweep) angles.push_back(a);
    // The exact end of the sweep closes the fan. Half a square has a sweep of pi, so the list is
    // 0, pi/4, 3pi/4, pi: the corners keep the outline rectangular, and two corners lie beyond the
    // sweep.
    angles.push_back(sweep);
    auto uvAt = [&](ImVec2 p) {
        return ImVec2(uv0.x + (uv1.x - uv0.x) * (p.x - p0.x) / (p1.x - p0.x),
                      uv0.y + (uv1.y - uv0.y) * (p.y - p0.y) / (p1.y - p0.y));
    };
    const int n = static_cast<int>(angles.size());
    // The reservation must match what is written below: n rim points and the centre, and three
    // indices for each gap between rim points. Four angles make 5 vertices and 9 indices.
    dl->PrimReserve((n - 1) * 3, n + 1);
    // Read before the first vertex is written, because each write advances the counter.
    const auto base = static_cast<ImDrawIdx>(dl->_VtxCurrentIdx);
    dl->PrimWriteVtx(c, uvAt(c), col);
    for (float a : angles) {
        const ImVec2 p = boundary(a);
        dl->PrimWriteVtx(p, uvAt(p), col);
    }
    for (int i = 0; i < n - 1; ++i) {
        dl->PrimWriteIdx(base);
        dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + 1 + i));
        dl->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2 + i));
    }
}

// Lines of `text` that fit `width` pixels (no limit when width <= 0).
std::vector<std::pair<const char*, const char*>> WrapLines(const ImFont* font, float pixels, const std::string& text,
                                                           float width) {
    std::vector<std::pair<const char*, const char*>> lines;
    const char* s = text.data();
    const char* end = s + text.size();
    const float scale = pixels / font->FontSize;
    // The test is <= so that an empty last line counts: "a\n" gives "a" and an empty line, and an
    // empty text gives one empty line.
    while (s <= end) {
        const char* nl = std::find(s, end, '\n');
        const char* lineEnd = nl;
        if (lineEnd > s && lineEnd[-1] == '\r') --lineEnd;
        if (width <= 0 || s == lineEnd) {
            lines.emplace_back(s, lineEnd);
        } else {
            const char* p = s;
            while (p < lineEnd) {
                const char* brk = font->CalcWordWrapPositionA(scale, p, lineEnd, width);
                if (brk <= p) brk = p + 1;  // a word wider than the box still moves on
                while (brk < lineEnd && (*brk & 0xC0) == 0x80) ++brk;  // never split a character
                // Spaces at a break belong to neither line, so centred and right-aligned lines are
                // measured by their words alone.
                const char* trimmed = brk;
                while (trimmed > p && trimmed[-1] == ' ') --trimmed;
                lines.emplace_back(p, trimmed);
                p = brk;
                while (p < lineEnd && *p == ' ') ++p;
            }
        }
        if (nl == end) break;
        s = nl + 1;
    }
    return lines;
}

// Parents before children: later entries draw over earlier ones.
void WalkCanvas(GameObject& go, std::vector<GameObject*>& order) {
    // An inactive object hides its whole subtree, so the walk does not descend into it.
    if (!go.activeInHierarchy()) return;
    order.push_back(&go);
    for (Transform* child : go.transform()->children()) WalkCanvas(*child->gameObject(), order);
}

}  // namespace

std::unique_ptr<ImGuiUi> ImGuiUi::Create(SdlWindow& window, GlRenderer& renderer, std::string* error) {
    std::unique_ptr<ImGuiUi> ui(new ImGuiUi(window, renderer));
    // On failure the half-started object is destroyed here; its destructor shuts down only the
    // backends whose flags were set.
    if (!ui->Init(error)) return nullptr;
    return ui;
}

bool ImGuiUi::Init(std::string* error) {
    IMGUI_CHECKVERSION();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    // Null names keep ImGui from writing its settings and log files.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // The game draws its own pointer-driven widgets; ImGui only paints.
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    LoadFonts(WantedFontScale());
    sdlBackend_ = ImGui_ImplSDL2_InitForOpenGL(window_.handle(), window_.glContext());
    if (!sdlBackend_) {
        if (error) *error = "ImGui's SDL2 backend could not start";
        return false;
    }
    glBackend_ = ImGui_ImplOpenGL3_Init("#version 330 core");
    if (!glBackend_) {
        if (error) *error = "ImGui's OpenGL3 backend could not start";
        return false;
    }
    return true;
}

// Rebuilds the atlas for one scale. The font files are read on the first call only and later calls
// bake from the bytes kept in memory; a failed read is remembered too, so the warning comes once.
// Clearing the atlas frees its fonts, so the pointers in fonts_ must go with it.
void ImGuiUi::LoadFonts(float scale) {
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    fonts_.clear();
    fontScale_ = scale;
    if (regularTtf_.empty() && !fallbackFont_) {
        regularTtf_ = ReadFont(kRegularFont);
        boldTtf_ = ReadFont(kBoldFont);
        if (regularTtf_.empty()) {
            Debug::LogWarning(std::string("UI font ") + kRegularFont + " is missing or not a font; using ImGui's own");
            fallbackFont_ = true;
        }
    }
    if (fallbackFont_) {
        ImFont* f = io.Fonts->AddFontDefault();
        fonts_.push_back({f->FontSize, f, f});
        return;
    }
    // The sizes ascend, and so does fonts_, which FontFor needs to find the nearest larger one.
    for (float base : kFontPixels) {
        const float px = base * scale;
        ImFontConfig cfg;
        cfg.FontDataOwnedByAtlas = false;  // the bytes live in this object
        // Small glyphs gain most from the finer horizontal sampling; at scale 1 this applies to
        // the 16 px size alone.
        cfg.OversampleH = px < 24 ? 2 : 1;
        cfg.OversampleV = 1;
        ImFont* regular = io.Fonts->AddFontFromMemoryTTF(regularTtf_.data(), static_cast<int>(regularTtf_.size()),
                                                         px, &cfg, kGlyphRanges);
        ImFont* bold = regular;
        if (!boldTtf_.empty())
            bold = io.Fonts->AddFontFromMemoryTTF(boldTtf_.data(), static_cast<int>(boldTtf_.size()), px, &cfg,
                                                  kGlyphRanges);
        // Without a bold file the bold slot holds the regular face, so FontFor has something to
        // return either way.
        fonts_.push_back({px, regular, bold ? bold : regular});
    }
}

// The tighter of the two axes decides, rounded up to a half step and never below 1. 1920 x 1080
// gives s = 1.5, then ceil(2.95) / 2 = 1.5. The 0.05 is slack: a window of s = 1.02 still gives
// ceil(1.99) / 2 = 1 instead of baking everything for 1.5.
float ImGuiUi::WantedFontScale() const {
    const float w = static_cast<float>(window_.DrawableWidth()), h = static_cast<float>(window_.DrawableHeight());
    const float s = std::min(w / 1280.0f, h / 720.0f);
    return std::max(1.0f, std::ceil(s * 2 - 0.05f) / 2);
}

ImGuiUi::~ImGuiUi() {
    if (!context_) return;
    // The backends shut down against the current context, so it is selected first and destroyed
    // last.
    ImGui::SetCurrentContext(context_);
    if (glBackend_) ImGui_ImplOpenGL3_Shutdown();
    if (sdlBackend_) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(context_);
}

// With scale 1 a request for 20 px gets the 24 px bake, and one for 70 px gets the 64 px bake, the
// largest there is. LoadFonts leaves at least one entry, which the fallback to the last one relies
// on.
ImFont* ImGuiUi::FontFor(float pixels, bool bold) const {
    for (const SizedFont& f : fonts_)
        if (f.pixels >= pixels) return bold ? f.bold : f.regular;
    return bold ? fonts_.back().bold : fonts_.back().regular;
}

void ImGuiUi::HandleEvent(const SDL_Event& e) {
    ImGui::SetCurrentContext(context_);
    ImGui_ImplSDL2_ProcessEvent(&e);
    const float w = static_cast<float>(window_.Width()), h = static_cast<float>(window_.Height());
    switch (e.type) {
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // the touch itself is routed
            mouse_ = {static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)};
            mouseInside_ = true;
            pending_.push_back({PointerEvent::Kind::Move, kMousePointer, mouse_});
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // SDL also reports touches as mouse clicks. Taking those as well would press the
            // button twice for one tap.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            mouse_ = {static_cast<float>(e.button.x), static_cast<float>(e.button.y)};
            mouseInside_ = true;
            pending_.push_back({e.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Kind::Down : PointerEvent::Kind::Up,
                                kMousePointer, mouse_});
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            const PointerEvent::Kind kind = e.type == SDL_FINGERDOWN ? PointerEvent::Kind::Down
                                            : e.type == SDL_FINGERUP ? PointerEvent::Kind::Up
                                                                     : PointerEvent::Kind::Move;
            // SDL gives finger positions as fractions of the window, so they are scaled to points
            // like the mouse: (0.5, 0.5) in a 1280 x 720 window is (640, 360). The finger's own id
            // keeps its press apart from those of other fingers and the mouse.
            pending_.push_back({kind, static_cast<int64_t>(e.tfinger.fingerId), {e.tfinger.x * w, e.tfinger.y * h}});
            break;
        }
        case SDL_WINDOWEVENT:
            // The last position stays in mouse_ after the pointer leaves, so this flag is what
            // ends the hover.
            if (e.window.event == SDL_WINDOWEVENT_LEAVE) mouseInside_ = false;
            break;
        default: break;
    }
}

void ImGuiUi::FindCanvases() {
    // Inactive ones too: a listener may show a panel between two events of
    // one frame, and activity is checked at each layout. In the order a walk
    // of the scene meets them (the order canvases of one sorting order are
    // drawn in), from the list of canvases: a frame walks no scene.
    canvases_.clear();
    Engine* engine = Engine::Current();
    if (!engine) return;
    std::vector<std::pair<std::vector<size_t>, Canvas*>> found;
    for (Canvas* c : Canvas::Live()) {
        if (c->IsDestroyRequested() || !c->gameObject()) continue;
        const GameObject& go = *c->gameObject();
        // A canvas inside another is drawn as part of it.
        Transform* p = go.transform()->parent();
        if (p && p->gameObject()->GetComponentInParent<Canvas>()) continue;
        std::vector<size_t> key = engine->WalkOrderKey(go);
        if (key.empty()) continue;  // another engine's
        const auto& parts = go.components();
        key.push_back(static_cast<size_t>(
            std::find_if(parts.begin(), parts.end(), [c](const auto& part) { return part.get() == c; }) - parts.begin()));
        found.emplace_back(std::move(key), c);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, c] : found) canvases_.emplace_back(c);
}

// Lists the visible graphics in paint order, and refills tints_ as it goes, so TintFor is valid
// only after a layout of the current objects. It is run anew for each hit test, since the handler
// of one event can change what the next one meets.
std::vector<ImGuiUi::Node> ImGuiUi::Layout() {
    const glm::vec2 screen(static_cast<float>(window_.Width()), static_cast<float>(window_.Height()));
    std::vector<Canvas*> canvases;
    for (const Ref<Canvas>& c : canvases_)
        if (c && c->isActiveAndEnabled()) canvases.push_back(c.Get());
    // Stable, so canvases of equal order keep the order in which they were found.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });

    std::vector<Node> nodes;
    tints_.clear();
    std::vector<GameObject*> order;
    for (Canvas* canvas : canvases) {
        // Set before any rectangle or scale factor is asked for below, so that these follow the
        // present window size.
        canvas->screenSize = screen;
        order.clear();
        WalkCanvas(*canvas->gameObject(), order);
        for (GameObject* go : order) {
            for (Canvas* nested : go->GetComponents<Canvas>()) nested->screenSize = screen;
            auto* rt = go->GetComponent<RectTransform>();
            for (Button* b : go->GetComponents<Button>()) {
                if (!b->isActiveAndEnabled()) continue;
                Graphic* target = b->targetGraphic ? b->targetGraphic : go->GetComponent<Graphic>();
                // A graphic has one tint source: when two buttons name the same target, the later
                // one in the walk wins.
                if (target) tints_[target] = b;
            }
            const auto graphics = go->GetComponents<Graphic>();
            // The group alpha is looked up once for the object and shared by its graphics.
            const float alpha = graphics.empty() ? 1.0f : CanvasGroup::AlphaOf(*go);
            for (Graphic* g : graphics) {
                if (!g->isActiveAndEnabled()) continue;
                // A graphic without a RectTransform covers the whole canvas.
                const Rect r = rt ? rt->GetCanvasRect() : Rect{0, 0, canvas->CanvasSize().x, canvas->CanvasSize().y};
                nodes.push_back({g, canvas, r, alpha});
            }
        }
    }
    return nodes;
}

// Scales, then flips y. In a window 720 high with scale 2, the canvas point (100, 50) lands at
// (200, 620).
glm::vec2 ImGuiUi::CanvasToWindow(Canvas& canvas, glm::vec2 p) const {
    const glm::vec2 screen(static_cast<float>(window_.Width()), static_cast<float>(window_.Height()));
    canvas.screenSize = screen;
    const float s = canvas.ScaleFactor();
    return {p.x * s, screen.y - p.y * s};
}

// Callers may ask at any time, so the canvas list is renewed first; HitTest alone works from the
// list of the last search.
Button* ImGuiUi::ButtonAt(glm::vec2 windowPoint) {
    FindCanvases();
    return HitTest(windowPoint);
}

Button* ImGuiUi::HitTest(glm::vec2 windowPoint) {
    const std::vector<Node> nodes = Layout();
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        if (!it->graphic->raycastTarget || !CanvasGroup::RaycastsReach(*it->graphic->gameObject())) continue;
        const float s = it->canvas->ScaleFactor();
        // The reverse of CanvasToWindow: with scale 2 and height 720, (200, 620) comes back as
        // (100, 50), ready to compare with the node's rectangle.
        const glm::vec2 p(windowPoint.x / s, (it->canvas->screenSize.y - windowPoint.y) / s);
        if (!it->rect.Contains(p)) continue;
        // The topmost target takes the pointer, with or without a button.
        for (Transform* t = it->graphic->transform(); t; t = t->parent()) {
            // Climbing the parents lets a label or icon inside a button press that button. A
            // disabled button is passed over and the climb goes on.
            for (Button* b : t->gameObject()->GetComponents<Button>())
                if (b->isActiveAndEnabled()) return b;
        }
        return nullptr;
    }
    return nullptr;
}

void ImGuiUi::Route(const PointerEvent& e) {
    switch (e.kind) {
        case PointerEvent::Kind::Down: {
            Button* b = HitTest(e.position);
            // A press that is refused here leaves no entry, so its release is ignored too.
            if (!b || !b->IsClickable()) return;
            pressed_[e.pointer] = b;
            // The generation at press time is kept for comparison: if it has moved on by the
            // release, the press was cancelled in between and does not click.
            pressGeneration_[e.pointer] = UiPointer::cancelGeneration();
            b->PointerDown();
            break;
        }
        case PointerEvent::Kind::Up: {
            auto it = pressed_.find(e.pointer);
            if (it == pressed_.end()) return;
            Ref<Button> b = it->second;
            // The entry is dropped before any callback runs, so the press is over even if a
            // handler destroys the button.
            pressed_.erase(it);
            const bool cancelled = pressGeneration_[e.pointer] != UiPointer::cancelGeneration();
            pressGeneration_.erase(e.pointer);
            if (!b) return;
            // Released anywhere: hold buttons must let go. A click needs the
            // release over the button that took the press, and a press that
            // became a drag does not click.
            b->PointerUp();
            // The button is tested again because PointerUp may have destroyed it. The hit test
            // runs after PointerUp and so sees any layout change that call made.
            if (b && !cancelled && HitTest(e.position) == b.Get()) b->Click();
            break;
        }
        // Moves need no routing: HandleEvent has already stored the mouse position, and
        // UpdateHover reads it once the queue is empty.
        case PointerEvent::Kind::Move: break;
    }
}

// One hit test per frame, at the last known position. Buttons are told only when the hover changes
// hands, the old one before the new one.
void ImGuiUi::UpdateHover() {
    Button* now = mouseInside_ ? HitTest(mouse_) : nullptr;
    if (hovered_.Get() == now) return;
    if (Button* old = hovered_.Get()) old->SetHovered(false);
    hovered_ = now;
    if (now) now->SetHovered(true);
}

void ImGuiUi::OnFrameStart(Engine&) {
    FindCanvases();
    std::vector<PointerEvent> events;
    // The queue is swapped out, so an event added while handlers run waits for the next frame and
    // does not disturb this loop.
    events.swap(pending_);
    for (const PointerEvent& e : events) Route(e);
    // Last, because a click may have shown or hidden what lies under the mouse.
    UpdateHover();
}

// The order of the tests is the priority: disabled beats pressed, pressed beats hovered or
// selected. White leaves the graphic's own colour unchanged when multiplied.
Color ImGuiUi::TintFor(const Graphic& g) const {
    auto it = tints_.find(&g);
    if (it == tints_.end()) return Color::White();
    const Button& b = *it->second;
    if (!b.interactable) return b.disabledColor;
    if (b.isPressed()) return b.pressedColor;
    if (b.isHovered() || b.isSelected()) return b.highlightedColor;
    return b.normalColor;
}

void ImGuiUi::DrawImage(const Node& n, Image& image) {
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    const float s = n.canvas->ScaleFactor();
    const float H = n.canvas->screenSize.y;
    // The top edge on screen is the upper side of the canvas rectangle, y + height. With scale 1
    // and height 720, a rectangle at (10, 20) of 100 x 50 runs from (10, 650) to (110, 700).
    ImVec2 p0(n.rect.x * s, H - (n.rect.y + n.rect.height) * s);
    ImVec2 p1((n.rect.x + n.rect.width) * s, H - n.rect.y * s);
    Color tinted = Multiply(image.color, TintFor(image));
    tinted.a *= n.alpha;
    const ImU32 col = ToImColor(tinted);
    // The alpha is tested after rounding to a byte, so anything too faint to show is skipped.
    if ((col >> IM_COL32_A_SHIFT) == 0) return;

    const std::shared_ptr<Sprite>& sprite = image.activeSprite();
    uint32_t tex = 0;
    ImVec2 uv0(0, 0), uv1(1, 1);
    if (sprite && sprite->texture) {
        tex = renderer_.TextureName(sprite->texture);
        const float tw = static_cast<float>(sprite->texture->Width()), th = static_cast<float>(sprite->texture->Height());
        if (tw > 0 && th > 0) {
            // Texture coordinates are the sprite's share of its texture: 32 px at x = 64 in a 256
            // px wide texture is 0.25 to 0.375. Without a usable size the whole texture is shown.
            uv0 = ImVec2(sprite->rect.x / tw, sprite->rect.y / th);
            uv1 = ImVec2((sprite->rect.x + sprite->rect.width) / tw, (sprite->rect.y + sprite->rect.height) / th);
        }
        if (image.preserveAspect && sprite->rect.width > 0 && sprite->rect.height > 0) {
            const float aspect = sprite->rect.width / sprite->rect.height;
            const float w = p1.x - p0.x, h = p1.y - p0.y;
            // A box wider than the sprite loses width, a taller one loses height, and the rest is
            // split evenly. A square sprite in a 200 x 100 box becomes 100 wide and moves 50 to
            // the right.
            if (w / h > aspect) {
                const float nw = h * aspect;
                p0.x += (w - nw) * 0.5f;
                p1.x = p0.x + nw;
            } else {
                const float nh = w / aspect;
                p0.y += (h - nh) * 0.5f;
                p1.y = p0.y + nh;
            }
        }
    }
    if (image.type == Image::Type::Filled) {
        const float f = std::clamp(image.fillAmount, 0.0f, 1.0f);
        if (f <= 0) return;
        switch (image.fillMethod) {
            case Image::FillMethod::Horizontal:
                // The rectangle and its texture range are cut by the same share, so the picture is
                // uncovered, not squeezed.
                p1.x = p0.x + (p1.x - p0.x) * f;
                uv1.x = uv0.x + (uv1.x - uv0.x) * f;
                break;
            case Image::FillMethod::Vertical:
                // The bottom edge stays put and the top comes down, so the fill rises from the
                // bottom.
                p0.y = p1.y - (p1.y - p0.y) * f;
                uv0.y = uv1.y - (uv1.y - uv0.y) * f;
                break;
            case Image::FillMethod::Radial360:
                // A full circle is the plain rectangle, so it leaves the switch and is drawn by
                // the ordinary code at the end.
                if (f < 1) {
                    // The fan's vertices need some texture even for a flat colour. With no sprite
                    // they all point at the white pixel of the font atlas.
                    const ImTextureID id = tex ? ToTextureId(tex) : ImGui::GetIO().Fonts->TexID;
                    dl->PushTextureID(id);
                    if (tex) {
                        RadialFill(dl, p0, p1, uv0, uv1, f, col);
                    } else {
                        const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
                        RadialFill(dl, p0, p1, white, white, f, col);
                    }
                    dl->PopTextureID();
                    return;
                }
                break;
        }
    }
    const float angle = glm::radians(image.transform()->localEulerAngles().z);
    // Only simple images turn, and only by their own z rotation; a filled image is drawn upright.
    if (image.type == Image::Type::Simple && std::abs(angle) > 1e-4f) {
        // Counter-clockwise on screen for a positive angle, as the view axis
        // points at the player; screen y points down.
        const ImVec2 c((p0.x + p1.x) * 0.5f, (p0.y + p1.y) * 0.5f);
        const float cs = std::cos(angle), sn = std::sin(angle);
        auto turn = [&](float x, float y) {
            const float dx = x - c.x, dy = y - c.y;
            // With 90 degrees a point 1 right of the centre goes to 1 above it, as dy becomes -1
            // on a screen whose y points down.
            return ImVec2(c.x + dx * cs + dy * sn, c.y - dx * sn + dy * cs);
        };
        const ImVec2 q0 = turn(p0.x, p0.y), q1 = turn(p1.x, p0.y), q2 = turn(p1.x, p1.y), q3 = turn(p0.x, p1.y);
        if (tex) {
            dl->AddImageQuad(ToTextureId(tex), q0, q1, q2, q3, uv0, ImVec2(uv1.x, uv0.y), uv1, ImVec2(uv0.x, uv1.y), col);
        } else {
            dl->AddQuadFilled(q0, q1, q2, q3, col);
        }
        return;
    }
    if (tex) dl->AddImage(ToTextureId(tex), p0, p1, uv0, uv1, col);
    else dl->AddRectFilled(p0, p1, col);
}

void ImGuiUi::DrawFocus(const Node& n) {
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    const float s = n.canvas->ScaleFactor();
    const float H = n.canvas->screenSize.y;
    // Outside the button, so that its label stays readable; thick enough to
    // see from a sofa.
    const float pad = std::max(2.0f, 4.0f * s), thick = std::max(2.0f, 5.0f * s);
    const ImVec2 p0(n.rect.x * s - pad, H - (n.rect.y + n.rect.height) * s - pad);
    const ImVec2 p1((n.rect.x + n.rect.width) * s + pad, H - n.rect.y * s + pad);
    Color c = Button::focusColor;
    c.a *= n.alpha;
    // The stroke is centred on this rectangle. At scale 1 it lies 4 px out and is 5 px thick, so
    // its inner edge still clears the button.
    dl->AddRect(p0, p1, ToImColor(c), 0, 0, thick);
}

void ImGuiUi::DrawText(const Node& n, Text& text) {
    if (text.text.empty()) return;
    Color tinted = Multiply(text.color, TintFor(text));
    tinted.a *= n.alpha;
    const ImU32 col = ToImColor(tinted);
    if ((col >> IM_COL32_A_SHIFT) == 0) return;
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    const float s = n.canvas->ScaleFactor();
    const float H = n.canvas->screenSize.y;
    const float left = n.rect.x * s, top = H - (n.rect.y + n.rect.height) * s;
    const float width = n.rect.width * s, height = n.rect.height * s;
    // Text grows and shrinks with the scale of its widget and the widgets
    // above it (a panel shrunk to nothing takes its labels along).
    float scale = 1;
    // The climb ends at the canvas, whose scale is already in s. Of an uneven scale the smaller
    // axis counts, and levels multiply: a label at 0.8 in a panel at 0.5 draws at 0.4.
    for (Transform* t = text.transform(); t && !t->gameObject()->GetComponent<Canvas>(); t = t->parent()) {
        if (!t->gameObject()->GetComponent<RectTransform>()) break;
        const glm::vec3 ls = t->localScale();
        scale *= std::min(std::abs(ls.x), std::abs(ls.y));
    }
    // Needed because the size below is held to at least 1 px; without this, a panel shrunk to
    // nothing would leave specks of text.
    if (scale < 1e-3f) return;
    // Font size 20 at canvas scale 1.5 asks for 30 px, which FontFor serves from the 32 px bake at
    // font scale 1.
    const float px = std::max(1.0f, static_cast<float>(text.fontSize) * s * scale);
    ImFont* font = FontFor(px, text.bold);
    const auto lines = WrapLines(font, px, text.text, width);
    const float lineHeight = px * 1.15f;
    const float total = lineHeight * static_cast<float>(lines.size());

    // This relies on the enum running row by row from the upper left: value 5 is column 2, row 1,
    // the middle right.
    const int a = static_cast<int>(text.alignment);
    const int column = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
    float y = top;
    // Nothing clips the text: when it is taller than its box the difference is negative, and it
    // spills evenly above and below.
    if (row == 1) y = top + (height - total) * 0.5f;
    if (row == 2) y = top + height - total;
    for (const auto& [b, e] : lines) {
        const float w = font->CalcTextSizeA(px, FLT_MAX, 0, b, e).x;
        float x = left;
        if (column == 1) x = left + (width - w) * 0.5f;
        if (column == 2) x = left + width - w;
        // The glyphs sit a little below the line top; centre them in the line.
        dl->AddText(font, px, ImVec2(std::round(x), std::round(y + (lineHeight - px) * 0.5f)), col, b, e);
        y += lineHeight;
    }
}

// GUI labels take window points with y down, so neither canvas scale nor flip applies. They go to
// the foreground list, which ImGui paints over the background list that holds the canvases.
void ImGuiUi::DrawLabels() {
    std::vector<GUI::Label> labels = GUI::FrameLabels();
    // Lower depth is on top, so it goes last.
    std::stable_sort(labels.begin(), labels.end(),
                     [](const GUI::Label& x, const GUI::Label& y) { return x.depth > y.depth; });
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    for (const GUI::Label& l : labels) {
        if (l.text.empty()) continue;
        const float px = std::max(1.0f, static_cast<float>(l.style.fontSize));
        ImFont* font = FontFor(px, false);
        const auto lines = WrapLines(font, px, l.text, l.rect.width);
        float y = l.rect.y;
        for (const auto& [b, e] : lines) {
            dl->AddText(font, px, ImVec2(l.rect.x, y), ToImColor(l.style.textColor), b, e);
            y += px * 1.15f;
        }
    }
}

void ImGuiUi::OnRender(Engine& engine) {
    // In this mode the frame still runs the GUI callbacks but paints nothing. A later call to Draw
    // runs them again for the picture it makes.
    if (drawOnRequest) {
        GUI::BeginFrame();
        engine.RunOnGUI();
        return;
    }
    Draw(engine);
}

void ImGuiUi::Draw(Engine& engine) {
    ImGui::SetCurrentContext(context_);
    if (const float scale = WantedFontScale(); scale != fontScale_ && glBackend_) {
        // The window grew or shrank past a half step: glyphs baked anew (the
        // backend makes its texture with its first frame).
        LoadFonts(scale);
        if (framesDrawn_) {
            ImGui_ImplOpenGL3_DestroyFontsTexture();
            ImGui_ImplOpenGL3_CreateFontsTexture();
        }
    }
    framesDrawn_ = true;
    ImGui_ImplOpenGL3_NewFrame();
    // The backend has the glyphs in its texture now (it makes it in its
    // first frame); the atlas' own copies, tens of megabytes at a large
    // window's font scale, are baked again should fonts be reloaded.
    if (ImFontAtlas* atlas = ImGui::GetIO().Fonts; atlas->TexID && (atlas->TexPixelsAlpha8 || atlas->TexPixelsRGBA32))
        atlas->ClearTexData();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();

    FindCanvases();  // the frame's destroys and scene load came since
    const std::vector<Node> nodes = Layout();
    // The focus frame goes over the last graphic of the focused button's
    // subtree (its label), so nothing of the button covers it.
    std::vector<size_t> focusAfter;
    for (size_t i = 0; i < nodes.size(); ++i) {
        auto tint = tints_.find(nodes[i].graphic);
        if (tint == tints_.end() || !tint->second->isSelected()) continue;
        const Transform* owner = tint->second->transform();
        size_t last = i;
        for (size_t j = i + 1; j < nodes.size(); ++j) {
            bool inside = false;
            for (const Transform* t = nodes[j].graphic->transform(); t && !inside; t = t->parent()) inside = t == owner;
            if (!inside) break;
            last = j;
        }
        focusAfter.push_back(last);
    }
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Node& n = nodes[i];
        if (auto* image = dynamic_cast<Image*>(n.graphic)) DrawImage(n, *image);
        else if (auto* text = dynamic_cast<Text*>(n.graphic)) DrawText(n, *text);
        for (size_t f = 0; f < focusAfter.size(); ++f) {
            if (focusAfter[f] != i) continue;
            // The frame is the button's own rectangle: find its node.
            for (size_t k = i + 1; k-- > 0;) {
                auto tint = tints_.find(nodes[k].graphic);
                if (tint != tints_.end() && tint->second->isSelected()) {
                    DrawFocus(nodes[k]);
                    break;
                }
            }
        }
    }
    GUI::BeginFrame();
    engine.RunOnGUI();
    DrawLabels();

    ImGui::Render();
    if (window_.DrawableWidth() > 0 && window_.DrawableHeight() > 0)
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace platform
