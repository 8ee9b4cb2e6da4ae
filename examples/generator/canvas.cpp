/*
 * Shapes are lists of points, and Canvas::Fill turns them into coverage per pixel, asks a Paint
 * for the colour at the centre of a covered pixel and hands both to Canvas::Blend, which
 * composites onto the float pixels. Font::Draw bypasses Fill: stb_truetype renders a glyph into a
 * coverage bitmap that is blended directly. The order of calls matters, since later painting lies
 * over earlier painting. ToTexture converts the pixels to bytes and leaves the canvas as it was. A
 * Font whose Ok() is false measures zero and draws nothing.
 */
#include "examples/generator/canvas.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace examples {
namespace {

constexpr float kPi = 3.14159265358979f;
// The samples sit at 1/8, 3/8, 5/8 and 7/8 of a row, so a horizontal edge resolves in quarter
// steps. Raising this smooths shallow slopes, and Fill's work grows in proportion.
constexpr int kSubRows = 4;  // vertical samples per pixel row; horizontal coverage is exact

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Decodes one UTF-8 sequence at `i`; bad bytes read as U+FFFD.
std::uint32_t NextCodepoint(std::string_view s, std::size_t& i) {
    // `i` must be below s.size() on entry. At least one byte is consumed even when it is bad, so a
    // caller's loop cannot stall.
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    // The mask drops the length bits of the lead byte, leaving 5, 4 or 3 payload bits. For E2 98
    // 85 the value goes 0x2, 0x98, 0x2605, which is a star.
    std::uint32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // A broken sequence ends before the offending byte, which the next call then reads as the
        // start of its own character.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

}  // namespace

Color Hex(std::uint32_t rgb, float alpha) {
    return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha};
}

Color Mix(Color a, Color b, float t) {
    // The gradients rely on this clamp to hold their end colours outside the given range.
    t = Clamp01(t);
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color WithAlpha(Color c, float alpha) {
    c.a = alpha;
    return c;
}

Contour Rect(float x, float y, float w, float h) { return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}; }

