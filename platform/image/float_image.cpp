/*
 * Allocates a float picture and turns it into a byte texture in one pass; pixels_ is sized from
 * the clamped width_ and height_, so those two must stay declared before it.
 */
#include "platform/image/float_image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace platform {

FloatImage::FloatImage(int width, int height)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), Color::Clear()) {}

Texture2D FloatImage::ToTexture() const {
    std::vector<std::uint8_t> rgba(pixels_.size() * 4);
    // Clamping comes before rounding so the result fits a byte: 0.5 becomes 128, and 1.7 becomes
    // 255.
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        const Color& c = pixels_[i];
        rgba[i * 4 + 0] = byte(c.r);
        rgba[i * 4 + 1] = byte(c.g);
        rgba[i * 4 + 2] = byte(c.b);
        rgba[i * 4 + 3] = byte(c.a);
    }
    return Texture2D(width_, height_, std::move(rgba));
}

}  // namespace platform
