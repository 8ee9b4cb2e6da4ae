#include "scenes/menu_builder.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/object.h"
#include "platform/render/render.h"

namespace scenes::menu {

std::shared_ptr<platform::Sprite> SolidSprite(platform::Color color, const std::string& name) {
    constexpr int kSide = 4;
    auto channel = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    std::vector<std::uint8_t> pixels;
    pixels.reserve(kSide * kSide * 4);
    for (int i = 0; i < kSide * kSide; ++i)
        pixels.insert(pixels.end(), {channel(color.r), channel(color.g), channel(color.b), channel(color.a)});
    auto sprite = platform::Sprite::Create(std::make_shared<platform::Texture2D>(kSide, kSide, std::move(pixels)));
    sprite->name = name;
    return sprite;
}

void AddSetActive(platform::Button* button, platform::GameObject* target, bool active) {
    button->AddListener(target->name + (active ? ".SetActive(true)" : ".SetActive(false)"),
                        [ref = platform::Ref<platform::GameObject>(target), active] {
                            if (ref) ref->SetActive(active);
                        });
}

platform::GameObject* MakeModel(const std::string& name, platform::Transform* parent, const glm::vec3& size,
                                platform::Color color, bool active) {
    platform::GameObject* go =
        active ? platform::GameObject::Create(name, parent) : platform::GameObject::CreateInactive(name, parent);
    platform::GameObject* body = platform::GameObject::Create("Body", go->transform());
    body->transform()->SetLocalPosition({0, size.y / 2, 0});
    auto* renderer = body->AddComponent<platform::MeshRenderer>();
    renderer->mesh = platform::Mesh::Box(size);
    renderer->sharedMaterial = platform::Material::Create(name, color);
    return go;
}

}  // namespace scenes::menu
