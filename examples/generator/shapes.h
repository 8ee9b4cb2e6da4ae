#pragma once
// The sample promotion pictures' drawing words: colours, shapes as
// contours and paints for platform::Painter's contour fills. Coordinates are
// pixels, y downwards.
#include <cstdint>
#include <vector>

#include "platform/image/painter.h"

namespace examples {

using Color = platform::Color;
/// 0xRRGGBB.
Color Hex(std::uint32_t rgb, float alpha = 1.0f);
Color Mix(Color a, Color b, float t);
Color WithAlpha(Color c, float alpha);

using Vec2 = glm::vec2;
using Contour = platform::Painter::Contour;
using Paint = platform::Painter::Paint;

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

}  // namespace examples
