/*
 * Draws the game's icons into textures from vector shapes. The public functions at the end build a
 * cache key from a name, the size and sometimes an angle, and Cached returns the stored sprite or
 * runs the matching Draw function to make it. A Draw function returns a texture that carries a
 * painting callback; the callback lays shapes from back to front, so the order of its calls
 * decides what covers what. Coordinates are mostly fractions of the picture's size with y growing
 * downwards, which lets one drawing serve different sizes.
 */
#include "scenes/icons.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/image/painter.h"

namespace scenes::icons {
namespace {

using platform::Color;
using platform::Painter;
using Points = std::vector<glm::vec2>;

constexpr float kPi = 3.14159265f;
// Slightly see-through at alpha 0.9. Shapes that use it are first painted larger in this colour,
// then again at their real size on top, so what sticks out becomes the outline.
const Color kOutline{0.06f, 0.07f, 0.1f, 0.9f};

// Blends linearly, alpha included: t = 0 gives a and t = 1 gives b. t is not clamped, so values
// outside 0 to 1 run past the two colours. The driver's jacket has blue 0.42; mixed 0.25 towards
// black, the lapel gets 0.42 * 0.75 = 0.315.
Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Pictures by kind and size, made on first use.
template <class Make>
std::shared_ptr<platform::Sprite> Cached(const std::string& name, int a, int b, Make make) {
    // Being static inside a template, there is one map per type of `make`, and each lambda has its
    // own type. The name in the key still matters where one caller uses several, as Portrait and
    // LevelTile do. Entries are not removed, so ask for a few fixed sizes rather than one that
    // follows a changing layout. Nothing locks the map; calls must not overlap between threads.
    static std::map<std::tuple<std::string, int, int>, std::shared_ptr<platform::Sprite>> cache;
    // A new key gets a null pointer here, which the test below takes as "not made yet". If `make`
    // throws, the slot stays null and the next call tries again.
    auto& slot = cache[{name, a, b}];
    if (!slot) {
        slot = platform::Sprite::Create(make());
        slot->name = name;
    }
    // Callers with the same key share this object, so a change made to it through one of them
    // shows in every place that draws it.
    return slot;
}

// A polyline as strokes with round joints.
void Stroke(Painter& p, const Points& pts, float width, Color c) {
    // Written as i + 1 < size because size() - 1 would wrap round to a huge number for an empty
    // list. With no points or one point nothing is drawn.
    for (size_t i = 0; i + 1 < pts.size(); ++i) p.Line(pts[i], pts[i + 1], width, c);
}

// Points of an arc about (cx, cy), angles in radians from +x, y down.
Points Arc(float cx, float cy, float rx, float ry, float from, float to, int n = 16) {
    // n segments need n + 1 points, both ends included; n must be at least 1, as it is a divisor.
    // With y down, angles grow clockwise on screen: 0 is right, 0.5 pi the bottom, pi the left,
    // 1.5 pi the top. From pi to 2 pi is therefore the upper half, and its middle point at i = 8
    // of 16 is the top.
    Points out;
    for (int i = 0; i <= n; ++i) {
        const float a = from + (to - from) * static_cast<float>(i) / static_cast<float>(n);
        out.push_back({cx + std::cos(a) * rx, cy + std::sin(a) * ry});
    }
    return out;
}

// Colours of one person. Skin and hair have defaults that the driver keeps; the others have none
// here, so both branches in DrawPortrait have to set them.
struct Face {
    Color skin{0.96f, 0.78f, 0.63f, 1};
    Color hair{0.35f, 0.22f, 0.12f, 1};
    Color background0, background1;
    Color jacket, shirt, tie;
};

// Head and shoulders centred in a w x h picture; the head's top at `top`.
void DrawBust(Painter& p, float w, float h, const Face& f, float top) {
    // The parts overlap on purpose and must stay in this order. The jacket reaches down to 1.2 h,
    // past the picture's edge, so its lower rounded corners fall outside and just the shoulders
    // show round.
    const float cx = w * 0.5f;
    // Shoulders and jacket.
    p.RoundedRect(w * 0.08f, h * 0.69f, w * 0.92f, h * 1.2f, w * 0.22f, f.jacket);
    // Open collar: the shirt's V and the tie.
    p.Polygon({{cx - w * 0.16f, h * 0.69f}, {cx + w * 0.16f, h * 0.69f}, {cx, h * 0.9f}}, f.shirt);
    // The tip at 0.98 h lies below the end of the shirt's V at 0.9 h. The driver's tie has the
    // jacket's colour, so its lower part merges with the jacket.
    p.Polygon({{cx - w * 0.035f, h * 0.73f}, {cx + w * 0.035f, h * 0.73f}, {cx + w * 0.05f, h * 0.92f}, {cx, h * 0.98f},
               {cx - w * 0.05f, h * 0.92f}},
              f.tie);
    // Lapels.
    p.Polygon({{cx - w * 0.16f, h * 0.69f}, {cx - w * 0.03f, h * 0.92f}, {cx - w * 0.2f, h * 0.82f}}, Mix(f.jacket, Color::Black(), 0.25f));
    p.Polygon({{cx + w * 0.16f, h * 0.69f}, {cx + w * 0.03f, h * 0.92f}, {cx + w * 0.2f, h * 0.82f}}, Mix(f.jacket, Color::Black(), 0.25f));
    // Neck, ears, head.
    const float headRy = h * 0.2f, headRx = w * 0.22f, headCy = top + headRy;
    // The neck starts inside the head and ends below the collar's upper edge, so no gap shows at
    // either end. With top = 0.2 h the head spans 0.2 h to 0.6 h and the neck 0.52 h to 0.72 h;
    // the head, painted later, hides the overlap.
    p.Rect(cx - w * 0.08f, headCy + headRy * 0.6f, cx + w * 0.08f, h * 0.72f, Mix(f.skin, Color::Black(), 0.12f));
    // The ears sit almost on the head's edge, and the head painted next covers their inner halves.
    for (float s : {-1.0f, 1.0f}) p.Ellipse(cx + s * headRx * 0.98f, headCy + headRy * 0.08f, w * 0.045f, h * 0.05f, Mix(f.skin, Color::Black(), 0.08f));
    p.Ellipse(cx, headCy, headRx, headRy, f.skin);
    // Eyes, brows, nose, smile.
    const float eyeY = headCy + headRy * 0.02f, eyeDx = headRx * 0.42f;
    // s mirrors the parts about the centre line: -1 is the left side of the picture, +1 the right.
    // White, iris and pupil are stacked from large to small.
    for (float s : {-1.0f, 1.0f}) {
        p.Ellipse(cx + s * eyeDx, eyeY, w * 0.035f, h * 0.022f, {1, 1, 1, 1});
        p.Circle(cx + s * eyeDx, eyeY + h * 0.002f, w * 0.02f, {0.2f, 0.28f, 0.38f, 1});
        p.Circle(cx + s * eyeDx, eyeY + h * 0.002f, w * 0.009f, {0.05f, 0.05f, 0.06f, 1});
        // s multiplies the whole offset, so the first point is the inner end of the brow on both
        // sides. The outer end is 0.005 h higher.
        Stroke(p, {{cx + s * (eyeDx - w * 0.05f), eyeY - h * 0.04f}, {cx + s * (eyeDx + w * 0.045f), eyeY - h * 0.045f}},
               w * 0.018f, f.hair);
    }
    Stroke(p, {{cx, eyeY + h * 0.01f}, {cx - w * 0.02f, eyeY + h * 0.075f}, {cx + w * 0.012f, eyeY + h * 0.08f}}, w * 0.012f,
           Mix(f.skin, Color::Black(), 0.35f));
    // These angles pass through 0.5 pi, the lowest point of the ellipse, so the middle hangs below
    // the ends and the mouth smiles. Angles from 1.2 pi to 1.8 pi would turn it into a frown.
    Stroke(p, Arc(cx, eyeY + h * 0.085f, w * 0.085f, h * 0.04f, 0.2f * kPi, 0.8f * kPi), w * 0.016f, {0.55f, 0.22f, 0.2f, 1});
}

std::shared_ptr<platform::Texture2D> DrawPortrait(Speaker who, int height) {
    // Whole-number division rounds down: 288 gives exactly 224, while 100 gives 77. Multiplying
    // before dividing matters, since 7 / 9 alone would be 0.
    const int width = height * 7 / 9;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    // Everything is captured by copy because the texture keeps the callback, which may run after
    // this function has returned and its locals are gone.
    return std::make_shared<platform::Texture2D>(width, height, [=](platform::Texture2D& t) {
        Painter p(t);
        Face f;
        if (who == Speaker::Driver) {
            f.background0 = {0.45f, 0.72f, 0.95f, 1};
            f.background1 = {0.16f, 0.38f, 0.7f, 1};
            f.jacket = {0.12f, 0.2f, 0.42f, 1};
            f.shirt = {0.75f, 0.86f, 0.98f, 1};
            f.tie = {0.12f, 0.2f, 0.42f, 1};
        } else {
            f.background0 = {0.98f, 0.72f, 0.35f, 1};
            f.background1 = {0.78f, 0.36f, 0.14f, 1};
            f.jacket = {0.22f, 0.23f, 0.27f, 1};
            f.shirt = {0.97f, 0.97f, 0.97f, 1};
            f.tie = {0.78f, 0.12f, 0.12f, 1};
            f.hair = {0.62f, 0.62f, 0.64f, 1};
            f.skin = {0.93f, 0.74f, 0.6f, 1};
        }
        const float r = w * 0.12f;
        p.RoundedRect(0, 0, w, h, r, {1, 1, 1, 1});
        p.VerticalGradient(0, 0, w, h, f.background0, f.background1);
        // The gradient squares the corners off again: cut them round.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                // qx and qy tell how far the pixel's centre lies beyond the straight part of each
                // side, 0 if it does not. The length minus r is then the distance to the rounded
                // outline, negative inside. At 224 x 288, r is 26.88; the corner pixel has qx = qy
                // = 26.38, so d is about 10.4 and it becomes fully transparent.
                const float qx = std::max(std::abs(px - w * 0.5f) - (w * 0.5f - r), 0.0f);
                const float qy = std::max(std::abs(py - h * 0.5f) - (h * 0.5f - r), 0.0f);
                const float d = std::sqrt(qx * qx + qy * qy) - r;
                // The edge fades over one pixel: coverage is 1 at d = -0.5, a half at 0 and
                // nothing from 0.5 on. Pixels further inside are left as they are.
                if (d > -0.5f) {
                    // The + 3 picks the alpha byte of the four per pixel; the colour bytes stay
                    // untouched.
                    auto& px4 = t.MutablePixels()[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4 + 3];
                    px4 = static_cast<uint8_t>(static_cast<float>(px4) * std::clamp(0.5f - d, 0.0f, 1.0f));
                }
            }
        // This clip is the plain rectangle, not the rounded frame. The corner cut above has
        // already run, so it does not trim what is drawn from here on.
        p.SetClip(0, 0, w, h);
        const float cx = w * 0.5f;
        if (who == Speaker::Driver) {
            DrawBust(p, w, h, f, h * 0.2f);
            // Hair at the sides, then the driver's cap: crown, gold band, badge, visor.
            for (float s : {-1.0f, 1.0f}) p.Ellipse(cx + s * w * 0.19f, h * 0.33f, w * 0.06f, h * 0.06f, f.hair);
            // The cap has to follow DrawBust because it covers the top of the head, which starts
            // at 0.2 h. The visor ends at 0.335 h, above the brows at about 0.36 h.
            p.Polygon({{cx - w * 0.27f, h * 0.3f}, {cx - w * 0.3f, h * 0.17f}, {cx - w * 0.12f, h * 0.1f}, {cx + w * 0.12f, h * 0.1f},
                       {cx + w * 0.3f, h * 0.17f}, {cx + w * 0.27f, h * 0.3f}},
                      {0.1f, 0.16f, 0.34f, 1});
            p.Rect(cx - w * 0.265f, h * 0.245f, cx + w * 0.265f, h * 0.285f, {0.95f, 0.78f, 0.25f, 1});
            p.Circle(cx, h * 0.19f, w * 0.04f, {0.95f, 0.78f, 0.25f, 1});
            p.Ellipse(cx, h * 0.305f, w * 0.28f, h * 0.03f, {0.04f, 0.05f, 0.08f, 1});
        } else {
            DrawBust(p, w, h, f, h * 0.16f);
            // Grey hair at the sides and back, a high forehead, a moustache and glasses.
            for (float s : {-1.0f, 1.0f}) p.Ellipse(cx + s * w * 0.2f, h * 0.3f, w * 0.06f, h * 0.09f, f.hair);
            // The arc runs over the top through 1.5 pi, where it reaches 0.36 h - 0.2 h = 0.16 h,
            // the `top` given to DrawBust. The two must move together.
            Stroke(p, Arc(cx, h * 0.36f, w * 0.21f, h * 0.2f, 1.08f * kPi, 1.92f * kPi), w * 0.05f, f.hair);
            p.Polygon({{cx - w * 0.1f, h * 0.46f}, {cx, h * 0.44f}, {cx + w * 0.1f, h * 0.46f}, {cx + w * 0.06f, h * 0.475f},
                       {cx, h * 0.46f}, {cx - w * 0.06f, h * 0.475f}},
                      f.hair);
            // Repeats the eye height that DrawBust works out: top 0.16 h plus head radius 0.2 h,
            // plus 0.02 of that radius. The lens offset of 0.092 w likewise follows the eyes' 0.42
            // * 0.22 w. If the face changes there, the glasses need the same change here.
            const float eyeY = h * 0.36f + h * 0.004f;
            for (float s : {-1.0f, 1.0f}) p.Ring(cx + s * w * 0.092f, eyeY, w * 0.065f, w * 0.016f, {0.1f, 0.1f, 0.12f, 1});
            Stroke(p, {{cx - w * 0.03f, eyeY}, {cx + w * 0.03f, eyeY}}, w * 0.014f, {0.1f, 0.1f, 0.12f, 1});
        }
        p.ClearClip();
    });
}

std::shared_ptr<platform::Texture2D> DrawLock(int size) {
    const float s = static_cast<float>(size);
    return std::make_shared<platform::Texture2D>(size, size, [=](platform::Texture2D& t) {
        Painter p(t);
        // Shackle: an outlined arch over the body.
        const float cx = s * 0.5f, sy = s * 0.42f, sr = s * 0.22f, sw = s * 0.09f;
        // The whole outline is laid before any steel; otherwise the dark ends of the legs would
        // cut across the finished arch. The extra 0.05 s of width leaves 0.025 s on both sides,
        // 3.2 pixels at size 128.
        Stroke(p, Arc(cx, sy, sr, sr, kPi, 2 * kPi, 24), sw + s * 0.05f, kOutline);
        // The legs end at 0.52 s, below the body's top edge at 0.44 s, so the body painted later
        // hides their ends.
        Stroke(p, {{cx - sr, sy}, {cx - sr, sy + s * 0.1f}}, sw + s * 0.05f, kOutline);
        Stroke(p, {{cx + sr, sy}, {cx + sr, sy + s * 0.1f}}, sw + s * 0.05f, kOutline);
        const Color steel{0.78f, 0.8f, 0.84f, 1};
        Stroke(p, Arc(cx, sy, sr, sr, kPi, 2 * kPi, 24), sw, steel);
        Stroke(p, {{cx - sr, sy}, {cx - sr, sy + s * 0.1f}}, sw, steel);
        Stroke(p, {{cx + sr, sy}, {cx + sr, sy + s * 0.1f}}, sw, steel);
        // Body: gold, lighter on top, with the keyhole.
        const float x0 = s * 0.18f, x1 = s * 0.82f, y0 = s * 0.44f, y1 = s * 0.9f;
        p.RoundedRect(x0 - s * 0.025f, y0 - s * 0.025f, x1 + s * 0.025f, y1 + s * 0.025f, s * 0.1f, kOutline);
        p.RoundedRect(x0, y0, x1, y1, s * 0.08f, {0.86f, 0.62f, 0.12f, 1});
        p.RoundedRect(x0 + s * 0.04f, y0 + s * 0.03f, x1 - s * 0.04f, y0 + s * 0.16f, s * 0.05f, {1, 0.84f, 0.4f, 0.7f});
        p.Circle(cx, s * 0.63f, s * 0.065f, kOutline);
        // Starts at 0.64 s, within the circle centred at 0.63 s, so the two shapes join into one
        // keyhole.
        p.Polygon({{cx - s * 0.035f, s * 0.64f}, {cx + s * 0.035f, s * 0.64f}, {cx + s * 0.05f, s * 0.8f}, {cx - s * 0.05f, s * 0.8f}},
                  kOutline);
    });
}

std::shared_ptr<platform::Texture2D> DrawArrow(float degrees, int size) {
    const float s = static_cast<float>(size);
    return std::make_shared<platform::Texture2D>(size, size, [=](platform::Texture2D& t) {
        Painter p(t);
        // An arrowhead with a notch, pointing up, turned about the centre.
        const Points shape = {{0, -0.42f}, {0.36f, 0.3f}, {0, 0.14f}, {-0.36f, 0.3f}};
        // With y down, this rotation turns clockwise on screen. At 90 degrees c is 0 and sn is 1,
        // so the tip (0, -0.42) lands on (0.42, 0) and points right.
        const float a = degrees * kPi / 180.0f, c = std::cos(a), sn = std::sin(a);
        // Scales the shape about the centre, turns it, then moves it to the middle of the picture.
        // As this is scaling, the outline grows with distance: at 0.14 the tip moves from 0.42 to
        // 0.479, the notch just from 0.14 to 0.16.
        auto place = [&](float grow) {
            Points out;
            for (glm::vec2 q : shape) {
                q *= 1 + grow;
                out.push_back({s * 0.5f + (q.x * c - q.y * sn) * s, s * 0.5f + (q.x * sn + q.y * c) * s});
            }
            return out;
        };
        p.Polygon(place(0.14f), kOutline);
        p.Polygon(place(0), {1, 0.84f, 0.1f, 1});
        // A lighter half: the face towards the light.
        Points half = place(0);
        // Moves the right corner onto the turned notch (0, 0.14), so the triangle of tip, notch
        // and left corner covers the left half. It turns with the arrow: at 180 degrees the light
        // half is on the right of the screen.
        half[1] = {s * 0.5f + (0.0f * c - 0.14f * sn) * s, s * 0.5f + (0.0f * sn + 0.14f * c) * s};
        p.Polygon({half[0], half[1], half[3]}, {1, 0.95f, 0.55f, 0.6f});
    });
}

std::shared_ptr<platform::Texture2D> DrawTile(TileState state, int size) {
    const float s = static_cast<float>(size);
    return std::make_shared<platform::Texture2D>(size, size, [=](platform::Texture2D& t) {
        Painter p(t);
        Color top, bottom, edge;
        // There is no default case. A new state needs its three colours here and its name in
        // LevelTile.
        switch (state) {
            case TileState::Locked:
                top = {0.36f, 0.39f, 0.45f, 1};
                bottom = {0.22f, 0.24f, 0.29f, 1};
                edge = {0.5f, 0.53f, 0.6f, 1};
                break;
            case TileState::Open:
                top = {0.93f, 0.97f, 1, 1};
                bottom = {0.66f, 0.8f, 0.97f, 1};
                edge = {0.2f, 0.45f, 0.85f, 1};
                break;
            case TileState::Done:
                top = {0.9f, 0.98f, 0.9f, 1};
                bottom = {0.6f, 0.88f, 0.62f, 1};
                edge = {0.15f, 0.6f, 0.25f, 1};
                break;
        }
        const float r = s * 0.14f, b = s * 0.03f;
        p.RoundedRect(0, 0, s, s, r, edge);
        // The face inside the rim, shaded from the top; the corners of the
        // gradient are cut round by drawing it row by row inside a rounded mask.
        const float inset = b;
        // The same rounded face is drawn once per row, with the clip letting a single pixel row
        // through, so every row can have its own colour. At size 192 the inset is 5.76, the rows
        // run from 5 to 185 and k goes from about 0 to 0.99.
        for (int y = static_cast<int>(inset); y < static_cast<int>(s - inset); ++y) {
            const float k = (static_cast<float>(y) - inset) / (s - 2 * inset);
            const Color c = Mix(top, bottom, k);
            p.SetClip(0, static_cast<float>(y), s, static_cast<float>(y + 1));
            // Taking the inset off the radius keeps both corner arcs about the same centre, so the
            // rim is equally wide round the corners and along the sides.
            p.RoundedRect(inset, inset, s - inset, s - inset, r - inset, c);
        }
        // Must come before the shine, which would otherwise be confined to the last row.
        p.ClearClip();
        // A soft shine over the upper half.
        p.RoundedRect(inset * 2, inset * 2, s - inset * 2, s * 0.45f, r * 0.8f, {1, 1, 1, 0.1f});
    });
}

std::shared_ptr<platform::Texture2D> DrawCheck(int size) {
    const float s = static_cast<float>(size);
    return std::make_shared<platform::Texture2D>(size, size, [=](platform::Texture2D& t) {
        Painter p(t);
        // The dark disc shows past the green one by 0.06 s, a rim of 3.84 pixels at size 64.
        p.Circle(s * 0.5f, s * 0.5f, s * 0.48f, kOutline);
        p.Circle(s * 0.5f, s * 0.5f, s * 0.42f, {0.2f, 0.72f, 0.32f, 1});
        Stroke(p, {{s * 0.29f, s * 0.52f}, {s * 0.44f, s * 0.67f}, {s * 0.72f, s * 0.36f}}, s * 0.11f, {1, 1, 1, 1});
    });
}

std::shared_ptr<platform::Texture2D> DrawCoin(int size) {
    const float s = static_cast<float>(size);
    return std::make_shared<platform::Texture2D>(size, size, [=](platform::Texture2D& t) {
        Painter p(t);
        p.Circle(s * 0.5f, s * 0.5f, s * 0.48f, {0.55f, 0.38f, 0.05f, 1});
        // Smaller and 0.03 s higher than the brown disc, so the brown shows 0.01 s wide at the top
        // and 0.07 s at the bottom, like the edge of a thick coin.
        p.Circle(s * 0.5f, s * 0.47f, s * 0.44f, {0.98f, 0.78f, 0.18f, 1});
        p.Ring(s * 0.5f, s * 0.47f, s * 0.33f, s * 0.05f, {0.8f, 0.55f, 0.08f, 1});
        // A stylised dollar: an S of two arcs through a bar.
        Stroke(p, Arc(s * 0.5f, s * 0.37f, s * 0.11f, s * 0.09f, 0.1f * kPi, 1.5f * kPi), s * 0.06f, {0.7f, 0.45f, 0.05f, 1});
        // The upper arc's lowest point is at 0.46 s and this one's top at 0.47 s. The gap is far
        // less than the stroke's width of 0.06 s, so the two read as one S.
        Stroke(p, Arc(s * 0.5f, s * 0.56f, s * 0.11f, s * 0.09f, -0.5f * kPi, 0.9f * kPi), s * 0.06f, {0.7f, 0.45f, 0.05f, 1});
        Stroke(p, {{s * 0.5f, s * 0.22f}, {s * 0.5f, s * 0.72f}}, s * 0.045f, {0.7f, 0.45f, 0.05f, 1});
    });
}

}  // namespace

