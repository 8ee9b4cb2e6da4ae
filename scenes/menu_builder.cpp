/*
 * Builds the small pieces the front-end scenes are assembled from: a one-colour sprite, a
 * show/hide click listener, and three kinds of preview object. The preview builders share one
 * shape: a root object carries the name, parent and active state, and the visible geometry hangs
 * below it. Callers can therefore move or toggle the root without touching the mesh offset inside.
 */
#include "scenes/menu_builder.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/object.h"
#include "platform/image/painter.h"
#include "platform/render/render.h"
#include "platform/vehicles/city_look.h"
#include "platform/vehicles/vehicle_models.h"
#include "scenes/icons.h"

namespace scenes::menu {

std::shared_ptr<platform::Sprite> SolidSprite(platform::Color color, const std::string& name) {
    constexpr int kSide = 4;
    // Clamping comes first because a float outside 0 to 1 would not fit the byte; 0.5 becomes
    // 127.5 and rounds to 128.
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
    // The target's name is read now, so it must not be null here and a later rename does not
    // change the listener's label. The click itself goes through a Ref, and does nothing once the
    // target is gone.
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
    // Lifts the box by half its height so its underside rests on the root's origin: a 3 m tall box
    // is centred at 1.5 m.
    body->transform()->SetLocalPosition({0, size.y / 2, 0});
    auto* renderer = body->AddComponent<platform::MeshRenderer>();
    renderer->mesh = platform::Mesh::Box(size);
    renderer->sharedMaterial = platform::Material::Create(name, color);
    return go;
}

platform::GameObject* MakeVehicleModel(const std::string& name, platform::Transform* parent, const glm::vec3& size,
                                       platform::Color color, bool active) {
    platform::GameObject* go =
        active ? platform::GameObject::Create(name, parent) : platform::GameObject::CreateInactive(name, parent);
    platform::vehicles::ModelDesc desc;
    // The name does double duty: it labels the object and selects the body style, so renaming a
    // vehicle can change its model.
    desc.style = platform::vehicles::BusStyleNamed(name);
    desc.size = size;
    desc.paint = color;
    desc.front = size.z * 0.5f;
    platform::vehicles::BuildShowroomModel(desc, go->transform(), "Model");
    return go;
}

platform::GameObject* MakeLockSign(const std::string& name, platform::Transform* parent, bool active) {
    platform::GameObject* go =
        active ? platform::GameObject::Create(name, parent) : platform::GameObject::CreateInactive(name, parent);
    // A red board with the padlock on both faces.
    static const auto face = [] {
        auto t = platform::MakeTexture(128, 64, {0.8f, 0.15f, 0.12f, 1}, [](platform::Painter& p) {
            p.RoundedRectOutline(2, 2, 126, 62, 10, 4, {1, 1, 1, 1});
            const auto& lock = *icons::Lock(64)->texture;
            for (int y = 0; y < 56; ++y)
                for (int x = 0; x < 56; ++x) {
                    // Nearest-pixel shrink from 64 to 56. Multiplying before dividing matters in
                    // integers: x = 55 gives 3520 / 56 = 62, whereas 55 / 56 would give 0.
                    const uint8_t* s = &lock.Pixels()[(static_cast<size_t>(y * 64 / 56) * 64 + static_cast<size_t>(x * 64 / 56)) * 4];
                    p.Rect(36.0f + x, 4.0f + y, 37.0f + x, 5.0f + y, {s[0] / 255.0f, s[1] / 255.0f, s[2] / 255.0f, s[3] / 255.0f});
                }
        });
        auto m = platform::Material::Create("LockSign", platform::Color::White());
        m->mainTexture = t;
        m->emissionColor = {0.25f, 0.05f, 0.04f, 1};
        return m;
    }();
    platform::GameObject* body = platform::GameObject::Create("Body", go->transform());
    body->transform()->SetLocalPosition({0, 0.75f, 0});
    auto* renderer = body->AddComponent<platform::MeshRenderer>();
    renderer->mesh = platform::vehicles::TiledBox({3, 1.5f, 0.1f}, {3, 1.5f});
    // The static material is made on the first call and shared by later signs, so editing it
    // through one sign changes them all.
    renderer->sharedMaterial = face;
    return go;
}

}  // namespace scenes::menu
