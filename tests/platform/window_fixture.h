#pragma once
// A real window for backend tests: SDL's offscreen video driver (software
// GL, no display needed), or the X11 display when CITYBUS_WINDOW_TEST_X11
// is set (the xvfb-run entry), an engine with the desktop backends attached,
// a small scene, and helpers to push SDL events and read pixels.
#include <gtest/gtest.h>

#include <SDL.h>
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/app/desktop.h"
#include "platform/core/debug.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/input/input.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/render.h"
#include "platform/render/sdl_window.h"
#include "platform/ui/imgui_ui.h"
#include "platform/ui/ui.h"

namespace citybus::test {

/// Keeps Mesa's libraries loaded for the whole run. SDL unloads the GL
/// driver with each window; the driver's own leaks would then show in
/// LeakSanitizer's report as an unknown module that no suppression can name
/// (window_render_test.cpp suppresses them by library).
inline void PinGlDrivers() {
    static const bool pinned = [] {
        for (const char* lib : {"libEGL.so.1", "libEGL_mesa.so.0", "libGLX_mesa.so.0", "libglapi.so.0",
                                "libLLVM-15.so.1", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
            dlopen(lib, RTLD_NOW | RTLD_NODELETE);
        return true;
    }();
    (void)pinned;
}

inline bool X11Requested() {
    const char* v = std::getenv("CITYBUS_WINDOW_TEST_X11");
    return v && *v && std::string(v) != "0";
}

/// Test pictures are kept in $CITYBUS_BUILD_DIR/test-artifacts/window.
inline std::filesystem::path ArtifactPath(const std::string& name) {
    const char* build = std::getenv("CITYBUS_BUILD_DIR");
    std::filesystem::path dir = build && *build ? std::filesystem::path(build) / "test-artifacts" / "window"
                                                : std::filesystem::temp_directory_path() / "citybus-window-tests";
    std::filesystem::create_directories(dir);
    return dir / name;
}

/// The desktop backends on a window of `o` (no vsync, no audio), attached
/// to `engine`; null, with the reason in `error`, where none opens.
inline std::unique_ptr<platform::DesktopBackends> OpenTestWindow(platform::Engine& engine, platform::DesktopOptions o,
                                                                 std::string* error) {
    PinGlDrivers();
    o.vsync = false;
    o.audio = false;
    std::unique_ptr<platform::DesktopBackends> desktop = platform::DesktopBackends::Create(o, error);
    if (desktop) desktop->Attach(engine);
    return desktop;
}

struct Rgb {
    int r = 0, g = 0, b = 0;
};

inline Rgb PixelAt(const platform::Texture2D& t, int x, int y) {
    const auto i = (static_cast<size_t>(y) * static_cast<size_t>(t.Width()) + static_cast<size_t>(x)) * 4;
    return {t.Pixels()[i], t.Pixels()[i + 1], t.Pixels()[i + 2]};
}

inline int ColourDistance(Rgb a, Rgb b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

inline Rgb ToRgb(platform::Color c) {
    return {static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f), static_cast<int>(c.b * 255 + 0.5f)};
}

/// Pixels of `t` inside [x0, x1) x [y0, y1) whose colour is within
/// `tolerance` (sum of channel differences) of `c`.
inline int CountNear(const platform::Texture2D& t, Rgb c, int tolerance, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(t.Height(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(t.Width(), x1); ++x)
            if (ColourDistance(PixelAt(t, x, y), c) <= tolerance) ++n;
    return n;
}

/// Reddish: red clearly above green and blue (the test box).
inline bool IsRed(Rgb p) { return p.r > 50 && p.r > p.g * 2 && p.r > p.b * 2; }

// Colours of the test scene.
inline constexpr platform::Color kSky{0.53f, 0.74f, 0.92f, 1};
inline constexpr platform::Color kBoxColor{0.85f, 0.12f, 0.1f, 1};
inline constexpr platform::Color kPanelColor{0.1f, 0.2f, 0.8f, 1};
inline constexpr platform::Color kButtonColor{1.0f, 0.85f, 0.1f, 1};

// Members are public so that tables of cases can arrange the scene.
class WindowTest : public ::testing::Test {
public:
    static constexpr double kFrame = 1.0 / 60.0;

    void SetUp() override {
        if (!X11Requested()) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        platform::DesktopOptions o;
        o.title = "citybus tests";
        std::string error;
        desktop = OpenTestWindow(engine, o, &error);
        ASSERT_TRUE(desktop) << error;
    }
    void TearDown() override {
        if (desktop) desktop->Detach(engine);
    }

    void Frames(int n = 1) { engine.RunFrames(n, kFrame); }
    int W() const { return desktop->renderer().Width(); }
    int H() const { return desktop->renderer().Height(); }
    std::shared_ptr<platform::Texture2D> Capture() { return desktop->renderer().CaptureFrame(); }

    /// Window point of a world point through the main camera.
    glm::vec2 ScreenOf(const glm::vec3& world) const {
        const glm::vec3 v = platform::Camera::main()->WorldToViewportPoint(world, static_cast<float>(W()) / H());
        return {v.x * W(), (1 - v.y) * H()};
    }
    /// Window point of the centre of a widget.
    glm::vec2 CentreOf(platform::GameObject* widget) {
        const platform::Rect r = widget->GetComponent<platform::RectTransform>()->GetCanvasRect();
        return desktop->ui().CanvasToWindow(*canvas, {r.x + r.width / 2, r.y + r.height / 2});
    }

    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    void PushMouseMove(glm::vec2 p) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(desktop->window().handle());
        e.motion.x = static_cast<int>(p.x);
        e.motion.y = static_cast<int>(p.y);
        Push(e);
    }
    void PushMouseButton(glm::vec2 p, bool down, uint8_t which = SDL_BUTTON_LEFT) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = SDL_GetWindowID(desktop->window().handle());
        e.button.button = which;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = static_cast<int>(p.x);
        e.button.y = static_cast<int>(p.y);
        Push(e);
    }
    void PushFinger(uint32_t type, int64_t finger, glm::vec2 p) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = finger;
        e.tfinger.x = p.x / static_cast<float>(desktop->window().Width());
        e.tfinger.y = p.y / static_cast<float>(desktop->window().Height());
        e.tfinger.pressure = 1;
        e.tfinger.windowID = SDL_GetWindowID(desktop->window().handle());
        Push(e);
    }
    void PushKey(SDL_Keycode key, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(desktop->window().handle());
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
        Push(e);
    }

    platform::GameObject* AddWidget(const std::string& name, platform::Transform* parent, glm::vec2 anchor,
                                    glm::vec2 position, glm::vec2 size) {
        auto* go = platform::GameObject::Create(name, parent);
        auto* rt = go->AddComponent<platform::RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = anchor;
        rt->anchoredPosition = position;
        rt->sizeDelta = size;
        return go;
    }

    /// Ground, a box, a camera looking at it, a light; a canvas with a panel
    /// image at the top left, a text at the top centre and a button at the
    /// bottom right that counts its clicks. `first` builds objects ahead of
    /// all of these.
    void BuildScene(const std::function<void()>& first = {}) {
        engine.BuildScene("WindowTest", [&](platform::Scene&) {
            if (first) first();
            auto* camGo = platform::GameObject::Create("Main Camera");
            camGo->tag = "MainCamera";
            camera = camGo->AddComponent<platform::Camera>();
            camera->backgroundColor = kSky;
            camGo->transform()->SetPosition({0, 3, -10});
            camGo->transform()->LookAt(glm::vec3(0, 1, 0));

            auto* sun = platform::GameObject::Create("Sun");
            sun->AddComponent<platform::Light>();
            sun->transform()->SetEulerAngles({50, -30, 0});

            auto* ground = platform::GameObject::Create("Ground");
            auto* gr = ground->AddComponent<platform::MeshRenderer>();
            gr->mesh = platform::Mesh::Plane({40, 40});
            gr->sharedMaterial = platform::Material::Create("Grass", {0.3f, 0.6f, 0.3f, 1});

            box = platform::GameObject::Create("Box");
            box->transform()->SetPosition({0, 1, 0});
            boxRenderer = box->AddComponent<platform::MeshRenderer>();
            boxRenderer->mesh = platform::Mesh::Box({2, 2, 2});
            boxRenderer->sharedMaterial = platform::Material::Create("Red", kBoxColor);

            auto* canvasGo = platform::GameObject::Create("Canvas");
            canvas = canvasGo->AddComponent<platform::Canvas>();
            canvasGo->AddComponent<platform::RectTransform>();

            panel = AddWidget("Panel", canvasGo->transform(), {0, 1}, {20, -20}, {300, 120});
            panel->GetComponent<platform::RectTransform>()->pivot = {0, 1};
            panel->AddComponent<platform::Image>()->color = kPanelColor;

            title = AddWidget("Title", canvasGo->transform(), {0.5f, 1}, {0, -50}, {600, 80});
            auto* t = title->AddComponent<platform::Text>();
            t->text = "CITYBUS 1234";
            t->fontSize = 56;
            t->bold = true;

            buttonGo = AddWidget("Go", canvasGo->transform(), {1, 0}, {-150, 90}, {220, 110});
            buttonGo->AddComponent<platform::Image>()->color = kButtonColor;
            button = buttonGo->AddComponent<platform::Button>();
            button->AddListener("Test.Go()", [this] { ++clicks; });
            button->AddPointerDown("Test.Down()", [this] { ++downs; });
            button->AddPointerUp("Test.Up()", [this] { ++ups; });
            auto* label = AddWidget("Label", buttonGo->transform(), {0.5f, 0.5f}, {0, 0}, {200, 60});
            auto* lt = label->AddComponent<platform::Text>();
            lt->text = "GO";
            lt->color = platform::Color::Black();
        });
    }

    platform::ScopedLogCapture log;
    platform::InputState input;  // outlives the engine it stays registered with
    platform::Engine engine;
    std::unique_ptr<platform::DesktopBackends> desktop;

    platform::Camera* camera = nullptr;
    platform::GameObject* box = nullptr;
    platform::MeshRenderer* boxRenderer = nullptr;
    platform::Canvas* canvas = nullptr;
    platform::GameObject* panel = nullptr;
    platform::GameObject* title = nullptr;
    platform::GameObject* buttonGo = nullptr;
    platform::Button* button = nullptr;
    int clicks = 0, downs = 0, ups = 0;
};

}  // namespace citybus::test
