#include "scenes/hud_sprites.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace scenes::sprites {
namespace {

constexpr int kSamples = 4;  // per axis, for smooth edges

// `inside(x, y)` in 0..1 from the top left gives 0 (outside), 1 (rim) or 2
// (fill) for each sample.
std::shared_ptr<platform::Sprite> Paint(int size, platform::Color fill, std::function<int(float, float)> inside) {
    // Painted when first shown.
    auto paint = [size, fill, inside = std::move(inside)](platform::Texture2D& t) {
        const platform::Color rim{0.05f, 0.05f, 0.08f, 1};
        std::vector<std::uint8_t>& px = t.MutablePixels();
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                float r = 0, g = 0, b = 0, a = 0;
                for (int sy = 0; sy < kSamples; ++sy)
                    for (int sx = 0; sx < kSamples; ++sx) {
                        const float u = (static_cast<float>(x) + (sx + 0.5f) / kSamples) / static_cast<float>(size);
                        const float v = (static_cast<float>(y) + (sy + 0.5f) / kSamples) / static_cast<float>(size);
                        const int k = inside(u, v);
                        if (k == 0) continue;
                        const platform::Color& c = k == 2 ? fill : rim;
                        r += c.r;
                        g += c.g;
                        b += c.b;
                        a += 1;
                    }
                std::uint8_t* p = &px[static_cast<size_t>((y * size + x) * 4)];
                if (a > 0) {
                    p[0] = static_cast<std::uint8_t>(std::lround(r / a * 255));
                    p[1] = static_cast<std::uint8_t>(std::lround(g / a * 255));
                    p[2] = static_cast<std::uint8_t>(std::lround(b / a * 255));
                }
                p[3] = static_cast<std::uint8_t>(std::lround(a / (kSamples * kSamples) * 255));
            }
    };
    return platform::Sprite::Create(std::make_shared<platform::Texture2D>(size, size, std::move(paint)));
}

// Signed distance-like test of a point against the triangle (0.5, 0.06),
// (0.94, 0.9), (0.06, 0.9) with a notch at the back: an arrow head.
float ArrowDistance(float u, float v) {
    const float ax = 0.5f, ay = 0.06f, bx = 0.94f, by = 0.92f, cx = 0.06f, cy = 0.92f, nx = 0.5f, ny = 0.7f;
    auto edge = [&](float x0, float y0, float x1, float y1) {
        // Positive inside for the clockwise outline on screen.
        const float ex = x1 - x0, ey = y1 - y0;
        const float len = std::sqrt(ex * ex + ey * ey);
        return (ex * (v - y0) - ey * (u - x0)) / len;
    };
    // Two halves, each a triangle tip-notch-corner, so the notch cuts in.
    const float right = std::min({edge(ax, ay, bx, by), edge(bx, by, nx, ny), edge(nx, ny, ax, ay)});
    const float left = std::min({edge(ax, ay, nx, ny), edge(nx, ny, cx, cy), edge(cx, cy, ax, ay)});
    return std::max(right, left);
}

}  // namespace

std::shared_ptr<platform::Sprite> Arrow(platform::Color fill, int size) {
    auto s = Paint(size, fill, [](float u, float v) {
        const float d = ArrowDistance(u, v);
        return d < 0 ? 0 : d < 0.06f ? 1 : 2;
    });
    s->name = "Arrow";
    return s;
}

std::shared_ptr<platform::Sprite> Dot(platform::Color fill, int size) {
    auto s = Paint(size, fill, [](float u, float v) {
        const float d = std::hypot(u - 0.5f, v - 0.5f);
        return d > 0.48f ? 0 : d > 0.36f ? 1 : 2;
    });
    s->name = "Dot";
    return s;
}

}  // namespace scenes::sprites
