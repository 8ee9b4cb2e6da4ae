/*
 * Paints made-up game adverts in memory and returns them as PNG or JPEG bytes. Picture keeps float
 * RGB pixels; discs, boxes and glyphs are each expressed as a coverage function that Blend clips
 * to the canvas and mixes in, so later calls paint over earlier ones and drawing order matters.
 * The public functions pick a title and palette by variant, fill a background, add the sun,
 * vehicle and lettering, and hand the result to Encode. Nothing is random, but lettering depends
 * on a system font file and is left out when that cannot be read.
 */
#include "tests/support/promo_art.h"

#include <stb_image_write.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "platform/image/texture.h"

namespace citybus::test {
namespace {

// Channels run nominally from 0 to 1 but may exceed 1 while drawing, for example after Scale by
// 1.15; Rgb8 clamps them at the end.
struct Rgb {
    float r, g, b;
};

// 0xf08a4b becomes 240/255, 138/255 and 75/255, about 0.94, 0.54 and 0.29. Bits above the low 24
// are ignored.
Rgb FromHex(std::uint32_t c) {
    return {((c >> 16) & 0xff) / 255.0f, ((c >> 8) & 0xff) / 255.0f, (c & 0xff) / 255.0f};
}
Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb Scale(Rgb a, float k) { return {a.r * k, a.g * k, a.b * k}; }

class Picture {
public:
    // The width is widened before multiplying, so the product is not computed in int. Pixels start
    // black.
    Picture(int w, int h) : w_(w), h_(h), px_(static_cast<std::size_t>(w) * h) {}
    int w() const { return w_; }
    int h() const { return h_; }

