/*
 * Draws small advertising scenes from code and encodes them in memory. A variant number selects a
 * row of kGames, whose packed colours are unpacked to floats and shaded with Mix and Scale. Each
 * picture is painted back to front on a FloatImage: background fill, sun, vehicle, then text.
 * Encode then turns the finished image into PNG or JPEG bytes. Positions and sizes are fractions
 * of the picture's dimensions, so a scene keeps its layout at other resolutions.
 */
#include "tests/support/promo_art.h"

#include <stb_image_write.h>

#include <cmath>
#include <vector>

#include "platform/image/float_image.h"
#include "platform/image/painter.h"

namespace citybus::test {
namespace {

using platform::Color;
using platform::Painter;

// Unpacks 0xRRGGBB into opaque floats from 0 to 1: 0xf08a4b has red 0xf0 = 240, which becomes
// about 0.94.
Color FromHex(std::uint32_t c) {
    return {((c >> 16) & 0xff) / 255.0f, ((c >> 8) & 0xff) / 255.0f, (c & 0xff) / 255.0f, 1};
}
// Linear blend where t = 0 gives a and t = 1 gives b; t is not clamped, and the result is opaque.
Color Mix(Color a, Color b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, 1}; }
Color Scale(Color a, float k) { return {a.r * k, a.g * k, a.b * k, 1}; }

/// DejaVu Sans Bold, read once.
const platform::Font& TitleFont() {
    static const platform::Font font("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    return font;
}

// The columns are title, sky, ground and body. Adding a row changes the modulus in PromoGameFor,
// and so which game a variant beyond the table picks.
const PromoGame kGames[] = {
    {"TRUCK RALLY", 0xf08a4b, 0x6b3e2e, 0xd7262e},
    {"TAXI RUSH", 0x4ba3f0, 0x2f5d3a, 0xf2c230},
    {"FARM TRACTOR", 0x9ad8f5, 0x4f8a2b, 0x2f9c4a},
    {"POLICE CHASE", 0x2b3a6b, 0x30343c, 0x2a6fdb},
};

/// A side view of a vehicle `w` wide standing on `ground`, its left end at x.
void Vehicle(Painter& p, float x, float ground, float w, Color body) {
    // Everything scales from w: at w = 100 the body is 36 high and a wheel has radius 11. The
    // body's underside sits 6.6 above the ground, while the wheels, centred one radius up, touch
    // it.
    const float h = w * 0.36f, wheel = w * 0.11f;
    p.RoundedRect(x, ground - h - wheel * 0.6f, x + w, ground - wheel * 0.6f, h * 0.22f, body);
    p.RoundedRect(x + w * 0.18f, ground - h * 1.62f - wheel * 0.6f, x + w * 0.72f, ground - h * 0.9f, h * 0.2f, Scale(body, 0.85f));
    p.RoundedRect(x + w * 0.24f, ground - h * 1.5f - wheel * 0.6f, x + w * 0.44f, ground - h * 1.02f, h * 0.08f, {0.75f, 0.9f, 1.0f});
    p.RoundedRect(x + w * 0.48f, ground - h * 1.5f - wheel * 0.6f, x + w * 0.66f, ground - h * 1.02f, h * 0.08f, {0.75f, 0.9f, 1.0f});
    p.RoundedRect(x + w * 0.9f, ground - h * 0.9f, x + w * 0.99f, ground - h * 0.7f, h * 0.05f, {1.0f, 0.95f, 0.6f});
    // The wheels come after the body so that they cover its lower edge.
    for (float cx : {x + w * 0.22f, x + w * 0.78f}) {
        p.Circle(cx, ground - wheel, wheel, {0.08f, 0.08f, 0.1f});
        p.Circle(cx, ground - wheel, wheel * 0.45f, {0.7f, 0.72f, 0.75f});
    }
}

// The stb writers hand over the file in chunks through the callback, which appends each one to
// out. Quality matters for JPEG alone; PNG callers pass 0.
std::string Encode(const platform::FloatImage& picture, bool jpeg, int quality) {
    std::string out;
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    };
    // Opaque pictures: the files carry RGB.
    const platform::Texture2D rgba = picture.ToTexture();
    std::vector<std::uint8_t> rgb;
    rgb.reserve(rgba.Pixels().size() / 4 * 3);
    // Copies three bytes of every four, dropping alpha: pixel 2 starts at byte 8 in the source and
    // lands at byte 6.
    for (std::size_t i = 0; i + 3 < rgba.Pixels().size(); i += 4)
        rgb.insert(rgb.end(), rgba.Pixels().begin() + static_cast<long>(i), rgba.Pixels().begin() + static_cast<long>(i) + 3);
    const int w = picture.Width(), h = picture.Height();
    if (jpeg) stbi_write_jpg_to_func(append, &out, w, h, 3, rgb.data(), quality);
    else stbi_write_png_to_func(append, &out, w, h, 3, rgb.data(), w * 3);
    return out;
}

}  // namespace

const PromoGame& PromoGameFor(int variant) {
    const int n = static_cast<int>(std::size(kGames));
    // The remainder of a negative number is negative in C++, so n is added before the second
    // modulo: with 4 games, -1 gives -1, then 3, the last row.
    return kGames[((variant % n) + n) % n];
}

