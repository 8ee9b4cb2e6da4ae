/*
 * Draws an icon and a poster for each sample game and writes them as PNG and JPEG files.
 * WritePromoArt loads the title font, then walks SampleGames; DrawIcon and DrawPoster each call
 * the game's scene function and add their own finish on top. A scene gets two boxes: world, which
 * the backdrop fills, and subject, which places the vehicle, so one scene serves both a square
 * icon and a wide poster. Painting goes back to front, later fills covering earlier ones, so the
 * order of the calls is part of the picture. Variation comes from Noise with fixed indices, which
 * repeats the same picture on each run.
 */
#include "examples/generator/promo_art.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <system_error>

namespace examples {
namespace {

constexpr float kPi = 3.14159265358979f;

// A repeatable pseudo-random value in [0, 1) for an index.
float Noise(std::uint32_t i) {
    // Integer hash: the unsigned arithmetic wraps, which is well defined. The low 24 bits are then
    // divided by 2 to the 24th; a float holds 24-bit integers exactly, so the largest result is
    // just under 1 and never rounds up to it.
    i = (i ^ 61u) ^ (i >> 16);
    i *= 9u;
    i ^= i >> 4;
    i *= 0x27d4eb2du;
    i ^= i >> 15;
    return (i & 0xFFFFFF) / static_cast<float>(0x1000000);
}

// Maps a vehicle's own coordinates (u along its length from the rear, v up
// from the ground, both in lengths) onto the canvas.
struct Frame {
    // x0 is the left edge on the canvas whichever way the vehicle faces, and ground is the canvas
    // y of v = 0.
    float x0, ground, length;
    bool facingLeft = false;
    // v is scaled by length, not by a height, so shapes keep their proportions at any size. With
    // x0 = 100, ground = 500 and length = 200, P(0.25, 0.1) is (150, 480); facing left it is (250,
    // 480). A negative v lies below the ground line.
    Vec2 P(float u, float v) const { return {facingLeft ? x0 + (1 - u) * length : x0 + u * length, ground - v * length}; }
    Contour Poly(std::initializer_list<Vec2> uv) const {
        Contour c;
        for (const Vec2& p : uv) c.push_back(P(p.x, p.y));
        return c;
    }
    Contour Box(float u0, float v0, float u1, float v1) const { return Poly({{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}); }
    // Turns a fraction of the vehicle's length into pixels, for radii and stroke widths that must
    // scale along with the points from P.
    float L(float f) const { return f * length; }
};

// The gradient reaches zero alpha at the same radius where the ellipse ends, so the light fades
// out without a visible rim. It keeps the colour's own RGB at the edge, changing just the alpha.
void Glow(Painter& c, Vec2 at, float radius, Color color) {
    c.Fill(Ellipse(at.x, at.y, radius, radius), RadialGradient(at, radius, color, WithAlpha(color, 0)));
}

// Tyre, rim and hub are discs of shrinking radius painted over each other. The rim's gradient
// spans the full tyre height, so the smaller rim disc shows just the middle part of its colour
// range.
void Wheel(Painter& c, Vec2 at, float r) {
    c.Fill(Ellipse(at.x, at.y, r, r), Hex(0x16161d));
    c.Fill(Ellipse(at.x, at.y, r * 0.62f, r * 0.62f), VerticalGradient(at.y - r, Hex(0xdfe6ea), at.y + r, Hex(0x7b8a93)));
    c.Fill(Ellipse(at.x, at.y, r * 0.22f, r * 0.22f), Hex(0x2e3a40));
}

// The ellipse is wide and flat but the gradient is round with radius rx, so the shadow fades
// towards its ends and is cut off by the ellipse above and below. The absolute value keeps rx
// positive when a left-facing frame swaps the two ends.
void GroundShadow(Painter& c, const Frame& f, float u0, float u1) {
    const Vec2 a = f.P(u0, 0), b = f.P(u1, 0);
    const float cx = (a.x + b.x) / 2, rx = std::abs(b.x - a.x) / 2;
    c.Fill(Ellipse(cx, f.ground + f.L(0.005f), rx, f.L(0.035f)), RadialGradient({cx, f.ground}, rx, Hex(0, 0.55f), Hex(0, 0)));
}

// A small car, side view: body, windows, wheels.
void Car(Painter& c, const Frame& f, Color body, Color trim) {
    // The shadow goes first and the wheels last, so that the body stands on the one and the other
    // covers the lower body edge. Gradient ends are taken as f.P(0, v).y, where the u of 0 has no
    // effect, since y depends on v alone.
    GroundShadow(c, f, 0.0f, 1.0f);
    c.Fill(f.Poly({{0.0f, 0.07f}, {0.0f, 0.17f}, {0.05f, 0.21f}, {0.25f, 0.23f}, {0.34f, 0.35f}, {0.68f, 0.35f},
                   {0.79f, 0.23f}, {0.96f, 0.20f}, {1.0f, 0.15f}, {1.0f, 0.07f}}),
           VerticalGradient(f.P(0, 0.35f).y, Mix(body, Hex(0xffffff), 0.25f), f.P(0, 0.07f).y, Mix(body, Hex(0), 0.25f)));
    const Paint glass = VerticalGradient(f.P(0, 0.33f).y, Hex(0xbfe9ff), f.P(0, 0.24f).y, Hex(0x4a7fa8));
    c.Fill(f.Poly({{0.355f, 0.24f}, {0.385f, 0.325f}, {0.50f, 0.325f}, {0.50f, 0.24f}}), glass);
    c.Fill(f.Poly({{0.53f, 0.24f}, {0.53f, 0.325f}, {0.665f, 0.325f}, {0.755f, 0.24f}}), glass);
    c.Fill(f.Box(0.0f, 0.07f, 1.0f, 0.095f), trim);
    c.Fill(f.Box(0.965f, 0.15f, 1.0f, 0.18f), Hex(0xfff3c4));  // headlight
    c.Fill(f.Box(0.0f, 0.14f, 0.02f, 0.18f), Hex(0xe53935));    // tail light
    // The wheel centre is at v = 0.075 with radius 0.078, so the tyre dips 0.003 of the length
    // below the ground line and no gap shows. The towed car in TowTruckScene repeats these
    // numbers.
    Wheel(c, f.P(0.2f, 0.075f), f.L(0.078f));
    Wheel(c, f.P(0.8f, 0.075f), f.L(0.078f));
}

// Fills the width of world with buildings standing on baseY. Heights are 18 to 52 per cent of
// world.h, and widths are 60 to 130 units, a unit being a 720th of world.h. The seed selects the
// pattern, so two calls with different seeds give two different rows.
void Skyline(Painter& c, Box world, float baseY, Color building, Color window, std::uint32_t seed) {
    const float unit = world.h / 720.0f;
    // Starting 20 units outside the left edge lets the first building be cut by the picture's
    // border instead of beginning exactly on it.
    float x = world.x - 20 * unit;
    for (std::uint32_t i = 0; x < world.x + world.w; ++i) {
        // Each building uses two neighbouring noise indices out of a stride of three, one for
        // width and one for height, so no index is shared between buildings.
        const float w = (60 + 70 * Noise(seed + i * 3)) * unit;
        const float h = world.h * (0.18f + 0.34f * Noise(seed + i * 3 + 1));
        c.Fill(Rect(x, baseY - h, w - 6 * unit, h), building);
        const float cell = 14 * unit;
        for (float wy = baseY - h + cell; wy < baseY - cell; wy += cell * 1.6f) {
            for (float wx = x + cell * 0.6f; wx < x + w - 6 * unit - cell; wx += cell * 1.3f) {
                // The window's canvas position picks its noise index, so whether it is lit depends
                // on picture size and on where the building stands. About 42 per cent of the
                // windows are lit, at an alpha between 0.55 and 0.95.
                const auto k = static_cast<std::uint32_t>(wx * 7 + wy * 13) + seed;
                if (Noise(k) < 0.42f) c.Fill(Rect(wx, wy, cell * 0.7f, cell * 0.8f), WithAlpha(window, 0.55f + 0.4f * Noise(k + 1)));
            }
        }
        // The step is the full width, while the building was drawn 6 units narrower, which leaves
        // the gap to the next one. Since w is at least 60 units, the loop always moves forward for
        // a world of positive height.
        x += w;
    }
}

// Night city, a yellow cab with a chequered band racing along the street.
void TaxiScene(Painter& c, Box world, Box subject, const PromotedGame& game) {
    c.Fill(Rect(world.x, world.y, world.w, world.h),
           VerticalGradient(world.y, Hex(game.skyTop), world.y + world.h * 0.8f, Hex(game.skyBottom)));
    Glow(c, world.At(0.82f, 0.16f), world.H(0.2f), Hex(0xfff6d5, 0.35f));
    c.Fill(Ellipse(world.At(0.82f, 0.16f).x, world.At(0.82f, 0.16f).y, world.H(0.055f), world.H(0.055f)), Hex(0xfff6d5));
    const float street = world.y + world.h * 0.8f;
    Skyline(c, world, street, Hex(0x1f1446), Hex(0xffd86b), 11);
    // The nearer row is darker, uses another seed and is shifted by 3 per cent of the width, so
    // that the first row shows between its buildings. The road is filled afterwards.
    Skyline(c, {world.x + world.w * 0.03f, world.y, world.w, world.h}, street, Hex(0x120c2c), Hex(0xffc94a), 47);
    c.Fill(Rect(world.x, street, world.w, world.h - (street - world.y)),
           VerticalGradient(street, Hex(0x2a2a36), world.y + world.h, Hex(0x15151c)));
    const float unit = world.h / 720.0f;
    for (float x = world.x; x < world.x + world.w; x += 120 * unit) {
        c.Fill(Rect(x, street + world.h * 0.1f, 60 * unit, 8 * unit), Hex(0xffd54f, 0.9f));
    }

    // The cab's length and horizontal place come from subject, but its ground line comes from
    // world, so the wheels stay on the street whatever height the subject box has.
    Frame f{subject.x + subject.w * 0.08f, world.y + world.h * 0.9f, subject.w * 0.84f};
    // Speed streaks behind the cab.
    for (int i = 0; i < 6; ++i) {
        const float y = f.P(0, 0.08f + 0.045f * i).y;
        const float len = f.L(0.25f + 0.2f * Noise(90 + i));
        // Streaks end 3 per cent of a length short of the rear bumper and fade out to the left.
        // They are placed from f.x0 as the rear, which holds because this frame faces right.
        c.Fill(Rect(f.x0 - len - f.L(0.03f), y, len, f.L(0.008f)), HorizontalGradient(f.x0 - len, Hex(0xffffff, 0), f.x0, Hex(0xffffff, 0.6f)));
    }
    // Headlight beam.
    const Vec2 lamp = f.P(1.0f, 0.165f);
    // The beam is a triangle starting at v = 0.165, the middle of the headlight that Car draws
    // from 0.15 to 0.18. It is painted before the car, so the body covers the place where it
    // starts.
    c.Fill(Contour{lamp, {lamp.x + f.L(0.7f), lamp.y - f.L(0.1f)}, {lamp.x + f.L(0.7f), lamp.y + f.L(0.12f)}},
           HorizontalGradient(lamp.x, Hex(0xfff3c4, 0.5f), lamp.x + f.L(0.7f), Hex(0xfff3c4, 0)));
    Car(c, f, Hex(game.accent), Hex(0x212121));
    // The chequered band and the roof sign.
    for (int i = 0; i < 30; ++i) {
        // Thirty squares of 0.03 cover u from 0.05 to 0.95. Two rows meet at v = 0.145, and odd
        // columns swap black and white: column 0 has black on top, column 1 has white on top.
        const float u = 0.05f + i * 0.03f;
        if (u > 0.95f) break;
        c.Fill(f.Box(u, i % 2 ? 0.125f : 0.145f, u + 0.03f, i % 2 ? 0.145f : 0.165f), Hex(0x111111));
        c.Fill(f.Box(u, i % 2 ? 0.145f : 0.125f, u + 0.03f, i % 2 ? 0.165f : 0.145f), Hex(0xf5f5f5));
    }
    // The sign's foot sits at v = 0.35, the flat roof line of Car, and stays within the roof's
    // span of 0.34 to 0.68. Changing the car's roof means moving the sign too.
    c.Fill(f.Poly({{0.44f, 0.35f}, {0.46f, 0.405f}, {0.58f, 0.405f}, {0.60f, 0.35f}}), Hex(0xfffde7));
    c.Fill(f.Box(0.47f, 0.37f, 0.57f, 0.385f), Hex(0x212121));
    Glow(c, f.P(0.52f, 0.38f), f.L(0.12f), Hex(0xfff59d, 0.35f));
}

// Dusk over the hills, a blue tow truck lifting a red car by its hook.
void TowTruckScene(Painter& c, Box world, Box subject, const PromotedGame& game) {
    c.Fill(Rect(world.x, world.y, world.w, world.h),
           VerticalGradient(world.y, Hex(game.skyTop), world.y + world.h * 0.75f, Hex(game.skyBottom)));
    Glow(c, world.At(0.3f, 0.62f), world.H(0.45f), Hex(0xfff0b3, 0.45f));
    for (int layer = 0; layer < 2; ++layer) {
        Contour hills;
        const float base = world.y + world.h * (0.66f + 0.06f * layer);
        // The contour starts and ends at the bottom corners, so the wavy line in between closes
        // into a filled area. The nearer layer sits 6 per cent lower, is darker and has other
        // phases, so the two ridges do not run parallel.
        hills.push_back({world.x, world.y + world.h});
        for (int i = 0; i <= 64; ++i) {
            const float t = i / 64.0f;
            const float y = base - world.H(0.07f) * (std::sin(t * 7.0f + layer * 2.1f) * 0.6f + std::sin(t * 17.0f + layer) * 0.25f + 0.5f);
            hills.push_back({world.x + t * world.w, y});
        }
        hills.push_back({world.x + world.w, world.y + world.h});
        c.Fill(hills, layer ? Hex(0x2d1e48) : Hex(0x5b3a6b));
    }
    const float road = world.y + world.h * 0.82f;
    c.Fill(Rect(world.x, road, world.w, world.y + world.h - road), VerticalGradient(road, Hex(0x34303f), world.y + world.h, Hex(0x1c1a24)));
    c.Fill(Rect(world.x, road, world.w, world.H(0.01f)), Hex(0xffe082, 0.8f));

    const float ground = world.y + world.h * 0.92f;
    // The truck takes the right 60 per cent of the subject box. The remaining 40 per cent on the
    // left is exactly the length given to the towed car below.
    Frame truck{subject.x + subject.w * 0.40f, ground, subject.w * 0.60f};
    GroundShadow(c, truck, 0.0f, 1.0f);
    c.Fill(truck.Box(0.0f, 0.06f, 1.0f, 0.13f), Hex(0x263238));
    c.Fill(truck.Box(0.02f, 0.13f, 0.62f, 0.22f), VerticalGradient(truck.P(0, 0.22f).y, Hex(0xffb74d), truck.P(0, 0.13f).y, Hex(0xef6c00)));
    for (int i = 0; i < 5; ++i) c.Fill(truck.Box(0.06f + i * 0.11f, 0.15f, 0.09f + i * 0.11f, 0.2f), Hex(0x3e2723, 0.35f));
    const Color cab = Hex(game.accent);
    c.Fill(truck.Poly({{0.64f, 0.08f}, {0.64f, 0.40f}, {0.80f, 0.40f}, {0.90f, 0.27f}, {1.0f, 0.25f}, {1.0f, 0.08f}}),
           VerticalGradient(truck.P(0, 0.40f).y, Mix(cab, Hex(0xffffff), 0.3f), truck.P(0, 0.08f).y, Mix(cab, Hex(0), 0.3f)));
    c.Fill(truck.Poly({{0.68f, 0.27f}, {0.68f, 0.36f}, {0.785f, 0.36f}, {0.86f, 0.27f}}),
           VerticalGradient(truck.P(0, 0.36f).y, Hex(0xcfefff), truck.P(0, 0.27f).y, Hex(0x4a7fa8)));
    c.Fill(truck.Box(0.97f, 0.17f, 1.0f, 0.21f), Hex(0xfff3c4));
    c.Fill(truck.Box(0.70f, 0.40f, 0.78f, 0.43f), Hex(0xffab00));
    Glow(c, truck.P(0.74f, 0.43f), truck.L(0.16f), Hex(0xffc400, 0.55f));
    // The boom and its cable.
    const Vec2 boomFoot = truck.P(0.52f, 0.22f), boomTip = truck.P(0.02f, 0.52f);
    c.Fill(Line(boomFoot, boomTip, truck.L(0.045f)), Hex(0xffca28));
    c.Fill(Line(truck.P(0.40f, 0.22f), truck.P(0.22f, 0.40f), truck.L(0.02f)), Hex(0xffa000));
    // The tip is at u = 0.02 and the hook hangs 0.02 of a length further left, so the hook ends up
    // at the truck's rear edge, at v = 0.30. The towed car is computed from this point, so moving
    // the boom moves the car with it.
    const Vec2 hook = {boomTip.x - truck.L(0.02f), truck.P(0, 0.30f).y};
    c.Fill(Line(boomTip, hook, truck.L(0.008f)), Hex(0x212121));
    for (float u : {0.15f, 0.40f, 0.86f}) Wheel(c, truck.P(u, 0.07f), truck.L(0.07f));

    // The towed car, nose up on the hook, rear wheels on the road: the rear
    // wheel stands on the road where the car's length reaches the hook.
    const float carLength = subject.w * 0.40f;
    const float r = carLength * 0.078f;
    // The rear wheel is at (0.2, 0.075) in the car and the towing eye at (1.0, 0.12), which gives
    // the differences 0.8 and 0.045.
    const float du = 0.8f * carLength, dv = 0.045f * carLength;  // rear wheel -> towing eye, in the car's frame
    const float reach = std::hypot(du, dv);
    // The wheel's height is fixed by the road, so its distance from the hook follows from
    // Pythagoras. With subject.w = 680 the car is 272 long, reach is about 218, the hook is about
    // 101 above the wheel centre, and the wheel stands about 193 to the left of the hook. The max
    // keeps the square root real should the hook be higher than the car can reach.
    const Vec2 rear = {hook.x - std::sqrt(std::max(0.0f, reach * reach - (ground - r - hook.y) * (ground - r - hook.y))),
                       ground - r};
    // The angle from wheel to hook, less the angle the eye already has in the level car. In the
    // same example that is 27.7 minus 3.2, about 24.5 degrees.
    const float lift = std::atan2(rear.y - hook.y, hook.x - rear.x) - std::atan2(dv, du);
    // Chosen so that car.P(0.2, 0.075) is exactly rear, the pivot of the rotation; the rear wheel
    // therefore stays in place while the rest of the car turns about it.
    Frame car{rear.x - 0.2f * carLength, rear.y + 0.075f * carLength, carLength};
    // The lift was measured with y upwards while the canvas has y downwards, hence the minus sign.
    auto rotated = [&](Contour poly) { return Rotate(std::move(poly), rear, -lift); };
    // The same body outline as in Car, repeated because every part must be rotated first. The
    // paint is not rotated: its gradient stays vertical on the canvas, from above the hook down to
    // the road.
    c.Fill(rotated(car.Poly({{0.0f, 0.07f}, {0.0f, 0.17f}, {0.05f, 0.21f}, {0.25f, 0.23f}, {0.34f, 0.35f}, {0.68f, 0.35f},
                             {0.79f, 0.23f}, {0.96f, 0.20f}, {1.0f, 0.15f}, {1.0f, 0.07f}})),
           VerticalGradient(hook.y - car.L(0.4f), Hex(0xef5350), ground, Hex(0x8e1c1c)));
    c.Fill(rotated(car.Poly({{0.36f, 0.24f}, {0.39f, 0.325f}, {0.50f, 0.325f}, {0.50f, 0.24f}})), Hex(0x9fd3f2));
    c.Fill(rotated(car.Poly({{0.53f, 0.24f}, {0.53f, 0.325f}, {0.665f, 0.325f}, {0.755f, 0.24f}})), Hex(0x9fd3f2));
    c.Fill(rotated(car.Box(0.0f, 0.07f, 1.0f, 0.095f)), Hex(0x5d1414));
    // Wheels are round, so rotating the centre is enough; it goes through rotated as a contour of
    // a single point.
    for (float u : {0.2f, 0.8f}) Wheel(c, rotated({car.P(u, 0.075f)})[0], r);
}

// Dawn over the tracks, a metro train coming straight at the viewer.
void MetroScene(Painter& c, Box world, Box subject, const PromotedGame& game) {
    c.Fill(Rect(world.x, world.y, world.w, world.h),
           VerticalGradient(world.y, Hex(game.skyTop), world.y + world.h * 0.62f, Hex(game.skyBottom)));
    const float horizon = world.y + world.h * 0.62f;
    // The reduced height makes buildings and windows 0.8 times their usual size, which sets the
    // city further away, while the width still covers the picture.
    Skyline(c, {world.x, world.y, world.w, world.h * 0.8f}, horizon, Hex(0x3b3561, 0.85f), Hex(0xfff1c1), 5);
    c.Fill(Rect(world.x, horizon, world.w, world.y + world.h - horizon), VerticalGradient(horizon, Hex(0x4b4466), world.y + world.h, Hex(0x1f1b2e)));
    // Seen from the left of the track: the rails run off to the right.
    const Vec2 vanish = {subject.x + subject.w * 0.74f, horizon};
    const float centre = subject.x + subject.w * 0.42f;
    const float bottom = world.y + world.h;
    const float gauge = subject.w * 0.3f;
    // Follows the track's middle line: t = 0 is the bottom edge of the picture and t = 1 the
    // vanishing point.
    auto along = [&](float t) { return centre + (vanish.x - centre) * t; };
    // Sleepers closer together towards the horizon, then the rails.
    for (int i = 0; i < 16; ++i) {
        const float t = std::pow(i / 16.0f, 1.7f);
        const float y = bottom - (bottom - horizon) * t;
        const float half = gauge * 1.2f * (1 - t);
        c.Fill(Rect(along(t) - half, y - world.H(0.012f) * (1 - t), half * 2, world.H(0.014f) * (1 - t) + 1), Hex(0x6d5a4b));
    }
    for (float side : {-1.0f, 1.0f}) {
        const Vec2 foot = {centre + side * gauge, bottom};
        c.Fill(Contour{{foot.x - world.H(0.012f), foot.y}, {foot.x + world.H(0.012f), foot.y}, {vanish.x + side * 1.5f, vanish.y},
                       {vanish.x + side * 0.5f, vanish.y}},
               Hex(0xcfd8dc));
    }
    // The platform and its yellow edge on the left.
    const Vec2 edgeFoot = {centre - gauge * 1.9f, bottom};
    c.Fill(Contour{{world.x, bottom}, edgeFoot, {vanish.x - world.H(0.02f), horizon}, {world.x, horizon}}, Hex(0x2a2540));
    c.Fill(Contour{edgeFoot, {edgeFoot.x + world.H(0.03f), bottom}, {vanish.x - world.H(0.018f), horizon}, {vanish.x - world.H(0.02f), horizon}},
           Hex(0xffd54f));

    // The train: its right side running back to the horizon, then its face.
    const float w = subject.w * 0.5f, h = subject.h * 0.78f;
    // The train's foot is at 90 per cent of the subject box and its top at 12 per cent, from the
    // height of 78 per cent.
    const float x = centre - w / 2, y = subject.y + subject.h * 0.9f - h;
    Glow(c, {centre, y + h * 0.85f}, w * 0.9f, Hex(0xfff8e1, 0.25f));
    // Moves a point of the train's front along its line to the vanishing point. Using the same t
    // for a top and a bottom point gives an upright edge in perspective, so walls, windows and
    // stripe all agree.
    const auto towards = [&](Vec2 p, float t) { return Vec2{p.x + (vanish.x - p.x) * t, p.y + (vanish.y - p.y) * t}; };
    // The side wall starts a little inside the face's right edge. The face is painted later and
    // covers that overlap, so no gap opens at its rounded corners.
    const Vec2 topFront = {x + w * 0.94f, y + h * 0.05f}, bottomFront = {x + w * 0.97f, y + h * 0.97f};
    c.Fill(Contour{topFront, towards(topFront, 0.6f), towards(bottomFront, 0.6f), bottomFront},
           HorizontalGradient(x + w, Hex(0xaeb9c5), vanish.x, Hex(0x59636e)));
    for (int i = 0; i < 4; ++i) {
        // The last window spans t from 0.45 to 0.53, which stays inside the wall that ends at 0.6.
        const float t0 = 0.06f + i * 0.13f, t1 = t0 + 0.08f;
        const Vec2 a = {topFront.x, y + h * 0.2f}, b = {topFront.x, y + h * 0.5f};
        c.Fill(Contour{towards(a, t0), towards(a, t1), towards(b, t1), towards(b, t0)}, Hex(0x1b2547));
    }
    const Vec2 stripeTop = {x + w * 0.95f, y + h * 0.62f}, stripeBottom = {x + w * 0.95f, y + h * 0.71f};
    c.Fill(Contour{stripeTop, towards(stripeTop, 0.6f), towards(stripeBottom, 0.6f), stripeBottom}, Mix(Hex(game.accent), Hex(0), 0.3f));
    c.Fill(RoundRect(x, y, w, h, w * 0.16f), VerticalGradient(y, Hex(0xf5f7fa), y + h, Hex(0x9aa5b1)));
    // The accent band runs from 0.62 to 0.71 of the height, the same limits as the darker stripe
    // on the side, so that the two join at the corner. A change to one needs the other.
    c.Fill(Rect(x, y + h * 0.62f, w, h * 0.09f), Hex(game.accent));
    c.Fill(RoundRect(x + w * 0.2f, y + h * 0.05f, w * 0.6f, h * 0.09f, h * 0.02f), Hex(0x111111));
    for (int i = 0; i < 9; ++i) c.Fill(Ellipse(x + w * (0.27f + i * 0.058f), y + h * 0.095f, h * 0.012f, h * 0.012f), Hex(0xffab40));
    c.Fill(Contour{{x + w * 0.1f, y + h * 0.18f}, {x + w * 0.9f, y + h * 0.18f}, {x + w * 0.86f, y + h * 0.55f}, {x + w * 0.14f, y + h * 0.55f}},
           VerticalGradient(y + h * 0.18f, Hex(0x2b3a67), y + h * 0.55f, Hex(0x0f1630)));
    c.Fill(Contour{{x + w * 0.55f, y + h * 0.18f}, {x + w * 0.68f, y + h * 0.18f}, {x + w * 0.42f, y + h * 0.55f}, {x + w * 0.29f, y + h * 0.55f}}, Hex(0xffffff, 0.12f));
    for (float side : {0.2f, 0.8f}) {
        const Vec2 lamp = {x + w * side, y + h * 0.8f};
        Glow(c, lamp, w * 0.22f, Hex(0xfff8e1, 0.6f));
        c.Fill(Ellipse(lamp.x, lamp.y, w * 0.06f, w * 0.06f), Hex(0xfffde7));
    }
    c.Fill(RoundRect(x + w * 0.05f, y + h * 0.9f, w * 0.9f, h * 0.1f, h * 0.03f), Hex(0x263238));
}

// Sunset on the bay, a ferry steaming past with gulls overhead.
void FerryScene(Painter& c, Box world, Box subject, const PromotedGame& game) {
    const float horizon = world.y + world.h * 0.6f;
    c.Fill(Rect(world.x, world.y, world.w, world.h), VerticalGradient(world.y, Hex(game.skyTop), horizon, Hex(game.skyBottom)));
    // The sun's centre is 0.05 of the height above the horizon and its radius is 0.14, so the
    // water, filled after it, hides the lower part and leaves a setting sun.
    const Vec2 sun = {world.x + world.w * 0.86f, horizon - world.H(0.05f)};
    Glow(c, sun, world.H(0.42f), Hex(0xffe0a3, 0.5f));
    c.Fill(Ellipse(sun.x, sun.y, world.H(0.14f), world.H(0.14f)), VerticalGradient(sun.y - world.H(0.14f), Hex(0xfff6c8), sun.y + world.H(0.14f), Hex(0xffa94d)));
    c.Fill(Rect(world.x, horizon, world.w, world.y + world.h - horizon), VerticalGradient(horizon, Hex(0x2f6690), world.y + world.h, Hex(0x0b2742)));
    for (int i = 0; i < 14; ++i) {
        const float y = horizon + world.H(0.012f) + i * world.H(0.02f);
        // The reflection narrows from full width to 35 per cent over the 14 strips, with noise
        // making the edge uneven. Its alpha falls from 0.8 to about 0.22, so it stays positive to
        // the last strip.
        const float half = world.H(0.13f) * (1 - i / 20.0f) * (0.6f + 0.4f * Noise(300 + i));
        c.Fill(Ellipse(sun.x, y, half, world.H(0.005f) + 0.6f), Hex(0xffd27f, 0.8f - i * 0.045f));
    }
    for (int i = 0; i < 40; ++i) {
        const float wx = world.x + world.w * Noise(500 + i);
        const float wy = horizon + (world.y + world.h - horizon) * (0.15f + 0.85f * Noise(600 + i));
        // Runs from 0 at the horizon to 1 at the bottom edge, so near ripples are drawn larger
        // than far ones. The constants added to the radii keep distant ripples from vanishing.
        const float depth = (wy - horizon) / (world.y + world.h - horizon);
        c.Fill(Ellipse(wx, wy, world.H(0.035f) * depth + 2, world.H(0.003f) * depth + 0.6f), Hex(0xffffff, 0.25f));
    }

    Frame f{subject.x + subject.w * 0.04f, world.y + world.h * 0.82f, subject.w * 0.9f};
    // The hull reaches down to v = -0.02, below the frame's ground line. The red lower hull
    // follows its slanted ends, and the foam further down is centred on that same bottom edge.
    c.Fill(f.Poly({{0.0f, 0.17f}, {0.09f, -0.02f}, {0.92f, -0.02f}, {1.0f, 0.19f}}), VerticalGradient(f.P(0, 0.19f).y, Hex(0xfafafa), f.P(0, -0.02f).y, Hex(0xcfd8dc)));
    c.Fill(f.Poly({{0.045f, 0.075f}, {0.09f, -0.02f}, {0.92f, -0.02f}, {0.965f, 0.085f}}), Hex(0xc62828));
    c.Fill(f.Box(0.12f, 0.17f, 0.86f, 0.26f), Hex(0xf5f5f5));
    c.Fill(f.Box(0.22f, 0.26f, 0.72f, 0.33f), Hex(0xeeeeee));
    c.Fill(f.Box(0.58f, 0.33f, 0.72f, 0.39f), Hex(0xe0e0e0));
    c.Fill(f.Box(0.60f, 0.35f, 0.70f, 0.375f), Hex(0x1e3a5f));
    for (int i = 0; i < 12; ++i) c.Fill(f.Box(0.15f + i * 0.058f, 0.20f, 0.185f + i * 0.058f, 0.235f), Hex(0x1e3a5f));
    for (int i = 0; i < 8; ++i) c.Fill(f.Box(0.25f + i * 0.058f, 0.285f, 0.28f + i * 0.058f, 0.31f), Hex(0x1e3a5f));
    c.Fill(f.Poly({{0.38f, 0.33f}, {0.40f, 0.47f}, {0.49f, 0.47f}, {0.49f, 0.33f}}), Hex(game.accent));
    c.Fill(f.Box(0.40f, 0.44f, 0.49f, 0.47f), Hex(0x212121));
    for (int i = 0; i < 4; ++i) {
        // The puffs drift up and to the left, away from the bow at u = 1, and grow while they
        // fade: radius 0.03 to 0.066 of the length, alpha 0.4 down to 0.16.
        const Vec2 p = f.P(0.38f - i * 0.06f, 0.52f + i * 0.05f);
        Glow(c, p, f.L(0.03f + 0.012f * i), Hex(0xeceff1, 0.4f - i * 0.08f));
    }
    // Foam along the waterline.
    for (int i = 0; i < 12; ++i) {
        const Vec2 p = f.P(0.1f + i * 0.075f, -0.02f);
        c.Fill(Ellipse(p.x, p.y, f.L(0.05f), f.L(0.008f)), Hex(0xffffff, 0.5f));
    }
    // Gulls.
    for (int i = 0; i < 4; ++i) {
        const Vec2 g = {subject.x + subject.w * (0.2f + 0.2f * i + 0.05f * Noise(700 + i)), subject.y + subject.h * (0.08f + 0.12f * Noise(710 + i))};
        const float s = f.L(0.03f) * (0.7f + 0.5f * Noise(720 + i));
        c.Fill(Line({g.x - s, g.y - s * 0.35f}, g, s * 0.16f), Hex(0x263238));
        c.Fill(Line(g, {g.x + s, g.y - s * 0.35f}, s * 0.16f), Hex(0x263238));
    }
}

void Centred(Painter& c, const Font& font, std::string_view text, float cx, float baseline, float px, Color color) {
    c.Text(font, text, cx - font.Width(text, px) / 2, baseline, px, color);
}

// The shadow's offset grows with the text size, about 4 pixels right and 5 down for a title at
// 104. The dark copy must come first, or it would cover the text.
void Shadowed(Painter& c, const Font& font, std::string_view text, float x, float baseline, float px, Color color) {
    c.Text(font, text, x + px * 0.04f, baseline + px * 0.05f, px, Hex(0, 0.45f));
    c.Text(font, text, x, baseline, px, color);
}

// There is always one line more than there are newlines: "TAXI\nRUSH" gives two, an empty text
// gives one empty line, and a trailing newline adds an empty line at the end.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) lines.push_back(text.substr(start, nl - start));
    lines.push_back(text.substr(start));
    return lines;
}

// Weighted brightness, with green counting most. DrawPoster puts dark text on accents above 0.6:
// the taxi's yellow gives about 0.79 and gets dark text, the tow truck's blue gives about 0.47 and
// gets white.
float Luminance(Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

}  // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// can be kept. The package becomes the file name of both pictures, and a newline in the title
// starts a new line on the poster.
const std::vector<PromotedGame>& SampleGames() {
    static const std::vector<PromotedGame> games = {
        {"com.citybus.taxirush", "TAXI\nRUSH", "Beat the meter across the city", 0x0b1033, 0x4a2377, 0xffc928, TaxiScene},
        {"com.citybus.towtruck", "TOW TRUCK\nHERO", "Clear the roads before rush hour", 0xff6a5b, 0xffc878, 0x1e88e5, TowTruckScene},
        {"com.citybus.metrotrain", "METRO\nDRIVER", "Every station, right on time", 0x1d2b64, 0xf3a8c0, 0x00bfa5, MetroScene},
        {"com.citybus.harbourferry", "HARBOUR\nFERRY", "Sail the bay from dawn to dusk", 0x3a6186, 0xf8b195, 0xff7043, FerryScene},
    };
    return games;
}

platform::Texture2D DrawIcon(const PromotedGame& game) {
    platform::FloatImage picture(kIconSize, kIconSize);
    Painter art(picture);
    const Box world{0, 0, kIconSize, kIconSize};
    game.scene(art, world, {10, 28, kIconSize - 20.0f, kIconSize - 40.0f}, game);
    // A faint gloss: the ellipse's centre lies above the picture, and its lower edge reaches 27
    // per cent of the way down in the middle.
    art.Fill(Ellipse(kIconSize * 0.5f, -kIconSize * 0.35f, kIconSize * 0.9f, kIconSize * 0.62f), Hex(0xffffff, 0.10f));
    // Rounded corners on transparent, as store icons are.
    platform::FloatImage mask(kIconSize, kIconSize);
    Painter(mask).Fill(RoundRect(0, 0, kIconSize, kIconSize, kIconSize * 0.22f), Hex(0xffffff));
    platform::Texture2D icon = picture.ToTexture();
    const platform::Texture2D cut = mask.ToTexture();
    // Index 3 is the first alpha byte of the RGBA pixels, and steps of 4 visit the others. The
    // product of two bytes over 255 keeps full alpha inside the mask, gives 0 outside and scales
    // the smooth edge between: 255 with a mask of 128 gives 128. Colours are left alone because
    // the alpha is straight.
    for (std::size_t i = 3; i < icon.MutablePixels().size(); i += 4) {
        icon.MutablePixels()[i] = static_cast<std::uint8_t>(icon.Pixels()[i] * cut.Pixels()[i] / 255);
    }
    return icon;
}

platform::Texture2D DrawPoster(const PromotedGame& game, const Font& font) {
    platform::FloatImage picture(kPosterWidth, kPosterHeight);
    Painter c(picture);
    const Box world{0, 0, kPosterWidth, kPosterHeight};
    // The subject box keeps the vehicle to the right of the text, though both overlap between x =
    // 560 and 760, where the shade below fades to nothing.
    game.scene(c, world, {560, 110, 680, 560}, game);
    // A shade behind the text so the title reads on any scene.
    c.Fill(Rect(0, 0, 760, kPosterHeight), HorizontalGradient(0, Hex(0x000000, 0.62f), 760, Hex(0x000000, 0)));

    const Color accent = Hex(game.accent);
    const float left = 72;
    c.Fill(RoundRect(left, 96, 214, 44, 22), accent);
    Centred(c, font, "NEW GAME", left + 107, 127, 24, Luminance(accent) > 0.6f ? Hex(0x1a1a1a) : Hex(0xffffff));
    float baseline = 250;
    for (const std::string& line : Lines(game.title)) {
        Shadowed(c, font, line, left, baseline, 104, Hex(0xffffff));
        // The running baseline places all that follows. A title of two lines is set at 250 and 354
        // and leaves 458, which puts the tagline at 464, the stars at 534 and the button's top at
        // 570. Each further title line pushes them down by 104.
        baseline += 104;
    }
    Shadowed(c, font, game.tagline, left, baseline + 6, 34, Hex(0xf2f2f2));
    c.Text(font, "★★★★★", left, baseline + 76, 40, Hex(0xffd54f));
    // The rating starts 14 pixels after the stars, so the string and size measured here must match
    // those drawn on the line before.
    c.Text(font, "4.8", left + font.Width("★★★★★", 40) + 14, baseline + 74, 32, Hex(0xffffff));

    const float buttonY = baseline + 112;
    c.Fill(RoundRect(left + 3, buttonY + 6, 340, 86, 43), Hex(0, 0.35f));
    c.Fill(RoundRect(left, buttonY, 340, 86, 43),
           VerticalGradient(buttonY, Mix(accent, Hex(0xffffff), 0.25f), buttonY + 86, Mix(accent, Hex(0), 0.15f)));
    Centred(c, font, "PLAY FREE", left + 170, buttonY + 57, 40, Luminance(accent) > 0.6f ? Hex(0x1a1a1a) : Hex(0xffffff));
    return picture.ToTexture();
}

std::vector<std::uint8_t> EncodeJpeg(const platform::Texture2D& picture, int quality) {
    // JPEG has no alpha: the picture goes out as RGB.
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(picture.Width()) * picture.Height() * 3);
    // Takes three bytes of every four and drops the alpha without blending, so the colours come
    // out right just for an opaque picture. The posters are opaque, since each scene first fills
    // the whole world box.
    for (std::size_t i = 0; i + 3 < picture.Pixels().size(); i += 4) {
        rgb.insert(rgb.end(), picture.Pixels().begin() + static_cast<long>(i), picture.Pixels().begin() + static_cast<long>(i) + 3);
    }
    std::vector<std::uint8_t> out;
    stbi_write_jpg_to_func(
        [](void* context, void* data, int size) {
            // The encoder hands over its output in pieces, so each call appends to the vector
            // passed as the context.
            auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
            bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
        },
        &out, picture.Width(), picture.Height(), 3, rgb.data(), quality);
    return out;
}

bool WritePromoArt(const std::filesystem::path& makerFolder, std::string* error) {
    // Returns false so that a failing step can report and leave in one statement; the caller may
    // pass a null error when it does not want the reason.
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    // The font is checked before folders are made, so a missing font leaves the maker's folder
    // untouched.
    const Font font(kTitleFont);
    if (!font.Ok()) return fail(std::string("cannot read the font ") + kTitleFont + " (Debian package fonts-dejavu-core)");
    const auto icons = makerFolder / "CrossPromotion" / "Icons";
    const auto posters = makerFolder / "CrossPromotion" / "Interstitials";
    std::error_code ec;
    // Existing folders are no error here. The error code is not examined; the writes below decide
    // the result.
    std::filesystem::create_directories(icons, ec);
    std::filesystem::create_directories(posters, ec);
    for (const PromotedGame& game : SampleGames()) {
        std::string why;
        // The first failure ends the run, and pictures already written stay on disk.
        if (!platform::EncodePng(DrawIcon(game), icons / (game.package + ".png"), &why)) return fail(why);
        const std::vector<std::uint8_t> jpeg = EncodeJpeg(DrawPoster(game, font));
        const auto path = posters / (game.package + ".jpg");
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
        // A stream that could not be opened stays in its failed state through the write, so this
        // one test covers both cases.
        if (!out) return fail("cannot write " + path.string());
    }
    return true;
}

}  // namespace examples