    void Fill(const std::function<Rgb(float x, float y)>& f) {
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) px_[Index(x, y)] = f(x + 0.5f, y + 0.5f);
    }
    /// Blends `colour` where `coverage(x, y)` (0..1) says, inside the box.
    void Blend(int x0, int y0, int x1, int y1, Rgb colour, const std::function<float(float, float)>& coverage) {
        // The box excludes its right and bottom edges and is clipped to the canvas, so shapes may
        // hang over the border.
        for (int y = std::max(0, y0); y < std::min(h_, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(w_, x1); ++x) {
                // Callers may return raw distances far outside 0..1; the clamp turns them into
                // full or no cover.
                const float a = std::clamp(coverage(x + 0.5f, y + 0.5f), 0.0f, 1.0f);
                if (a > 0) px_[Index(x, y)] = Mix(px_[Index(x, y)], colour, a);
            }
    }
    void Disc(float cx, float cy, float r, Rgb c) {
        // Cover is the distance inside the rim plus 0.5, giving a soft edge one pixel wide. With r
        // = 10, a pixel centre 9.8 away gets 0.7 and one 10.5 away gets 0. The box is padded so
        // that this edge is not cut off.
        Blend(int(cx - r - 1), int(cy - r - 1), int(cx + r + 2), int(cy + r + 2), c,
              [=](float x, float y) { return r - std::hypot(x - cx, y - cy) + 0.5f; });
    }
    void Box(float x0, float y0, float x1, float y1, float radius, Rgb c) {
        const float hx = (x1 - x0) / 2, hy = (y1 - y0) / 2, cx = x0 + hx, cy = y0 + hy;
        Blend(int(x0) - 1, int(y0) - 1, int(x1) + 2, int(y1) + 2, c, [=](float x, float y) {
            // Signed distance to a rounded rectangle, measured from an inner one shrunk by the
            // radius. With hx = 10, hy = 5 and radius 2, a point 10 right of the centre has qx = 2
            // and qy = -3, so d = 0 and the cover is 0.5, exactly on the edge.
            const float qx = std::abs(x - cx) - (hx - radius), qy = std::abs(y - cy) - (hy - radius);
            const float d = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - radius;
            return 0.5f - d;
        });
    }
    /// Text in DejaVu Sans Bold, `pixels` high, from the baseline's left end.
    void Write(const std::string& text, float left, float baseline, float pixels, Rgb c) {
        const std::vector<unsigned char>& ttf = Font();
        if (ttf.empty()) return;
        stbtt_fontinfo font;
        if (!stbtt_InitFont(&font, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) return;
        const float scale = stbtt_ScaleForPixelHeight(&font, pixels);
        float x = left;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Each byte is taken as one code point, so text should be ASCII; a multi-byte UTF-8
            // character would draw as several glyphs.
            const int cp = static_cast<unsigned char>(text[i]);
            int advance = 0, lsb = 0;
            stbtt_GetCodepointHMetrics(&font, cp, &advance, &lsb);
            int bw = 0, bh = 0, xoff = 0, yoff = 0;
            unsigned char* bitmap = stbtt_GetCodepointBitmap(&font, scale, scale, cp, &bw, &bh, &xoff, &yoff);
            // A glyph with no outline, such as a space, has no bitmap but still moves the pen
            // below.
            if (bitmap) {
                // Only the drawing position is rounded. The pen x keeps its fraction, so rounding
                // errors do not add up along the line.
                const int ox = static_cast<int>(std::lround(x)) + xoff, oy = static_cast<int>(std::lround(baseline)) + yoff;
                Blend(ox, oy, ox + bw, oy + bh, c, [&](float px, float py) {
                    // Blend passes pixel centres, and truncation recovers the pixel: with ox = 10,
                    // px = 12.5 reads column 2. The box given to Blend matches the bitmap, which
                    // keeps the index in range.
                    return bitmap[(static_cast<int>(py) - oy) * bw + (static_cast<int>(px) - ox)] / 255.0f;
                });
                stbtt_FreeBitmap(bitmap, nullptr);
            }
            x += advance * scale;
            if (i + 1 < text.size())
                x += stbtt_GetCodepointKernAdvance(&font, cp, static_cast<unsigned char>(text[i + 1])) * scale;
        }
    }
    float TextWidth(const std::string& text, float pixels) {
        const std::vector<unsigned char>& ttf = Font();
        stbtt_fontinfo font;
        if (ttf.empty() || !stbtt_InitFont(&font, ttf.data(), 0)) return 0;
        const float scale = stbtt_ScaleForPixelHeight(&font, pixels);
        float w = 0;
        for (unsigned char ch : text) {
            int advance = 0, lsb = 0;
            stbtt_GetCodepointHMetrics(&font, ch, &advance, &lsb);
            // Sums advances without the kerning that Write applies, so the two widths can differ
            // slightly.
            w += advance * scale;
        }
        return w;
    }
    std::vector<std::uint8_t> Rgb8() const {
        std::vector<std::uint8_t> out(px_.size() * 3);
        // Adding 0.5 rounds to nearest: 0.25 gives 64.25 and is stored as 64, while 1.0 gives
        // 255.5 and still fits as 255.
        auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        for (std::size_t i = 0; i < px_.size(); ++i) {
            out[i * 3] = byte(px_[i].r), out[i * 3 + 1] = byte(px_[i].g), out[i * 3 + 2] = byte(px_[i].b);
        }
        return out;
    }

private:
    std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * w_ + x; }
    static const std::vector<unsigned char>& Font() {
        // Read once, on first use. A missing file leaves an empty vector that is kept for the rest
        // of the run.
        static const std::vector<unsigned char> bytes = [] {
            std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", std::ios::binary);
            return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }();
        return bytes;
    }
    int w_, h_;
    std::vector<Rgb> px_;
};

// The table's length is the modulus in PromoGameFor, so adding an entry changes the game that some
// variants select.
const PromoGame kGames[] = {
    {"TRUCK RALLY", 0xf08a4b, 0x6b3e2e, 0xd7262e},
    {"TAXI RUSH", 0x4ba3f0, 0x2f5d3a, 0xf2c230},
    {"FARM TRACTOR", 0x9ad8f5, 0x4f8a2b, 0x2f9c4a},
    {"POLICE CHASE", 0x2b3a6b, 0x30343c, 0x2a6fdb},
};

/// A side view of a vehicle `w` wide standing on `ground`, its left end at x.
void Vehicle(Picture& p, float x, float ground, float w, Rgb body) {
    // Everything scales with w: at w = 100 the body is 36 high and the wheel radius 11. The body's
    // underside sits 6.6 above the ground, and the cabin reaches 10.2 below the body's top,
    // leaving no gap.
    const float h = w * 0.36f, wheel = w * 0.11f;
    p.Box(x, ground - h - wheel * 0.6f, x + w, ground - wheel * 0.6f, h * 0.22f, body);
    p.Box(x + w * 0.18f, ground - h * 1.62f - wheel * 0.6f, x + w * 0.72f, ground - h * 0.9f, h * 0.2f, Scale(body, 0.85f));
    p.Box(x + w * 0.24f, ground - h * 1.5f - wheel * 0.6f, x + w * 0.44f, ground - h * 1.02f, h * 0.08f, {0.75f, 0.9f, 1.0f});
    p.Box(x + w * 0.48f, ground - h * 1.5f - wheel * 0.6f, x + w * 0.66f, ground - h * 1.02f, h * 0.08f, {0.75f, 0.9f, 1.0f});
    p.Box(x + w * 0.9f, ground - h * 0.9f, x + w * 0.99f, ground - h * 0.7f, h * 0.05f, {1.0f, 0.95f, 0.6f});
    // Wheels come last to cover the body's lower edge; centred one radius up, they just touch the
    // ground.
    for (float cx : {x + w * 0.22f, x + w * 0.78f}) {
        p.Disc(cx, ground - wheel, wheel, {0.08f, 0.08f, 0.1f});
        p.Disc(cx, ground - wheel, wheel * 0.45f, {0.7f, 0.72f, 0.75f});
    }
}

std::string Encode(const Picture& p, bool jpeg, int quality) {
    std::string out;
    // stb may deliver the image in several chunks, so each is appended to the string passed as
    // context.
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    };
    const std::vector<std::uint8_t> rgb = p.Rgb8();
    if (jpeg) stbi_write_jpg_to_func(append, &out, p.w(), p.h(), 3, rgb.data(), quality);
    else stbi_write_png_to_func(append, &out, p.w(), p.h(), 3, rgb.data(), p.w() * 3);
    return out;
}

}  // namespace

