/*
 * Draws antialiased shapes, text, gradients and grain into either a FloatImage or a byte texture,
 * with image_ deciding which. Most shapes describe themselves as a coverage function that Shade
 * evaluates at pixel centres over a bounding box; contour fills, text and the vertical gradient
 * work out coverage themselves. All of these end in Blend, which applies the picture bounds, the
 * clip rectangle and the alpha mixing. The plain fills, Set and Grain write pixels directly and
 * pay no heed to the clip.
 */
#include "platform/image/painter.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Coverage of a pixel by a shape whose signed distance at its centre is d
// (negative inside): a one-pixel ramp across the edge.
float Cover(float d) { return Clamp01(0.5f - d); }
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255)); }
// Vertical samples per pixel row of a contour fill; across, coverage is exact.
constexpr int kSubRows = 4;

// Signed distance to the box edge, negative inside. The box is shrunk by the radius, measured, and
// grown back by subtracting it; the radius is limited to half the shorter side. At the centre of a
// box with half sizes 10 and 5 and radius 2, q is (-8, -3), giving -3 - 2 = -5, the distance to
// the nearest side.
float RoundedBoxDistance(glm::vec2 p, glm::vec2 centre, glm::vec2 half, float radius) {
    radius = std::min(radius, std::min(half.x, half.y));
    const glm::vec2 q = glm::abs(p - centre) - half + glm::vec2(radius);
    return glm::length(glm::max(q, glm::vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

// Scrambles the bits so that neighbouring inputs give unrelated outputs. Each step can be undone,
// so two different inputs never collide.
uint64_t Mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

}  // namespace

std::shared_ptr<Texture2D> MakeTexture(int width, int height, Color background) {
    auto t = std::make_shared<Texture2D>(width, height);
    Painter(*t).Fill(background);
    return t;
}

std::shared_ptr<Texture2D> MakeTexture(int width, int height, Color background, std::function<void(Painter&)> paint) {
    // The callback holds its own copies of the background and of paint, so it does not depend on
    // this call's arguments still existing. An empty paint leaves just the background.
    return std::make_shared<Texture2D>(width, height, [background, paint = std::move(paint)](Texture2D& t) {
        Painter p(t);
        p.Fill(background);
        if (paint) paint(p);
    });
}

// Mixes c over the pixel with straight alpha. Pixels outside the picture are skipped, so callers
// may pass any coordinates. The clip tests the pixel's centre, so a pixel is wholly in or out.
void Painter::Blend(int x, int y, Color c, float cover) {
    if (x < 0 || y < 0 || x >= width() || y >= height()) return;
    const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
    if (cx < clip_.x || cy < clip_.y || cx > clip_.z || cy > clip_.w) return;
    const float a = Clamp01(c.a * cover);
    if (a <= 0) return;
    if (image_) {
        Color& d = image_->At(x, y);
        const float outA = a + d.a * (1 - a);
        if (outA <= 0) return;
        // Colours are weighted by their alpha and divided by the resulting alpha. Half-transparent
        // white over opaque black gives 0.5 with alpha 1; over an empty pixel it stays pure white
        // with alpha 0.5.
        d.r = (c.r * a + d.r * d.a * (1 - a)) / outA;
        d.g = (c.g * a + d.g * d.a * (1 - a)) / outA;
        d.b = (c.b * a + d.b * d.a * (1 - a)) / outA;
        d.a = outA;
        return;
    }
    uint8_t* p = &texture_->MutablePixels()[(static_cast<size_t>(y) * static_cast<size_t>(width()) + static_cast<size_t>(x)) * 4];
    const float src[3] = {c.r, c.g, c.b};
    const float dstA = p[3] / 255.0f;
    const float outA = a + dstA * (1 - a);
    for (int i = 0; i < 3; ++i) {
        const float dst = p[i] / 255.0f;
        const float v = outA > 0 ? (src[i] * a + dst * dstA * (1 - a)) / outA : 0;
        p[i] = ToByte(v);
    }
    p[3] = ToByte(outA);
}

// Replaces the pixel, alpha included. Unlike Blend it checks no bounds, so x and y must lie inside
// the picture.
void Painter::Set(int x, int y, Color c) {
    if (image_) {
        image_->At(x, y) = c;
        return;
    }
    uint8_t* p = &texture_->MutablePixels()[(static_cast<size_t>(y) * static_cast<size_t>(width()) + static_cast<size_t>(x)) * 4];
    p[0] = ToByte(c.r);
    p[1] = ToByte(c.g);
    p[2] = ToByte(c.b);
    p[3] = ToByte(c.a);
}

// Runs `coverage` at each pixel centre of the box and blends the result. The box is widened by a
// pixel because the edge ramp of Cover reaches half a pixel outside the shape. Corners may come in
// either order.
template <class F>
void Painter::Shade(float x0, float y0, float x1, float y1, Color c, F coverage) {
    const int ix0 = std::max(0, static_cast<int>(std::floor(std::min(x0, x1) - 1)));
    const int iy0 = std::max(0, static_cast<int>(std::floor(std::min(y0, y1) - 1)));
    const int ix1 = std::min(width(), static_cast<int>(std::ceil(std::max(x0, x1) + 1)));
    const int iy1 = std::min(height(), static_cast<int>(std::ceil(std::max(y0, y1) + 1)));
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x) Blend(x, y, c, coverage(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
}

void Painter::Fill(Color c) {
    if (image_) {
        std::fill(image_->Pixels().begin(), image_->Pixels().end(), c);
        return;
    }
    auto& px = texture_->MutablePixels();
    // The colour is converted to bytes once, not for every pixel.
    const uint8_t v[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
    for (size_t i = 0; i + 3 < px.size(); i += 4) std::copy_n(v, 4, px.begin() + static_cast<long>(i));
}

void Painter::Fill(const Paint& paint) {
    for (int y = 0; y < height(); ++y)
        for (int x = 0; x < width(); ++x) Set(x, y, paint(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
}

// Fills by the even-odd rule over all contours together, so a contour inside another cuts a hole.
// Each contour is closed from its last point to its first.
void Painter::Fill(const std::vector<Contour>& contours, const Paint& paint) {
    const int cols = width(), rows = height();
    float minY = 1e30f, maxY = -1e30f;
    for (const Contour& c : contours) {
        for (const glm::vec2& p : c) {
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    const int y0 = std::max(0, static_cast<int>(std::floor(minY)));
    const int y1 = std::min(rows - 1, static_cast<int>(std::ceil(maxY)));
    // One entry more than there are columns, because a span clamped to the right border ends at
    // index cols. The blending loop stops at cols - 1.
    std::vector<float> coverage(static_cast<size_t>(cols) + 1);
    std::vector<float> crossings;
    for (int y = y0; y <= y1; ++y) {
        std::fill(coverage.begin(), coverage.end(), 0.0f);
        int lo = cols, hi = -1;
        for (int sub = 0; sub < kSubRows; ++sub) {
            // The four samples of row y lie at y + 0.125, 0.375, 0.625 and 0.875.
            const float sy = y + (sub + 0.5f) / kSubRows;
            crossings.clear();
            for (const Contour& c : contours) {
                for (size_t i = 0; i < c.size(); ++i) {
                    const glm::vec2 a = c[i], b = c[(i + 1) % c.size()];
                    // One end counts as on the line and the other does not, so a vertex exactly at
                    // sy, shared by two edges, is not counted twice where the outline passes
                    // through. Horizontal edges fail both tests, which keeps the division below
                    // from meeting zero.
                    if ((a.y <= sy && b.y > sy) || (b.y <= sy && a.y > sy)) {
                        crossings.push_back(a.x + (sy - a.y) / (b.y - a.y) * (b.x - a.x));
                    }
                }
            }
            std::sort(crossings.begin(), crossings.end());
            for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
                const float xa = std::clamp(crossings[i], 0.0f, static_cast<float>(cols));
                const float xb = std::clamp(crossings[i + 1], 0.0f, static_cast<float>(cols));
                if (xb <= xa) continue;
                const int ia = static_cast<int>(xa), ib = static_cast<int>(xb);
                const float w = 1.0f / kSubRows;
                if (ia == ib) {
                    coverage[static_cast<size_t>(ia)] += (xb - xa) * w;
                } else {
                    // A span from 2.25 to 4.5 adds 0.75, 1 and 0.5 of a sample row to columns 2, 3
                    // and 4; with w = 0.25 that is 0.1875, 0.25 and 0.125.
                    coverage[static_cast<size_t>(ia)] += (ia + 1 - xa) * w;
                    for (int k = ia + 1; k < ib; ++k) coverage[static_cast<size_t>(k)] += w;
                    coverage[static_cast<size_t>(ib)] += (xb - ib) * w;
                }
                lo = std::min(lo, ia);
                hi = std::max(hi, ib);
            }
        }
        for (int x = lo; x <= std::min(hi, cols - 1); ++x) {
            const float cover = coverage[static_cast<size_t>(x)];
            // The cap absorbs rounding in the sums. The paint is asked for its colour just where
            // there is coverage.
            if (cover > 0) Blend(x, y, paint(x + 0.5f, y + 0.5f), std::min(1.0f, cover));
        }
    }
}

void Painter::Text(const Font& font, std::string_view text, float x, float baselineY, float pixelHeight, Color c) {
    font.Layout(text, x, baselineY, pixelHeight, [&](const Font::Glyph& g) {
        for (int gy = 0; gy < g.height; ++gy) {
            for (int gx = 0; gx < g.width; ++gx) {
                const unsigned char v = g.coverage[static_cast<size_t>(gy) * static_cast<size_t>(g.width) + static_cast<size_t>(gx)];
                // The glyph's coverage scales the colour's alpha; parts that hang over the border
                // are dropped by Blend.
                if (v) Blend(g.x + gx, g.y + gy, c, v / 255.0f);
            }
        }
    });
}

void Painter::VerticalGradient(float x0, float y0, float x1, float y1, Color top, Color bottom) {
    // The lower limit keeps a band of no height from dividing by zero.
    const float span = std::max(y1 - y0, 1e-3f);
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0))), ix1 = std::min(width(), static_cast<int>(std::ceil(x1)));
    const int iy0 = std::max(0, static_cast<int>(std::floor(y0))), iy1 = std::min(height(), static_cast<int>(std::ceil(y1)));
    for (int y = iy0; y < iy1; ++y) {
        const float k = Clamp01((static_cast<float>(y) + 0.5f - y0) / span);
        const Color c{top.r + (bottom.r - top.r) * k, top.g + (bottom.g - top.g) * k, top.b + (bottom.b - top.b) * k,
                      top.a + (bottom.a - top.a) * k};
        for (int x = ix0; x < ix1; ++x) {
            // The left and right edges get partial coverage: with x0 at 2.25, column 2 gets 0.75.
            // Vertically, each row the band touches is painted in full.
            const float cx = Clamp01(std::min(static_cast<float>(x) + 1 - x0, x1 - static_cast<float>(x)));
            Blend(x, y, c, cx);
        }
    }
}

void Painter::Rect(float x0, float y0, float x1, float y1, Color c) {
    RoundedRect(x0, y0, x1, y1, 0, c);
}

void Painter::RoundedRect(float x0, float y0, float x1, float y1, float radius, Color c) {
    const glm::vec2 centre((x0 + x1) * 0.5f, (y0 + y1) * 0.5f), half(std::abs(x1 - x0) * 0.5f, std::abs(y1 - y0) * 0.5f);
    Shade(x0, y0, x1, y1, c, [&](float x, float y) { return Cover(RoundedBoxDistance({x, y}, centre, half, radius)); });
}

void Painter::RoundedRectOutline(float x0, float y0, float x1, float y1, float radius, float width, Color c) {
    const glm::vec2 centre((x0 + x1) * 0.5f, (y0 + y1) * 0.5f), half(std::abs(x1 - x0) * 0.5f, std::abs(y1 - y0) * 0.5f);
    Shade(x0, y0, x1, y1, c, [&](float x, float y) {
        const float d = RoundedBoxDistance({x, y}, centre, half, radius);
        // The stroke lies inside the box, from the edge to `width` deep. With width 2, a point 1
        // inside gives max(-1, -1) and is covered, while one 3 inside gives max(-3, 1) and is not.
        return Cover(std::max(d, -d - width));
    });
}

void Painter::Circle(float cx, float cy, float radius, Color c) {
    Shade(cx - radius, cy - radius, cx + radius, cy + radius, c,
          [&](float x, float y) { return Cover(glm::length(glm::vec2(x - cx, y - cy)) - radius); });
}

void Painter::Ring(float cx, float cy, float radius, float width, Color c) {
    Shade(cx - radius, cy - radius, cx + radius, cy + radius, c, [&](float x, float y) {
        const float d = glm::length(glm::vec2(x - cx, y - cy));
        // The stroke ends at the outer radius: radius 10 and width 2 cover distances 8 to 10,
        // centred on 9.
        return Cover(std::abs(d - (radius - width * 0.5f)) - width * 0.5f);
    });
}

void Painter::Ellipse(float cx, float cy, float rx, float ry, Color c) {
    // Tiny radii are raised so the divisions by rx and ry stay finite.
    rx = std::max(rx, 1e-3f);
    ry = std::max(ry, 1e-3f);
    Shade(cx - rx, cy - ry, cx + rx, cy + ry, c, [&](float x, float y) {
        // Distance estimate: the implicit function over its gradient.
        const glm::vec2 p((x - cx) / rx, (y - cy) / ry);
        const float f = glm::length(p) - 1;
        // Converts f into roughly pixels. With rx = 10, a point 11 to the right of the centre has
        // f = 0.1 and g = 0.1, so a distance of 1. At the centre g is 0, and the limits give a
        // large negative distance, hence full coverage.
        const float g = glm::length(glm::vec2(p.x / rx, p.y / ry)) / std::max(glm::length(p), 1e-4f);
        return Cover(f / std::max(g, 1e-4f));
    });
}

void Painter::Line(glm::vec2 a, glm::vec2 b, float width, Color c) {
    const float r = width * 0.5f;
    Shade(std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r, std::max(a.y, b.y) + r, c,
          [&](float x, float y) {
              const glm::vec2 p(x, y), ab = b - a;
              const float len2 = glm::dot(ab, ab);
              // Clamping t to the segment gives round ends. When both ends coincide, t is 0 and
              // the line becomes a disc.
              const float t = len2 > 0 ? Clamp01(glm::dot(p - a, ab) / len2) : 0.0f;
              return Cover(glm::length(p - (a + ab * t)) - r);
          });
}

void Painter::Polygon(const std::vector<glm::vec2>& points, Color c) {
    if (points.size() < 3) return;
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (const glm::vec2& p : points) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    auto inside = [&](float x, float y) {
        bool in = false;
        for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
            const glm::vec2 &a = points[i], &b = points[j];
            // Even-odd test: each edge crossed to the right of the point flips the answer. The
            // first condition means the two ends differ in y, so the division is never by zero.
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
        }
        return in;
    };
    Shade(lo.x, lo.y, hi.x, hi.y, c, [&](float x, float y) {
        int n = 0;
        // A grid of 4 by 4 samples in the pixel, at offsets -0.375, -0.125, 0.125 and 0.375 from
        // its centre; coverage therefore comes in steps of 1/16.
        for (int sy = 0; sy < 4; ++sy)
            for (int sx = 0; sx < 4; ++sx)
                if (inside(x - 0.5f + (static_cast<float>(sx) + 0.5f) / 4, y - 0.5f + (static_cast<float>(sy) + 0.5f) / 4)) ++n;
        return static_cast<float>(n) / 16.0f;
    });
}

// Multiplies each pixel's brightness by a factor between 1 - amount and 1 + amount. It depends on
// the seed and the pixel's index alone, so the same call repeats the same pattern. Red, green and
// blue share one factor, and alpha is untouched.
void Painter::Grain(float amount, uint64_t seed) {
    auto k = [&](size_t pixel) {
        const uint64_t h = Mix(seed * 0x9e3779b97f4a7c15ULL + pixel * 4);
        return 1 + amount * (static_cast<float>(h & 0xffff) / 65535.0f * 2 - 1);
    };
    if (image_) {
        auto& px = image_->Pixels();
        for (size_t i = 0; i < px.size(); ++i) {
            const float f = k(i);
            px[i].r = Clamp01(px[i].r * f), px[i].g = Clamp01(px[i].g * f), px[i].b = Clamp01(px[i].b * f);
        }
        return;
    }
    auto& px = texture_->MutablePixels();
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
        // Dividing the byte offset by 4 gives the pixel index, so both kinds of target get the
        // same factor for the same pixel.
        const float f = k(i / 4);
        for (int c = 0; c < 3; ++c) px[i + static_cast<size_t>(c)] = static_cast<uint8_t>(std::clamp(std::lround(px[i + static_cast<size_t>(c)] * f), 0L, 255L));
    }
}

}  // namespace platform
