#pragma once
// Pictures the HUD draws with, made in code: an arrow pointing up (the
// guidance marker, the player on the minimap) and a round dot.
#include <memory>

#include "platform/core/color.h"
#include "platform/image/texture.h"

namespace scenes::sprites {

/// A filled arrow head pointing up with a dark rim, on transparent pixels.
std::shared_ptr<platform::Sprite> Arrow(platform::Color fill, int size = 64);
/// A filled disc with a dark rim.
std::shared_ptr<platform::Sprite> Dot(platform::Color fill, int size = 32);

}  // namespace scenes::sprites
