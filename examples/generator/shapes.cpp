/*
 * Turns plain numbers into the colours, outlines and paints that a painter's contour fills take.
 * Shapes are lists of corner points with y pointing down, which Rotate can turn afterwards. Paints
 * are functions of a pixel position that hold copies of their inputs, so they outlive the caller's
 * variables. The gradients reduce the position to a fraction and leave the clamping to Mix.
 */
#include "examples/generator/shapes.h"

#include <algorithm>
#include <cmath>

namespace examples {
namespace {

constexpr float kPi = 3.14159265358979f;

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

Color Hex(std::uint32_t rgb, float alpha) {
    return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha};
}

Color Mix(Color a, Color b, float t) {
    t = Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color WithAlpha(Color c, float alpha) {
    c.a = alpha;
    return c;
}

Contour Rect(float x, float y, float w, float h) { return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}; }

Contour RoundRect(float x, float y, float w, float h, float radius) {
    // A radius above half the shorter side would make the corner arcs overlap: 100 x 40 with
    // radius 30 is drawn with 20.
    radius = std::min({radius, w / 2, h / 2});
    Contour c;
    const Vec2 centres[4] = {{x + w - radius, y + radius}, {x + w - radius, y + h - radius},
                             {x + radius, y + h - radius}, {x + radius, y + radius}};
    for (int corner = 0; corner < 4; ++corner) {
        for (int s = 0; s <= 12; ++s) {
            // Corners run clockwise on screen from the top right, so the first arc covers -90 to 0
            // degrees and each next one starts at the angle where the last ended.
            const float a = (corner - 1) * kPi / 2 + s * (kPi / 2) / 12;
            c.push_back({centres[corner].x + radius * std::cos(a), centres[corner].y + radius * std::sin(a)});
        }
    }
    return c;
}

Contour Ellipse(float cx, float cy, float rx, float ry, int segments) {
    Contour c;
    for (int i = 0; i < segments; ++i) {
        const float a = 2 * kPi * i / segments;
        c.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return c;
}

Contour Line(Vec2 a, Vec2 b, float width) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    // The floor avoids a division by zero when a equals b; all four points then fall on a.
    const float len = std::max(1e-6f, std::hypot(dx, dy));
    const float nx = -dy / len * width / 2, ny = dx / len * width / 2;
    // Each end reaches half the width further: length 10 at width 4 covers 14.
    const float ex = dx / len * width / 2, ey = dy / len * width / 2;
    return {{a.x + nx - ex, a.y + ny - ey}, {b.x + nx + ex, b.y + ny + ey}, {b.x - nx + ex, b.y - ny + ey},
            {a.x - nx - ex, a.y - ny - ey}};
}

Contour Rotate(Contour points, Vec2 centre, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    for (Vec2& p : points) {
        const float x = p.x - centre.x, y = p.y - centre.y;
        p = {centre.x + x * c - y * s, centre.y + x * s + y * c};
    }
    return points;
}

Paint Solid(Color c) {
    return [c](float, float) { return c; };
}

Paint VerticalGradient(float y0, Color from, float y1, Color to) {
    return [=](float, float y) { return Mix(from, to, (y - y0) / (y1 - y0)); };
}

Paint HorizontalGradient(float x0, Color from, float x1, Color to) {
    return [=](float x, float) { return Mix(from, to, (x - x0) / (x1 - x0)); };
}

Paint RadialGradient(Vec2 centre, float radius, Color inner, Color outer) {
    return [=](float x, float y) { return Mix(inner, outer, std::hypot(x - centre.x, y - centre.y) / radius); };
}

}  // namespace examples
