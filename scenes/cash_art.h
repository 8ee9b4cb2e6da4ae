#pragma once
// The wallet's pictures, drawn in code: a gold coin and the rounded boxes of
// the cash displays and the cash panel. Each is made once and shared.
#include <memory>

#include "platform/core/color.h"
#include "platform/image/texture.h"

namespace scenes::cash {

/// A gold coin with a raised rim, 96 x 96 pixels, transparent around it.
std::shared_ptr<platform::Sprite> CoinSprite();

/// A white "play" triangle, 48 x 48 pixels, for buttons that show a video.
std::shared_ptr<platform::Sprite> PlaySprite();

/// A `width` x `height` pixel box with corners of `radius` pixels, filled
/// with `fill` and edged `border` pixels wide with `edge`; drawn at the size
/// it is shown, as the UI stretches a sprite over its rectangle.
std::shared_ptr<platform::Sprite> RoundedBox(int width, int height, float radius, platform::Color fill,
                                             platform::Color edge = platform::Color::Clear(), float border = 0);

}  // namespace scenes::cash
