#pragma once
// A TrueType font (stb_truetype), read whole from a file, that lays out a
// line of UTF-8 text as glyph coverage bitmaps; a Painter blends them
// (Painter::Text). Glyphs are placed at their fractional pen position
// (sub-pixel rendering) and kerned.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Font {
public:
    /// One glyph's coverage (0..255), `width` x `height` bytes from the top
    /// row down, whose top left pixel is at x, y of the picture.
    struct Glyph {
        int x = 0, y = 0, width = 0, height = 0;
        const unsigned char* coverage = nullptr;
    };

    /// Reads the font file at `path`; Ok() tells whether it is a font.
    explicit Font(const std::string& path);

    bool Ok() const { return ok_; }
    /// Advance width of `text` at `pixelHeight`, in pixels (0 when not Ok).
    float Width(std::string_view text, float pixelHeight) const;
    /// Calls `glyph` for each visible glyph of `text` set with its baseline
    /// at `baselineY`, starting at `x`. The glyph's coverage is valid during
    /// the call only. Bytes that are not UTF-8 set U+FFFD.
    void Layout(std::string_view text, float x, float baselineY, float pixelHeight,
                const std::function<void(const Glyph&)>& glyph) const;

private:
    std::vector<unsigned char> data_;
    std::vector<unsigned char> info_;  // stbtt_fontinfo, kept opaque
    bool ok_ = false;
};

}  // namespace platform