Contour RoundRect(float x, float y, float w, float h, float radius) {
    // Capped at half the shorter side, so arcs never overlap; a 340 by 86 box with radius 43
    // becomes a pill.
    radius = std::min({radius, w / 2, h / 2});
    Contour c;
    const Vec2 centres[4] = {{x + w - radius, y + radius}, {x + w - radius, y + h - radius},
                             {x + radius, y + h - radius}, {x + radius, y + radius}};
    for (int corner = 0; corner < 4; ++corner) {
        for (int s = 0; s <= 12; ++s) {
            // With y downwards, -90 degrees points up: the arcs run clockwise from the top right
            // corner, matching the order of `centres`. The fill joins one arc to the next with the
            // straight sides.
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
    // The floor avoids dividing by zero. When both ends coincide the offsets are zero and the
    // contour collapses to a point that covers nothing.
    const float len = std::max(1e-6f, std::hypot(dx, dy));
    const float nx = -dy / len * width / 2, ny = dx / len * width / 2;
    // The ends are pushed out by half the width: (0,0) to (10,0) at width 2 covers x from -1 to
    // 11.
    const float ex = dx / len * width / 2, ey = dy / len * width / 2;
    return {{a.x + nx - ex, a.y + ny - ey}, {b.x + nx + ex, b.y + ny + ey}, {b.x - nx + ex, b.y - ny + ey},
            {a.x - nx - ex, a.y - ny - ey}};
}

Contour Rotate(Contour points, Vec2 centre, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    for (Vec2& p : points) {
        const float x = p.x - centre.x, y = p.y - centre.y;
        // As y points down, a positive angle turns the points clockwise on screen.
        p = {centre.x + x * c - y * s, centre.y + x * s + y * c};
    }
    return points;
}

Paint Solid(Color c) {
    return [c](float, float) { return c; };
}

Paint VerticalGradient(float y0, Color from, float y1, Color to) {
    // y0 and y1 must differ, as their distance is the divisor. y1 may be the smaller of the two.
    return [=](float, float y) { return Mix(from, to, (y - y0) / (y1 - y0)); };
}

Paint HorizontalGradient(float x0, Color from, float x1, Color to) {
    return [=](float x, float) { return Mix(from, to, (x - x0) / (x1 - x0)); };
}

Paint RadialGradient(Vec2 centre, float radius, Color inner, Color outer) {
    return [=](float x, float y) { return Mix(inner, outer, std::hypot(x - centre.x, y - centre.y) / radius); };
}

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, Color{0, 0, 0, 0}) {}

void Canvas::Blend(int x, int y, Color c, float coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const float a = Clamp01(c.a * coverage);
    if (a <= 0) return;
    Color& d = pixels_[static_cast<std::size_t>(y) * width_ + x];
    // Source-over for straight alpha: colours are weighted by their alphas and divided by the
    // result's alpha. Half-opaque paint over a half-opaque pixel gives 0.5 + 0.5 * 0.5 = 0.75,
    // while on a transparent pixel the paint's colour comes through undiluted.
    const float outA = a + d.a * (1 - a);
    if (outA <= 0) return;
    d.r = (c.r * a + d.r * d.a * (1 - a)) / outA;
    d.g = (c.g * a + d.g * d.a * (1 - a)) / outA;
    d.b = (c.b * a + d.b * d.a * (1 - a)) / outA;
    d.a = outA;
}

void Canvas::Fill(const std::vector<Contour>& contours, const Paint& paint) {
    float minY = 1e30f, maxY = -1e30f;
    for (const Contour& c : contours) {
        for (const Vec2& p : c) {
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    const int y0 = std::max(0, static_cast<int>(std::floor(minY)));
    const int y1 = std::min(height_ - 1, static_cast<int>(std::ceil(maxY)));
    // One spare cell, because a span clamped to the right edge ends at index width_. It is written
    // below but not painted.
    std::vector<float> coverage(static_cast<std::size_t>(width_) + 1);
    std::vector<float> crossings;
    for (int y = y0; y <= y1; ++y) {
        std::fill(coverage.begin(), coverage.end(), 0.0f);
        int lo = width_, hi = -1;
        for (int sub = 0; sub < kSubRows; ++sub) {
            const float sy = y + (sub + 0.5f) / kSubRows;
            crossings.clear();
            for (const Contour& c : contours) {
                for (std::size_t i = 0; i < c.size(); ++i) {
                    const Vec2 a = c[i], b = c[(i + 1) % c.size()];
                    // Half-open test: an end exactly on the sample line counts for one of two
                    // edges passing through it, which keeps the crossings paired. Horizontal edges
                    // never match, so the division is by a nonzero height.
                    if ((a.y <= sy && b.y > sy) || (b.y <= sy && a.y > sy)) {
                        crossings.push_back(a.x + (sy - a.y) / (b.y - a.y) * (b.x - a.x));
                    }
                }
            }
            std::sort(crossings.begin(), crossings.end());
            // Sorted crossings alternate between entering and leaving, across all contours
            // together. This even-odd pairing is what turns an inner contour into a hole.
            for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
                const float xa = std::clamp(crossings[i], 0.0f, static_cast<float>(width_));
                const float xb = std::clamp(crossings[i + 1], 0.0f, static_cast<float>(width_));
                if (xb <= xa) continue;
                const int ia = static_cast<int>(xa), ib = static_cast<int>(xb);
                const float w = 1.0f / kSubRows;
                if (ia == ib) {
                    coverage[ia] += (xb - xa) * w;
                } else {
                    // Partial cells at both ends, full ones between. A span from 2.25 to 4.5 adds
                    // 0.75, 1 and 0.5 of a sub-row's weight to pixels 2, 3 and 4.
                    coverage[ia] += (ia + 1 - xa) * w;
                    for (int k = ia + 1; k < ib; ++k) coverage[k] += w;
                    coverage[ib] += (xb - ib) * w;
                }
                lo = std::min(lo, ia);
                hi = std::max(hi, ib);
            }
        }
        for (int x = lo; x <= std::min(hi, width_ - 1); ++x) {
            if (coverage[x] > 0) Blend(x, y, paint(x + 0.5f, y + 0.5f), std::min(1.0f, coverage[x]));
        }
    }
}

platform::Texture2D Canvas::ToTexture() const {
    std::vector<std::uint8_t> rgba(pixels_.size() * 4);
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
        const Color& c = pixels_[i];
        rgba[i * 4 + 0] = static_cast<std::uint8_t>(std::lround(Clamp01(c.r) * 255));
        rgba[i * 4 + 1] = static_cast<std::uint8_t>(std::lround(Clamp01(c.g) * 255));
        rgba[i * 4 + 2] = static_cast<std::uint8_t>(std::lround(Clamp01(c.b) * 255));
        rgba[i * 4 + 3] = static_cast<std::uint8_t>(std::lround(Clamp01(c.a) * 255));
    }
    return platform::Texture2D(width_, height_, std::move(rgba));
}

Font::Font(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Raw bytes stand in for the stb struct. After initialisation it points into data_, so data_
    // must not change or move while the font is in use.
    info_.resize(sizeof(stbtt_fontinfo));
    auto* info = reinterpret_cast<stbtt_fontinfo*>(info_.data());
    ok_ = !data_.empty() && stbtt_InitFont(info, data_.data(), stbtt_GetFontOffsetForIndex(data_.data(), 0)) != 0;
}

float Font::Width(std::string_view text, float pixelHeight) const {
    if (!ok_) return 0;
    const auto* info = reinterpret_cast<const stbtt_fontinfo*>(info_.data());
    const float scale = stbtt_ScaleForPixelHeight(info, pixelHeight);
    float width = 0;
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::uint32_t cp = NextCodepoint(text, i);
        int advance = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(info, static_cast<int>(cp), &advance, &lsb);
        // Kerning and advance must be summed exactly as in Draw, or text centred by its width
        // would sit off centre.
        if (previous) width += scale * stbtt_GetCodepointKernAdvance(info, static_cast<int>(previous), static_cast<int>(cp));
        width += scale * advance;
        previous = cp;
    }
    return width;
}

