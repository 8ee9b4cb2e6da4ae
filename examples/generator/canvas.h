#pragma once
// A small software canvas for the sample promotion pictures: anti-aliased
// polygon fills with solid, gradient or any other paint, and text set in a
// TrueType font (stb_truetype). Pixels are straight-alpha RGBA floats from
// the top row down; coordinates are pixels, y downwards.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image/texture.h"

namespace examples {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
};
/// 0xRRGGBB.
Color Hex(std::uint32_t rgb, float alpha = 1.0f);
Color Mix(Color a, Color b, float t);
Color WithAlpha(Color c, float alpha);

struct Vec2 {
    float x = 0, y = 0;
};
using Contour = std::vector<Vec2>;
using Paint = std::function<Color(float x, float y)>;

struct Box {
    float x = 0, y = 0, w = 0, h = 0;
    /// The point at fractions (u, v) of the box.
    Vec2 At(float u, float v) const { return {x + u * w, y + v * h}; }
    /// A length as a fraction of the box's height.
    float H(float f) const { return f * h; }
};

// Shapes as contours.
Contour Rect(float x, float y, float w, float h);
Contour RoundRect(float x, float y, float w, float h, float radius);
Contour Ellipse(float cx, float cy, float rx, float ry, int segments = 96);
/// A straight stroke from a to b, `width` wide, with square ends.
Contour Line(Vec2 a, Vec2 b, float width);
/// Points rotated by `radians` about `centre`.
Contour Rotate(Contour points, Vec2 centre, float radians);

Paint Solid(Color c);
/// From `from` at y0 to `to` at y1, clamped outside.
Paint VerticalGradient(float y0, Color from, float y1, Color to);
Paint HorizontalGradient(float x0, Color from, float x1, Color to);
/// `inner` at the centre fading to `outer` at `radius`.
Paint RadialGradient(Vec2 centre, float radius, Color inner, Color outer);

class Canvas {
public:
    Canvas(int width, int height);  ///< transparent

    int Width() const { return width_; }
    int Height() const { return height_; }

    /// Fills the area inside an odd number of the contours (holes work).
    void Fill(const std::vector<Contour>& contours, const Paint& paint);
    void Fill(const Contour& contour, const Paint& paint) { Fill(std::vector<Contour>{contour}, paint); }
    void Fill(const Contour& contour, Color color) { Fill(contour, Solid(color)); }
    /// Source-over of `color` at `coverage` (0..1) onto one pixel.
    void Blend(int x, int y, Color color, float coverage);

    /// RGBA8, alpha kept.
    platform::Texture2D ToTexture() const;

private:
    int width_;
    int height_;
    std::vector<Color> pixels_;
};

/// A TrueType font file read whole; text is UTF-8.
class Font {
public:
    explicit Font(const std::string& path);
    bool Ok() const { return ok_; }
    /// Advance width of `text` at `pixelHeight`.
    float Width(std::string_view text, float pixelHeight) const;
    /// Sets `text` with its baseline at `baselineY`, starting at `x`.
    void Draw(Canvas& canvas, std::string_view text, float x, float baselineY, float pixelHeight, Color color) const;

private:
    std::vector<unsigned char> data_;
    std::vector<unsigned char> info_;  // stbtt_fontinfo, kept opaque
    bool ok_ = false;
};

}  // namespace examples
