/*
 * Loads a font file into memory and measures or rasterises UTF-8 text with stb_truetype. Width and
 * Layout step through the text in the same way, decoding a code point, adding kerning against the
 * previous one and then its advance, so a change to the pen movement belongs in both. If loading
 * failed, both return at once.
 */
#include "platform/image/font.h"

#include <stb_truetype.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>

namespace platform {
namespace {

// Decodes one UTF-8 sequence at `i`; bad bytes read as U+FFFD.
std::uint32_t NextCodepoint(std::string_view s, std::size_t& i) {
    // Needs i < s.size(). At least one byte is consumed per call, so the callers' loops end on any
    // input.
    const auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    // The mask keeps the lead byte's payload bits. For E2 82 AC, extra is 2 and the mask 0x0F, and
    // the steps give 0x2, 0x82 and 0x20AC.
    std::uint32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // The offending byte is not consumed, so the next call reads it as the start of a new
        // sequence.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

}  // namespace

Font::Font(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    data_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    info_.resize(sizeof(stbtt_fontinfo));
    auto* info = reinterpret_cast<stbtt_fontinfo*>(info_.data());
    // A missing or empty file stops at the first test, before stb_truetype reads anything. The
    // font info keeps a pointer into data_, so data_ must not be changed afterwards.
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
        // Metrics are in font units, and scale turns them into pixels. Zero in `previous` marks
        // the first character, which has no pair to kern.
        if (previous) width += scale * static_cast<float>(stbtt_GetCodepointKernAdvance(info, static_cast<int>(previous), static_cast<int>(cp)));
        width += scale * static_cast<float>(advance);
        previous = cp;
    }
    return width;
}

void Font::Layout(std::string_view text, float x, float baselineY, float pixelHeight,
                  const std::function<void(const Glyph&)>& glyph) const {
    if (!ok_) return;
    const auto* info = reinterpret_cast<const stbtt_fontinfo*>(info_.data());
    const float scale = stbtt_ScaleForPixelHeight(info, pixelHeight);
    std::uint32_t previous = 0;
    std::vector<unsigned char> bitmap;
    for (std::size_t i = 0; i < text.size();) {
        const std::uint32_t cp = NextCodepoint(text, i);
        if (previous) x += scale * static_cast<float>(stbtt_GetCodepointKernAdvance(info, static_cast<int>(previous), static_cast<int>(cp)));
        int advance = 0, lsb = 0;
        stbtt_GetCodepointHMetrics(info, static_cast<int>(cp), &advance, &lsb);
        // With the pen at 10.3 the glyph is rasterised shifted right by 0.3 and placed from column
        // 10. The baseline is rounded to a whole row instead, so the vertical shift is 0.
        const float shift = x - std::floor(x);
        int x0, y0, x1, y1;
        stbtt_GetCodepointBitmapBoxSubpixel(info, static_cast<int>(cp), scale, scale, shift, 0, &x0, &y0, &x1, &y1);
        const int w = x1 - x0, h = y1 - y0;
        // A space has an empty box: nothing is reported, but the pen still advances.
        if (w > 0 && h > 0) {
            bitmap.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
            stbtt_MakeCodepointBitmapSubpixel(info, bitmap.data(), w, h, w, scale, scale, shift, 0, static_cast<int>(cp));
            glyph({static_cast<int>(std::floor(x)) + x0, static_cast<int>(std::lround(baselineY)) + y0, w, h, bitmap.data()});
        }
        x += scale * static_cast<float>(advance);
        previous = cp;
    }
}

}  // namespace platform