const PromoGame& PromoGameFor(int variant) {
    const int n = static_cast<int>(std::size(kGames));
    // The remainder of a negative number is negative in C++, hence the second step: -1 gives -1,
    // then 3, and selects the last of the four games.
    return kGames[((variant % n) + n) % n];
}

std::string PromoIconPng(int size, int variant) {
    const PromoGame& game = PromoGameFor(variant);
    const Rgb sky = FromHex(game.sky), ground = FromHex(game.ground);
    Picture p(size, size);
    const float s = static_cast<float>(size);
    // Sky ends at 68% of the height, above the vehicle's ground line at 80%, so the wheels stand
    // on the ground colour.
    p.Fill([&](float, float y) { return y < s * 0.68f ? Mix(Scale(sky, 1.1f), Scale(sky, 0.7f), y / s) : ground; });
    p.Disc(s * 0.78f, s * 0.22f, s * 0.1f, {1.0f, 0.95f, 0.75f});
    Vehicle(p, s * 0.12f, s * 0.8f, s * 0.76f, FromHex(game.body));
    // The title's initial in a corner, as store icons carry their brand.
    p.Write(game.title.substr(0, 1), s * 0.08f, s * 0.3f, s * 0.26f, {1, 1, 1});
    return Encode(p, false, 0);
}