std::string PromoIconPng(int size, int variant) {
    const PromoGame& game = PromoGameFor(variant);
    const Color sky = FromHex(game.sky), ground = FromHex(game.ground);
    platform::FloatImage picture(size, size);
    Painter p(picture);
    const float s = static_cast<float>(size);
    // The sky fills the top 68% and the gradient runs over the full height, so it is cut off at
    // the horizon 0.68 of the way to its darker end.
    p.Fill([&](float, float y) { return y < s * 0.68f ? Mix(Scale(sky, 1.1f), Scale(sky, 0.7f), y / s) : ground; });
    p.Circle(s * 0.78f, s * 0.22f, s * 0.1f, {1.0f, 0.95f, 0.75f});
    Vehicle(p, s * 0.12f, s * 0.8f, s * 0.76f, FromHex(game.body));
    // The title's initial in a corner, as store icons carry their brand.
    p.Text(TitleFont(), game.title.substr(0, 1), s * 0.08f, s * 0.3f, s * 0.26f, {1, 1, 1});
    return Encode(picture, false, 0);
}

std::string PromoPictureJpeg(int width, int height, int variant, int quality) {
    const PromoGame& game = PromoGameFor(variant);
    const Color sky = FromHex(game.sky), ground = FromHex(game.ground), body = FromHex(game.body);
    platform::FloatImage picture(width, height);
    Painter p(picture);
    const float w = static_cast<float>(width), h = static_cast<float>(height), horizon = h * 0.58f;
    p.Fill([&](float x, float y) {
        if (y < horizon) {
            // Sky with a soft glow round the sun, and far hills.
            const float glow = std::exp(-std::hypot(x - w * 0.78f, y - h * 0.24f) / (w * 0.18f));
            Color c = Mix(Scale(sky, 1.15f), Scale(sky, 0.75f), y / horizon);
            c = Mix(c, {1.0f, 0.96f, 0.8f}, 0.6f * glow);
            // The two sines move the ridge between 0.02 h and 0.18 h above the horizon, so the
            // hills do not dip below it; variant shifts the phase of the broader wave.
            const float hill = horizon - h * (0.1f + 0.05f * std::sin(x / w * 9.0f + variant) + 0.03f * std::sin(x / w * 23.0f));
            if (y > hill) c = Mix(Scale(ground, 0.8f), Scale(sky, 0.6f), 0.35f);
            return c;
        }
        // The ground, with a road running to the horizon.
        const float t = (y - horizon) / (h - horizon);
        // The road's half width grows from 4% of the picture at the horizon to 46% at the bottom
        // edge, which gives the perspective.
        const float half = w * (0.04f + 0.42f * t), centre = w * 0.5f;
        Color c = Mix(Scale(ground, 0.9f), Scale(ground, 1.15f), t);
        if (std::abs(x - centre) < half) {
            c = Mix(Color{0.25f, 0.26f, 0.29f}, Color{0.17f, 0.18f, 0.2f}, t);
            // The power below 1 changes fastest near t = 0, so dashes are short at the horizon and
            // lengthen towards the viewer. Of 14 periods, the first half of each is painted.
            const float stripe = std::fmod(std::pow(t, 0.35f) * 14.0f, 1.0f);
            if (std::abs(x - centre) < half * 0.025f && stripe < 0.5f) c = {0.95f, 0.9f, 0.6f};
            if (std::abs(std::abs(x - centre) - half * 0.93f) < half * 0.02f) c = {0.9f, 0.9f, 0.9f};
        }
        return c;
    });
    p.Circle(w * 0.78f, h * 0.24f, h * 0.07f, {1.0f, 0.97f, 0.85f});
    Vehicle(p, w * 0.5f, h * 0.9f, w * 0.42f, body);

    // Title with a drop shadow, and a strap line.
    const float size = h * 0.13f;
    // The shadow is drawn first, offset right and down by a share of the text size, so that the
    // white title lands on top of it.
    p.Text(TitleFont(), game.title, w * 0.06f + size * 0.05f, h * 0.2f + size * 0.06f, size, {0.05f, 0.05f, 0.08f});
    p.Text(TitleFont(), game.title, w * 0.06f, h * 0.2f, size, {1, 1, 1});
    const std::string strap = "PLAY FREE NOW";
    const float strapSize = h * 0.05f;
    // The box is the measured text width plus 0.9 of the text size, and the text starts 0.45 in,
    // leaving equal margins left and right.
    p.RoundedRect(w * 0.06f, h * 0.25f, w * 0.06f + TitleFont().Width(strap, strapSize) + strapSize * 0.9f, h * 0.25f + strapSize * 1.5f,
          strapSize * 0.4f, Scale(body, 0.9f));
    p.Text(TitleFont(), strap, w * 0.06f + strapSize * 0.45f, h * 0.25f + strapSize * 1.12f, strapSize, {1, 1, 1});
    return Encode(picture, true, quality);
}

std::string SolidPng(int width, int height, std::uint32_t rgb) {
    platform::FloatImage picture(width, height);
    Painter p(picture);
    const Color c = FromHex(rgb);
    p.Fill(c);
    return Encode(picture, false, 0);
}

}  // namespace citybus::test
