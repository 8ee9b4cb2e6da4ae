#pragma once
// A picture kept as straight-alpha RGBA floats, for pictures painted in many
// translucent layers: rounding to bytes once at the end (ToTexture) keeps
// the layers from adding up rounding errors. Rows from the top down.
#include <cstddef>
#include <vector>

#include "platform/core/color.h"
#include "platform/image/texture.h"

namespace platform {

class FloatImage {
public:
    /// A width x height picture of transparent black. Negative sizes count as 0.
    FloatImage(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    /// Pixel x, y; both must be inside the picture.
    Color& At(int x, int y) { return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)]; }
    const Color& At(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)]; }
    std::vector<Color>& Pixels() { return pixels_; }

    /// RGBA8, each channel clamped to 0..1 and rounded to the nearest byte.
    Texture2D ToTexture() const;

private:
    int width_;
    int height_;
    std::vector<Color> pixels_;
};

}  // namespace platform