std::shared_ptr<platform::Sprite> Portrait(Speaker who, int height) {
    // The name tells the speakers apart and the second number is unused. Capturing by reference is
    // enough here because Cached calls the lambda before it returns.
    return Cached(who == Speaker::Driver ? "PortraitDriver" : "PortraitBoss", height, 0,
                  [&] { return DrawPortrait(who, height); });
}

std::shared_ptr<platform::Sprite> Lock(int size) {
    return Cached("Lock", size, 0, [&] { return DrawLock(size); });
}

std::shared_ptr<platform::Sprite> Arrow(float degrees, int size) {
    // In C++ the remainder keeps the sign of the left side, so -90 stays -90 and the next line
    // makes it 270. Rounding comes first, so 359.6 becomes 360 and then 0, sharing the upright
    // picture. That limits a size to 360 entries. `degrees` must be finite.
    const int whole = static_cast<int>(std::lround(degrees)) % 360;
    const int angle = whole < 0 ? whole + 360 : whole;
    return Cached("Arrow", size, angle, [&] { return DrawArrow(static_cast<float>(angle), size); });
}

std::shared_ptr<platform::Sprite> LevelTile(TileState state, int size) {
    // Indexed by the enum's value, so the order has to match TileState.
    const char* names[] = {"TileLocked", "TileOpen", "TileDone"};
    return Cached(names[static_cast<int>(state)], size, 0, [&] { return DrawTile(state, size); });
}

std::shared_ptr<platform::Sprite> Check(int size) {
    return Cached("Check", size, 0, [&] { return DrawCheck(size); });
}

std::shared_ptr<platform::Sprite> Coin(int size) {
    return Cached("Coin", size, 0, [&] { return DrawCoin(size); });
}

}  // namespace scenes::icons
