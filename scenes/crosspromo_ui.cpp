// The cross-promotion widgets. They sit on two canvases under the maker's
// persistent root, above every scene's own canvas: the icon over the menus
// and the HUD, the interstitial over everything. Their shapes are drawn here
// in code (rounded cards, a pill badge, round close buttons); the pictures
// on them come from the maker's server.
#include "scenes/crosspromo_ui.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "ads/CrossPromoClientController.h"
#include "ads/CrossPromoInterstitial.h"
#include "ads/CrossPromotionServerController.h"
#include "platform/core/game_object.h"
#include "platform/image/texture.h"
#include "platform/ui/navigation.h"
#include "platform/ui/ui.h"
#include "scenes/palette.h"
#include "scenes/ui_builder.h"

namespace scenes {
namespace {

using platform::Color;
using platform::GameObject;
using ui::Placement;

constexpr int kIconCanvasOrder = 50;
constexpr int kInterstitialCanvasOrder = 100;

// ---- Shapes -----------------------------------------------------------------

/// Signed distance in pixels from `p` to a rounded box centred at `c` with
/// half extents `h` and corner radius `r` (negative inside).
float RoundedBox(glm::vec2 p, glm::vec2 c, glm::vec2 h, float r) {
    const glm::vec2 q = glm::abs(p - c) - (h - glm::vec2(r));
    return glm::length(glm::max(q, glm::vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - r;
}

float Segment(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    const glm::vec2 pa = p - a, ba = b - a;
    const float t = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
    return glm::length(pa - ba * t);
}

/// Anti-aliased coverage of the inside of a distance field.
float Cover(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

/// A w x h sprite whose pixel centres are coloured by `shade` (straight alpha).
std::shared_ptr<platform::Sprite> Paint(int w, int h, std::function<Color(glm::vec2)> shade, const char* name) {
    // Painted when first shown.
    auto paint = [w, h, shade = std::move(shade)](platform::Texture2D& t) {
        std::vector<std::uint8_t>& rgba = t.MutablePixels();
        auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Color c = shade({x + 0.5f, y + 0.5f});
                std::uint8_t* px = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
                px[0] = byte(c.r), px[1] = byte(c.g), px[2] = byte(c.b), px[3] = byte(c.a);
            }
    };
    auto sprite = platform::Sprite::Create(std::make_shared<platform::Texture2D>(w, h, std::move(paint)));
    sprite->name = name;
    return sprite;
}

/// White rounded rectangle, tinted by the image's colour.
std::shared_ptr<platform::Sprite> RoundedSprite(int w, int h, float radius, const char* name) {
    const glm::vec2 c(w * 0.5f, h * 0.5f);
    return Paint(w, h, [=](glm::vec2 p) { return Color{1, 1, 1, Cover(RoundedBox(p, c, c - 1.0f, radius))}; }, name);
}

/// Soft black shadow of a rounded rectangle.
std::shared_ptr<platform::Sprite> ShadowSprite(int size, float radius) {
    const glm::vec2 c(size * 0.5f);
    const float inset = size * 0.14f;
    return Paint(size, size, [=](glm::vec2 p) {
        const float d = RoundedBox(p, c, c - inset, radius);
        const float t = std::clamp((d + 6.0f) / (inset + 6.0f), 0.0f, 1.0f);
        return Color{0, 0, 0, 0.55f * (1 - t * t * (3 - 2 * t))};
    }, "CrossPromoShadow");
}

/// A round close button: a dark disc with a light rim and a white cross.
std::shared_ptr<platform::Sprite> CloseSprite(int size) {
    const float r = size * 0.5f - 1.5f, arm = size * 0.19f, stroke = size * 0.055f;
    const glm::vec2 c(size * 0.5f);
    return Paint(size, size, [=](glm::vec2 p) {
        const float disc = glm::length(p - c) - r;
        const float rim = std::abs(disc + stroke * 0.6f) - stroke * 0.6f;
        const float cross = std::min(Segment(p, c - arm, c + arm), Segment(p, c + glm::vec2(arm, -arm), c + glm::vec2(-arm, arm))) - stroke;
        const float white = std::max(Cover(cross), Cover(rim) * 0.85f);
        const float body = Cover(disc);
        // White over a translucent dark disc, as straight alpha.
        const float a = white + 0.62f * body * (1 - white);
        const float v = a > 0 ? white / a : 0;
        return Color{v, v, v, a * body};
    }, "CrossPromoClose");
}

/// Transparent at the top to dark at the bottom, under the install button.
std::shared_ptr<platform::Sprite> ShadeSprite() {
    return Paint(4, 64, [](glm::vec2 p) {
        const float t = p.y / 64.0f;  // 0 at the top row
        return Color{0, 0, 0, 0.7f * t * t};
    }, "CrossPromoShade");
}

platform::Image* SpriteImage(GameObject* parent, const std::string& name, const Placement& at,
                             std::shared_ptr<platform::Sprite> sprite, Color color = Color::White()) {
    platform::Image* image = ui::MakeImage(parent, name, at, color);
    image->sprite = std::move(sprite);
    return image;
}

// A button drawn by its picture alone, tinted by `color`.
platform::Button* SpriteButton(GameObject* parent, const std::string& name, const Placement& at,
                               std::shared_ptr<platform::Sprite> sprite, Color color = Color::White()) {
    GameObject* go = ui::MakeGroup(parent, name, at);
    auto* image = go->AddComponent<platform::Image>();
    image->sprite = std::move(sprite);
    image->color = color;
    auto* button = go->AddComponent<platform::Button>();
    button->targetGraphic = image;
    return button;
}

GameObject* OwnCanvas(GameObject* root, const std::string& name, int sortingOrder) {
    GameObject* go = GameObject::Create(name, root->transform());
    go->AddComponent<platform::RectTransform>();
    go->AddComponent<platform::Canvas>()->sortingOrder = sortingOrder;
    return go;
}

// ---- The icon ----------------------------------------------------------------

/// "IconAnim": the new icon pops in with a small overshoot, then breathes
/// gently until the next one.
platform::AnimationClip IconAnim() {
    platform::AnimationClip clip;
    clip.name = "IconAnim";
    clip.length = 5;
    clip.apply = [](GameObject& go, float t) {
        constexpr float kPop = 0.45f;
        float s;
        if (t < kPop) {
            // Ease-out with overshoot from 0.5 to 1.
            const float u = t / kPop - 1;
            const float back = 1 + u * u * (2.7f * u + 1.7f);
            s = 0.5f + 0.5f * back;
        } else {
            const float since = t - kPop;
            s = 1 + 0.045f * std::sin(since * 2 * 3.14159265f / 1.25f) * std::max(0.0f, 1 - since / 4.5f);
        }
        go.transform()->SetLocalScale({s, s, 1});
    };
    return clip;
}

void BuildIcons(GameObject* root, ads::CrossPromoClientController& controller) {
    GameObject* canvas = OwnCanvas(root, "CrossPromoIcons", kIconCanvasOrder);
    // Placed and sized per screen by ShowIcons; anchored at the top left.
    GameObject* panel = ui::MakeGroup(canvas, "CrossPromoPannel", Placement::At(ui::kTopLeft, {130, -395}, {150, 150}));
    panel->GetComponent<platform::RectTransform>()->pivot = {0.5f, 0.5f};

    // The icon button is the whole card (shadow, white frame, picture), so
    // "IconAnim" pops all of it; its picture is the promoted icon.
    GameObject* icon = ui::MakeGroup(panel, "IconButton", Placement::Stretch());
    auto* button = icon->AddComponent<platform::Button>();
    icon->AddComponent<platform::Animator>()->AddClip(IconAnim());
    auto shadow = SpriteImage(icon, "Shadow", Placement::Stretch(-14), ShadowSprite(128, 30));
    shadow->GetComponent<platform::RectTransform>()->anchoredPosition = {0, -5};
    shadow->raycastTarget = false;
    SpriteImage(icon, "Frame", Placement::Stretch(), RoundedSprite(128, 128, 15, "CrossPromoFrame"))->raycastTarget =
        false;
    // Inset past the frame's rounded corners, so a square icon stays inside.
    platform::Image* picture = ui::MakeImage(icon, "Picture", Placement::Stretch(6), Color::White());
    picture->raycastTarget = true;
    button->targetGraphic = picture;

    // An "AD" pill over the top left corner.
    platform::Image* badge = SpriteImage(panel, "Badge", Placement::At(ui::kTopLeft, {-8, 8}, {50, 26}),
                                         RoundedSprite(100, 52, 26, "CrossPromoBadge"), palette::kPromoBadge);
    platform::Text* adText = ui::MakeText(badge->gameObject(), "Label", "AD", Placement::Stretch(), 15);
    adText->bold = true;

    // The hide button over the top right corner.
    platform::Button* hideButton = SpriteButton(panel, "HideButton", Placement::At(ui::kTopRight, {10, 10}, {34, 34}), CloseSprite(68));
    hideButton->AddListener("CrossPromoClientController.HideBtnClick()",
                            ui::Call<&ads::CrossPromoClientController::HideBtnClick>(&controller));

    controller._crossPromoModel = CrossPromoPlacements();
    controller._CrossPromoPannel = panel;
    controller._crossPromoBtn = button;
    controller._Bagde = badge;
    controller._hideButton = hideButton->gameObject();
}

// ---- The interstitial ----------------------------------------------------------

void BuildInterstitial(GameObject* root, ads::CrossPromoInterstitial& interstitial) {
    GameObject* canvas = OwnCanvas(root, "CrossPromoInterstitial", kInterstitialCanvasOrder);
    // The backdrop swallows every click meant for the screen below.
    GameObject* panel = ui::MakePanel(canvas, "InterstitialPanel", Placement::Stretch(), palette::kPromoBackdrop,
                                      false);

    platform::Image* picture = ui::MakeImage(panel, "AdImage", Placement::Stretch(), Color::White());
    picture->preserveAspect = true;
    SpriteImage(panel, "Shade", Placement{{0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 230}}, ShadeSprite());

    platform::Image* tag = SpriteImage(panel, "AdTag", Placement::At(ui::kTopLeft, {24, -24}, {64, 32}),
                                       RoundedSprite(128, 64, 32, "CrossPromoTag"), palette::kPromoTag);
    ui::MakeText(tag->gameObject(), "Label", "AD", Placement::Stretch(), 18)->bold = true;

    // Install: a wide green pill at the bottom centre.
    platform::Button* installButton = SpriteButton(panel, "InstallButton", Placement::At(ui::kBottom, {0, 48}, {400, 96}),
                                                   RoundedSprite(400, 96, 48, "CrossPromoInstall"), palette::kPromoInstall);
    GameObject* install = installButton->gameObject();
    platform::Text* label = ui::MakeText(install, "Label", "INSTALL", Placement::Stretch(), 40);
    label->bold = true;

    platform::Button* closeButton =
        SpriteButton(panel, "CloseButton", Placement::At(ui::kTopRight, {-22, -22}, {64, 64}), CloseSprite(128));
    closeButton->AddListener("CrossPromoInterstitial.hideInterstitial()",
                             ui::Call<&ads::CrossPromoInterstitial::hideInterstitial>(&interstitial));

    // Modal for the keys and the pad: they reach its controls (the focus
    // starts on close, back and Escape close it), never the screen under it.
    ui::MakeScreen(panel, closeButton, closeButton)->modal = true;

    interstitial._interstitialPanel = panel;
    interstitial._installButton = installButton;
    interstitial._adImage = picture;
}

}  // namespace

std::vector<ads::CrossPromoModel> CrossPromoPlacements() {
    using ads::ScreeName;
    using ads::StatusOfCrossButtonShow;
    return {
        // The top left corner is free on every menu screen (the garage and the
        // level list keep this placement): clear of their side and bottom
        // buttons, the centred title and the banner at any window shape.
        {ScreeName::MainMenu, StatusOfCrossButtonShow::YES, {80, -80, 0}, {120, 120}},
        {ScreeName::Loading, StatusOfCrossButtonShow::NO, {640, -530, 0}, {170, 170}},
        {ScreeName::GamePlay, StatusOfCrossButtonShow::YES, {82, -440, 0}, {108, 108}},
        {ScreeName::ItemSelection, StatusOfCrossButtonShow::NO, {1160, -150, 0}, {120, 120}},
    };
}

void BuildCrossPromotion(GameObject* makerRoot) {
    auto* icons = makerRoot->AddComponent<ads::CrossPromoClientController>();
    auto* interstitial = makerRoot->AddComponent<ads::CrossPromoInterstitial>();
    makerRoot->AddComponent<ads::CrossPromotionServerController>();
    BuildIcons(makerRoot, *icons);
    BuildInterstitial(makerRoot, *interstitial);
}

}  // namespace scenes