std::string PromoPictureJpeg(int width, int height, int variant, int quality) {
    const PromoGame& game = PromoGameFor(variant);
    const Rgb sky = FromHex(game.sky), ground = FromHex(game.ground), body = FromHex(game.body);
    Picture p(width, height);
    const float w = static_cast<float>(width), h = static_cast<float>(height), horizon = h * 0.58f;
    p.Fill([&](float x, float y) {
        if (y < horizon) {
            // Sky with a soft glow round the sun, and far hills.
            const float glow = std::exp(-std::hypot(x - w * 0.78f, y - h * 0.24f) / (w * 0.18f));
            Rgb c = Mix(Scale(sky, 1.15f), Scale(sky, 0.75f), y / horizon);
            // The glow is 1 at the sun's centre, a 60% blend, and falls to about 0.37, a 22%
            // blend, at 0.18 of the width away.
            c = Mix(c, {1.0f, 0.96f, 0.8f}, 0.6f * glow);
            // The ridge stays between 0.02 and 0.18 of the height above the horizon, so it never
            // dips below it. The variant shifts the broad wave, changing the skyline.
            const float hill = horizon - h * (0.1f + 0.05f * std::sin(x / w * 9.0f + variant) + 0.03f * std::sin(x / w * 23.0f));
            if (y > hill) c = Mix(Scale(ground, 0.8f), Scale(sky, 0.6f), 0.35f);
            return c;
        }
        // The ground, with a road running to the horizon.
        const float t = (y - horizon) / (h - horizon);
        // Half the road's width grows from 0.04w at the horizon to 0.46w at the bottom edge.
        const float half = w * (0.04f + 0.42f * t), centre = w * 0.5f;
        Rgb c = Mix(Scale(ground, 0.9f), Scale(ground, 1.15f), t);
        if (std::abs(x - centre) < half) {
            c = Mix(Rgb{0.25f, 0.26f, 0.29f}, Rgb{0.17f, 0.18f, 0.2f}, t);
            // The power packs dashes closely near the horizon and stretches them towards the
            // viewer. At t = 0.1 the value is about 6.25, fraction 0.25, painted; at t = 0.25 it
            // is about 8.62, a gap.
            const float stripe = std::fmod(std::pow(t, 0.35f) * 14.0f, 1.0f);
            if (std::abs(x - centre) < half * 0.025f && stripe < 0.5f) c = {0.95f, 0.9f, 0.6f};
            if (std::abs(std::abs(x - centre) - half * 0.93f) < half * 0.02f) c = {0.9f, 0.9f, 0.9f};
        }
        return c;
    });
    p.Disc(w * 0.78f, h * 0.24f, h * 0.07f, {1.0f, 0.97f, 0.85f});
    Vehicle(p, w * 0.5f, h * 0.9f, w * 0.42f, body);

    // Title with a drop shadow, and a strap line.
    const float size = h * 0.13f;
    // The shadow goes first so that the white title covers all but its offset edge.
    p.Write(game.title, w * 0.06f + size * 0.05f, h * 0.2f + size * 0.06f, size, {0.05f, 0.05f, 0.08f});
    p.Write(game.title, w * 0.06f, h * 0.2f, size, {1, 1, 1});
    const std::string strap = "PLAY FREE NOW";
    const float strapSize = h * 0.05f;
    // The plate is 0.9 of the strap size wider than the text, which starts 0.45 in, leaving about
    // equal margins.
    p.Box(w * 0.06f, h * 0.25f, w * 0.06f + p.TextWidth(strap, strapSize) + strapSize * 0.9f, h * 0.25f + strapSize * 1.5f,
          strapSize * 0.4f, Scale(body, 0.9f));
    p.Write(strap, w * 0.06f + strapSize * 0.45f, h * 0.25f + strapSize * 1.12f, strapSize, {1, 1, 1});
    return Encode(p, true, quality);
}

std::string SolidPng(int width, int height, std::uint32_t rgb) {
    Picture p(width, height);
    const Rgb c = FromHex(rgb);
    // Each channel survives the trip through float and back, so the PNG holds exactly the
    // requested colour.
    p.Fill([&](float, float) { return c; });
    return Encode(p, false, 0);
}

}  // namespace citybus::test
