/*
 * Makes the widgets of the screens as named game objects, each with a RectTransform filled from a
 * Placement. The widget functions all reach MakeWidget, directly or through one another, then add
 * the graphic, text or button on top; MakeCanvas makes its own root object, which takes no
 * Placement. No state is kept here, so callers hold on to the returned pointers or find the
 * objects by name.
 */
#include "scenes/ui_builder.h"

#include <algorithm>

namespace scenes::ui {
namespace {

using platform::GameObject;

// A null parent gives a root object. With `active` false the object is inactive from its creation,
// before any component is added to it, instead of being switched off afterwards.
GameObject* MakeWidget(GameObject* parent, const std::string& name, const Placement& at, bool active) {
    platform::Transform* parentTransform = parent ? parent->transform() : nullptr;
    GameObject* go = active ? GameObject::Create(name, parentTransform) : GameObject::CreateInactive(name, parentTransform);
    auto* rect = go->AddComponent<platform::RectTransform>();
    rect->anchorMin = at.anchorMin;
    rect->anchorMax = at.anchorMax;
    rect->pivot = at.pivot;
    rect->anchoredPosition = at.position;
    rect->sizeDelta = at.size;
    return go;
}

}  // namespace

Placement Placement::Stretch(float inset) {
    Placement p;
    p.anchorMin = {0, 0};
    p.anchorMax = {1, 1};
    // Size counts from the anchors' span, here the whole parent, so an inset of 10 gives -20 on
    // each axis; the centred pivot splits that into 10 per side.
    p.size = {-2 * inset, -2 * inset};
    return p;
}

Placement Placement::At(glm::vec2 anchor, glm::vec2 position, glm::vec2 size) {
    Placement p;
    p.anchorMin = p.anchorMax = p.pivot = anchor;
    p.position = position;
    p.size = size;
    return p;
}

// Takes true corners only: for kBottomRight {1, 0} `inward` is (-1, 1) and the position (-30, 30).
// A coordinate of 0.5 counts as the far edge, so kTop would land 30 units left of the middle.
Placement Placement::Corner(glm::vec2 corner, glm::vec2 size) {
    // Inward from the corner: right of a left edge, below a top edge.
    const glm::vec2 inward(corner.x < 0.5f ? 1 : -1, corner.y < 0.5f ? 1 : -1);
    return At(corner, inward * palette::kMargin, size);
}

GameObject* MakeCanvas(const std::string& name, int sortingOrder) {
    GameObject* go = GameObject::Create(name);
    go->AddComponent<platform::RectTransform>();
    go->AddComponent<platform::Canvas>()->sortingOrder = sortingOrder;
    return go;
}

GameObject* MakeGroup(GameObject* parent, const std::string& name, const Placement& at, bool active) {
    return MakeWidget(parent, name, at, active);
}

platform::Image* MakeImage(GameObject* parent, const std::string& name, const Placement& at, platform::Color color,
                           bool active) {
    auto* image = MakeWidget(parent, name, at, active)->AddComponent<platform::Image>();
    image->color = color;
    // Plain images let clicks through to what lies under them; MakePanel turns this back on.
    image->raycastTarget = false;
    return image;
}

GameObject* MakePanel(GameObject* parent, const std::string& name, const Placement& at, platform::Color color,
                      bool active) {
    auto* image = MakeImage(parent, name, at, color, active);
    // A panel swallows clicks so that buttons under it are not pressed.
    image->raycastTarget = true;
    return image->gameObject();
}

platform::Text* MakeText(GameObject* parent, const std::string& name, const std::string& text, const Placement& at,
                         int fontSize, platform::Text::Align align, platform::Color color) {
    auto* label = MakeWidget(parent, name, at, true)->AddComponent<platform::Text>();
    label->text = text;
    label->fontSize = fontSize;
    label->alignment = align;
    label->color = color;
    // Keeps a button's label from taking the click meant for the button's image.
    label->raycastTarget = false;
    return label;
}

platform::Button* MakeButton(GameObject* parent, const std::string& name, const std::string& label,
                             const Placement& at, const std::string& listenerName, std::function<void()> call,
                             platform::Color color) {
    GameObject* go = MakeWidget(parent, name, at, true);
    auto* image = go->AddComponent<platform::Image>();
    image->color = color;
    auto* button = go->AddComponent<platform::Button>();
    button->targetGraphic = image;
    if (call) button->AddListener(listenerName, std::move(call));
    // Large enough to read, small enough to fit the label on one line.
    const float fit = label.empty() ? at.size.y : 1.6f * at.size.x / static_cast<float>(label.size());
    // A 220 x 70 button with an 8-letter label gets min(28, 44) = 28; with 20 letters, min(28,
    // 17.6) cut to 17; 14 is the floor, even if the label then overflows. An empty label uses the
    // height, which avoids dividing by zero. The sum needs `at` to have a point anchor, since a
    // stretched one holds no real size.
    MakeText(go, "Label", label, Placement::Stretch(), std::max(14, static_cast<int>(std::min(at.size.y * 0.4f, fit))));
    return button;
}

platform::Text* MakeTitle(GameObject* screen, const std::string& text, int fontSize) {
    return MakeText(screen, "Title", text, Placement::At(kTop, {0, -kBannerStrip}, {1000, 70}), fontSize,
                    platform::Text::Align::MiddleCenter, palette::kTitle);
}

GameObject* MakePopup(GameObject* parent, const std::string& name, glm::vec2 boxSize, GameObject** box,
                      platform::Color backdrop, const std::string& boxName) {
    // Only the backdrop is inactive. The box is created active beneath it, so activating the popup
    // shows both. `box` must not be null.
    GameObject* popup = MakePanel(parent, name, Placement::Stretch(), backdrop, false);
    *box = MakePanel(popup, boxName, Placement::At(kCenter, {0, 0}, boxSize), palette::kBox);
    return popup;
}

platform::NavigationScreen* MakeScreen(GameObject* panel, platform::Button* first, platform::Button* back) {
    auto* screen = panel->AddComponent<platform::NavigationScreen>();
    screen->firstSelected = first;
    screen->backButton = back;
    return screen;
}

}  // namespace scenes::ui
