#pragma once
// Gives a set of materials one colour or one texture from a list (vehicle
// paint variants).
#include <memory>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/image/texture.h"
#include "platform/render/render.h"

namespace gameplay {

class ChangeBusMaterial : public platform::Behaviour {
public:
    bool useColor = false;
    bool useTexture = false;
    std::vector<platform::Color> colors;
    std::vector<std::shared_ptr<platform::Texture2D>> textures;
    /// Shared materials: every renderer using them changes.
    std::vector<std::shared_ptr<platform::Material>> mats;

    /// Every material of `mats` gets colors[index].
    void changeColor(int index);
    /// Every material of `mats` gets textures[index] as its main texture.
    void changeTexture(int index);

    void Start() override;
};

}  // namespace gameplay