void Font::Draw(Canvas& canvas, std::string_view text, float x, float baselineY, float pixelHeight,
                Color color) const {
    if (!ok_) return;
    const auto* info = reinterpret_cast<const stbtt_fontinfo*>(info_.data());
    const float scale = stbtt_ScaleForPixelHeight(info, pixelHeight);
    std::uint32_t previous = 0;
    std::vector<unsigned char> glyph;
    for (std::size_t i = 0; i < text.size();) {
        const std::uint32_t cp = NextCodepoint(text, i);
        if (previous) x += scale * stbtt_GetCodepointKernAdvance(info, static_cast<int>(previous), static_cast<int>(cp));
        int advance = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(info, static_cast<int>(cp), &advance, &lsb);
        // The fraction of the pen position goes to the rasteriser and the whole part to `ox`. At x
        // = 10.3 the glyph is rendered shifted by 0.3 and placed from pixel 10, so spacing is not
        // rounded.
        const float shift = x - std::floor(x);
        int x0, y0, x1, y1;
        stbtt_GetCodepointBitmapBoxSubpixel(info, static_cast<int>(cp), scale, scale, shift, 0, &x0, &y0, &x1, &y1);
        const int w = x1 - x0, h = y1 - y0;
        // A space has an empty box: nothing is drawn, yet the pen still advances below.
        if (w > 0 && h > 0) {
            glyph.assign(static_cast<std::size_t>(w) * h, 0);
            stbtt_MakeCodepointBitmapSubpixel(info, glyph.data(), w, h, w, scale, scale, shift, 0,
                                              static_cast<int>(cp));
            const int ox = static_cast<int>(std::floor(x)) + x0;
            const int oy = static_cast<int>(std::lround(baselineY)) + y0;
            for (int gy = 0; gy < h; ++gy) {
                for (int gx = 0; gx < w; ++gx) {
                    const unsigned char v = glyph[static_cast<std::size_t>(gy) * w + gx];
                    if (v) canvas.Blend(ox + gx, oy + gy, color, v / 255.0f);
                }
            }
        }
        x += scale * advance;
        previous = cp;
    }
}

}  // namespace examples
