#include "platform/image/painter.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
// Coverage of a pixel by a shape whose signed distance at its centre is d
// (negative inside): a one-pixel ramp across the edge.
float Cover(float d) { return Clamp01(0.5f - d); }

float RoundedBoxDistance(glm::vec2 p, glm::vec2 centre, glm::vec2 half, float radius) {
    radius = std::min(radius, std::min(half.x, half.y));
    const glm::vec2 q = glm::abs(p - centre) - half + glm::vec2(radius);
    return glm::length(glm::max(q, glm::vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
}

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
    return std::make_shared<Texture2D>(width, height, [background, paint = std::move(paint)](Texture2D& t) {
        Painter p(t);
        p.Fill(background);
        if (paint) paint(p);
    });
}

void Painter::Blend(int x, int y, Color c, float cover) {
    if (x < 0 || y < 0 || x >= t_.Width() || y >= t_.Height()) return;
    const float cx = static_cast<float>(x) + 0.5f, cy = static_cast<float>(y) + 0.5f;
    if (cx < clip_.x || cy < clip_.y || cx > clip_.z || cy > clip_.w) return;
    const float a = Clamp01(c.a * cover);
    if (a <= 0) return;
    uint8_t* p = &t_.MutablePixels()[(static_cast<size_t>(y) * static_cast<size_t>(t_.Width()) + static_cast<size_t>(x)) * 4];
    const float src[3] = {c.r, c.g, c.b};
    const float dstA = p[3] / 255.0f;
    const float outA = a + dstA * (1 - a);
    for (int i = 0; i < 3; ++i) {
        const float dst = p[i] / 255.0f;
        const float v = outA > 0 ? (src[i] * a + dst * dstA * (1 - a)) / outA : 0;
        p[i] = static_cast<uint8_t>(std::lround(Clamp01(v) * 255));
    }
    p[3] = static_cast<uint8_t>(std::lround(Clamp01(outA) * 255));
}

template <class F>
void Painter::Shade(float x0, float y0, float x1, float y1, Color c, F coverage) {
    const int ix0 = std::max(0, static_cast<int>(std::floor(std::min(x0, x1) - 1)));
    const int iy0 = std::max(0, static_cast<int>(std::floor(std::min(y0, y1) - 1)));
    const int ix1 = std::min(t_.Width(), static_cast<int>(std::ceil(std::max(x0, x1) + 1)));
    const int iy1 = std::min(t_.Height(), static_cast<int>(std::ceil(std::max(y0, y1) + 1)));
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x) Blend(x, y, c, coverage(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
}

void Painter::Fill(Color c) {
    auto& px = t_.MutablePixels();
    const uint8_t v[4] = {static_cast<uint8_t>(std::lround(Clamp01(c.r) * 255)),
                          static_cast<uint8_t>(std::lround(Clamp01(c.g) * 255)),
                          static_cast<uint8_t>(std::lround(Clamp01(c.b) * 255)),
                          static_cast<uint8_t>(std::lround(Clamp01(c.a) * 255))};
    for (size_t i = 0; i + 3 < px.size(); i += 4) std::copy_n(v, 4, px.begin() + static_cast<long>(i));
}

void Painter::VerticalGradient(float x0, float y0, float x1, float y1, Color top, Color bottom) {
    const float span = std::max(y1 - y0, 1e-3f);
    const int ix0 = std::max(0, static_cast<int>(std::floor(x0))), ix1 = std::min(t_.Width(), static_cast<int>(std::ceil(x1)));
    const int iy0 = std::max(0, static_cast<int>(std::floor(y0))), iy1 = std::min(t_.Height(), static_cast<int>(std::ceil(y1)));
    for (int y = iy0; y < iy1; ++y) {
        const float k = Clamp01((static_cast<float>(y) + 0.5f - y0) / span);
        const Color c{top.r + (bottom.r - top.r) * k, top.g + (bottom.g - top.g) * k, top.b + (bottom.b - top.b) * k,
                      top.a + (bottom.a - top.a) * k};
        for (int x = ix0; x < ix1; ++x) {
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
        return Cover(std::abs(d - (radius - width * 0.5f)) - width * 0.5f);
    });
}

void Painter::Ellipse(float cx, float cy, float rx, float ry, Color c) {
    rx = std::max(rx, 1e-3f);
    ry = std::max(ry, 1e-3f);
    Shade(cx - rx, cy - ry, cx + rx, cy + ry, c, [&](float x, float y) {
        // Distance estimate: the implicit function over its gradient.
        const glm::vec2 p((x - cx) / rx, (y - cy) / ry);
        const float f = glm::length(p) - 1;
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
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
        }
        return in;
    };
    Shade(lo.x, lo.y, hi.x, hi.y, c, [&](float x, float y) {
        int n = 0;
        for (int sy = 0; sy < 4; ++sy)
            for (int sx = 0; sx < 4; ++sx)
                if (inside(x - 0.5f + (static_cast<float>(sx) + 0.5f) / 4, y - 0.5f + (static_cast<float>(sy) + 0.5f) / 4)) ++n;
        return static_cast<float>(n) / 16.0f;
    });
}

void Painter::Grain(float amount, uint64_t seed) {
    auto& px = t_.MutablePixels();
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
        const uint64_t h = Mix(seed * 0x9e3779b97f4a7c15ULL + i);
        const float k = 1 + amount * (static_cast<float>(h & 0xffff) / 65535.0f * 2 - 1);
        for (int c = 0; c < 3; ++c) px[i + static_cast<size_t>(c)] = static_cast<uint8_t>(std::clamp(std::lround(px[i + static_cast<size_t>(c)] * k), 0L, 255L));
    }
}

}  // namespace platform
