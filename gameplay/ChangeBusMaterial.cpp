/*
 * Writes one listed colour or texture into the materials of mats, skipping empty slots. Start
 * applies entry 0 of each list that useColor or useTexture switches on; changeColor and
 * changeTexture check the index before any material is touched.
 */
#include "gameplay/ChangeBusMaterial.h"

#include <string>

#include "platform/core/debug.h"

namespace gameplay {

void ChangeBusMaterial::Start() {
    if (useColor) changeColor(0);
    if (useTexture) changeTexture(0);
}

void ChangeBusMaterial::changeColor(int index) {
    // The sign is tested before the cast, since -1 as size_t would be a huge number. An empty list
    // rejects even the 0 from Start, which gives an error line and leaves the materials unchanged.
    if (index < 0 || static_cast<size_t>(index) >= colors.size()) {
        platform::Debug::LogError("ChangeBusMaterial: colour " + std::to_string(index) + " is outside colors (" +
                                  std::to_string(colors.size()) + ")");
        return;
    }
    for (auto& mat : mats)
        if (mat) mat->color = colors[static_cast<size_t>(index)];
}

void ChangeBusMaterial::changeTexture(int index) {
    if (index < 0 || static_cast<size_t>(index) >= textures.size()) {
        platform::Debug::LogError("ChangeBusMaterial: texture " + std::to_string(index) + " is outside textures (" +
                                  std::to_string(textures.size()) + ")");
        return;
    }
    for (auto& mat : mats) {
        if (!mat) continue;
        mat->mainTexture = textures[static_cast<size_t>(index)];
        platform::Debug::Log("Material Selected:" + std::to_string(index));
    }
}

}  // namespace gameplay
