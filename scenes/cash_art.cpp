/*
 * Draws the coin, the play triangle and the bordered boxes from signed distances instead of image
 * files. Each shape turns a pixel centre's distance into soft-edged coverage and composites its
 * layers from back to front. The drawing function is handed to the texture as a deferred painter,
 * which converts the float colours to RGBA bytes. The coin and the triangle are kept in function
 * statics and shared, while each box request makes a new sprite.
 */
#include "scenes/cash_art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace scenes::cash {
namespace {

using platform::Color;

// Clamps before scaling so an out-of-range colour can't wrap round in the byte; 0.5 gives 127.5,
// which rounds to 128.
std::uint8_t Channel(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// `t` is not clamped, so callers keep it within 0 to 1; the coin passes at most 0.7.
Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Coverage of a pixel by a shape whose signed distance (negative inside) is
// `d` pixels: one pixel of soft edge.
float Coverage(float d) { return std::clamp(0.5f - d, 0.0f, 1.0f); }

// "Over" compositing of `top` with coverage `cover` onto `under`.
Color Over(Color under, Color top, float cover) {
    const float a = top.a * cover;
    const float outA = a + under.a * (1 - a);
    // Nothing visible in either layer: leave before the division by outA below.
    if (outA <= 0) return Color::Clear();
    // Colours are straight alpha, so each is weighted by its own alpha and the sum divided by the
    // result's.
    auto mixC = [&](float t, float u) { return (t * a + u * under.a * (1 - a)) / outA; };
    return {mixC(top.r, under.r), mixC(top.g, under.g), mixC(top.b, under.b), outA};
}

// A sprite whose picture `draw` colours, pixel by pixel from the top left,
// when it is first shown.
std::shared_ptr<platform::Sprite> ToSprite(int width, int height, const char* name,
                                           std::function<void(std::vector<Color>&)> draw) {
    // Captures by value, since the painter runs after this function has returned.
    auto paint = [width, height, draw = std::move(draw)](platform::Texture2D& t) {
        std::vector<Color> pixels(static_cast<size_t>(width) * static_cast<size_t>(height), Color::Clear());
        draw(pixels);
        std::vector<std::uint8_t>& rgba = t.MutablePixels();
        for (size_t i = 0; i < pixels.size() && i * 4 + 3 < rgba.size(); ++i) {
            const Color& c = pixels[i];
            rgba[i * 4] = Channel(c.r);
            rgba[i * 4 + 1] = Channel(c.g);
            rgba[i * 4 + 2] = Channel(c.b);
            rgba[i * 4 + 3] = Channel(c.a);
        }
    };
    auto sprite = platform::Sprite::Create(std::make_shared<platform::Texture2D>(width, height, std::move(paint)));
    sprite->name = name;
    return sprite;
}

}  // namespace

std::shared_ptr<platform::Sprite> CoinSprite() {
    // Built on the first call only; later calls get the same sprite, so a change made to it shows
    // on every coin.
    static const std::shared_ptr<platform::Sprite> coin = [] {
        constexpr int kSide = 96;
        constexpr float kCentre = kSide / 2.0f, kOuter = 45, kInner = 35;
        const Color rim{0.78f, 0.5f, 0.06f, 1}, face{1, 0.8f, 0.2f, 1}, shine{1, 0.95f, 0.6f, 1}, groove{0.85f, 0.6f, 0.1f, 1};
        return ToSprite(kSide, kSide, "Coin", [=](std::vector<Color>& pixels) {
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) {
                    const float dx = x + 0.5f - kCentre, dy = y + 0.5f - kCentre;
                    const float r = std::sqrt(dx * dx + dy * dy);
                    Color& p = pixels[static_cast<size_t>(y * kSide + x)];
                    // Order matters: the face covers the rim's middle, leaving a ring from radius
                    // 35 to 45, and the groove goes on top.
                    p = Over(p, rim, Coverage(r - kOuter));
                    // The face is lit from the top left.
                    const float light = std::clamp(0.5f - (dx + dy) / (2 * kInner), 0.0f, 1.0f);
                    p = Over(p, Mix(face, shine, light * 0.7f), Coverage(r - kInner));
                    // A ring centred on radius 32, reaching 1.2 pixels to either side.
                    p = Over(p, groove, Coverage(std::abs(r - kInner + 3) - 1.2f));
                }
        });
    }();
    return coin;
}

std::shared_ptr<platform::Sprite> PlaySprite() {
    static const std::shared_ptr<platform::Sprite> play = [] {
        constexpr int kSide = 48;
        // A triangle pointing right, its corners at (12, 8), (12, 40), (40, 24).
        const float ax = 12, ay = 8, bx = 12, by = 40, cx = 40, cy = 24;
        // Signed distance to the line through two corners, positive on the inner side for the
        // corner order used below. For the left edge it reduces to x - 12; swapping the two
        // corners would flip the sign.
        auto edge = [](float x0, float y0, float x1, float y1, float x, float y) {
            const float nx = y1 - y0, ny = x0 - x1, len = std::hypot(nx, ny);
            return ((x - x0) * nx + (y - y0) * ny) / len;
        };
        return ToSprite(kSide, kSide, "Play", [=](std::vector<Color>& pixels) {
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x) {
                    const float px = x + 0.5f, py = y + 0.5f;
                    // Largest signed distance to the three edges: negative inside.
                    const float d = std::max({-edge(ax, ay, bx, by, px, py), -edge(bx, by, cx, cy, px, py),
                                              -edge(cx, cy, ax, ay, px, py)});
                    pixels[static_cast<size_t>(y * kSide + x)] = Over(Color::Clear(), Color::White(), Coverage(d));
                }
        });
    }();
    return play;
}

std::shared_ptr<platform::Sprite> RoundedBox(int width, int height, float radius, Color fill, Color edge, float border) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    // Runs after the sizes are raised to at least 1, so the upper limit is never below the lower
    // one. A radius of half the height on a wide box gives a pill.
    radius = std::clamp(radius, 0.0f, std::min(width, height) / 2.0f);
    return ToSprite(width, height, "RoundedBox", [=](std::vector<Color>& pixels) {
        const float hx = width / 2.0f, hy = height / 2.0f;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Signed distance to the rounded rectangle.
                const float qx = std::abs(x + 0.5f - hx) - (hx - radius), qy = std::abs(y + 0.5f - hy) - (hy - radius);
                const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
                // The second term is negative only in the core, where `outside` is 0. For a 250 x
                // 60 box of radius 30, the middle of the top row has d = 29.5 - 30 = -0.5, which
                // is full coverage.
                const float d = outside + std::min(std::max(qx, qy), 0.0f) - radius;
                Color& p = pixels[static_cast<size_t>(y * width + x)];
                if (border > 0) {
                    p = Over(p, edge, Coverage(d));
                    // Adding `border` shrinks the shape: with 3, rows 0 to 2 keep the edge colour
                    // and the fill starts at row 3. A translucent fill lets the edge colour show
                    // through.
                    p = Over(p, fill, Coverage(d + border));
                } else {
                    p = Over(p, fill, Coverage(d));
                }
            }
    });
}

}  // namespace scenes::cash
