#include "platform/image/texture.h"

#include <png.h>
#include <stb_image_write.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/core/regular_file.h"

namespace platform {
namespace {

enum class Format { Unknown, Png, Jpeg };

// Only PNG and JPEG are accepted, told apart by their signatures.
Format Sniff(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    static constexpr std::uint8_t kJpeg[] = {0xff, 0xd8, 0xff};
    auto startsWith = [&](std::span<const std::uint8_t> magic) {
        return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
    };
    if (startsWith(kPng)) return Format::Png;
    if (startsWith(kJpeg)) return Format::Jpeg;
    return Format::Unknown;
}

std::size_t PixelBytes(int width, int height) {
    // Widened before multiplying: 30000 x 30000 x 4 is 3.6 billion, more than an int holds.
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

std::string TooLarge(const char* kind, long long width, long long height, int side, std::int64_t pixels = 0) {
    std::string text = std::string(kind) + " image is " + std::to_string(width) + "x" + std::to_string(height) +
                       " pixels; at most " + std::to_string(side) + " per side";
    if (pixels > 0 && pixels < std::int64_t{side} * side) text += " and " + std::to_string(pixels) + " in all";
    return text + " are accepted";
}

bool Within(long long width, long long height, int side, std::int64_t pixels) {
    return width <= side && height <= side && width * height <= pixels;
}

// The caller must make sure that four bytes exist at `at`. Each byte is widened to unsigned first,
// since shifting a promoted int by 24 could reach its sign bit.
std::uint32_t BigEndian32(std::span<const std::uint8_t> b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
           std::uint32_t{b[at + 3]};
}

// Whether the chunks, each its length, type, data and CRC, run whole from
// the signature to an IEND chunk. libpng stops reading once the rows are
// in, so a file cut after them would otherwise pass as whole.
bool PngChunksEndWithIend(std::span<const std::uint8_t> b) {
    // Skips the 8-byte signature. LoadImage gets here only after Sniff has matched those bytes, so
    // the subtraction below cannot wrap.
    std::size_t at = 8;
    while (b.size() - at >= 12) {
        const std::uint32_t length = BigEndian32(b, at);
        // The 12 bytes are length, type and CRC. Comparing against what remains, rather than
        // adding to `at`, keeps a huge length from overflowing. A header chunk of 13 data bytes
        // moves `at` from 8 to 33.
        if (length > 0x7fffffffu || b.size() - at - 12 < length) return false;
        if (std::equal(b.begin() + at + 4, b.begin() + at + 8, "IEND")) return true;
        at += 12 + length;
    }
    return false;
}

// libpng's simplified reader: the header first (its size is checked before
// any pixel memory is taken), then the rows as RGBA8 (grey, palette and
// 16-bit pictures converted, opaque ones with alpha 255).
ImageLoadResult DecodePng(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
    ImageLoadResult result;
    const int side = std::min(limits.maxSourceSide, limits.maxSide);
    // The size is read from the first chunk before libpng looks at it, so an
    // oversize picture is named as such even when its header is damaged too.
    if (bytes.size() >= 24 && std::equal(bytes.begin() + 12, bytes.begin() + 16, "IHDR")) {
        const std::uint32_t w = BigEndian32(bytes, 16), h = BigEndian32(bytes, 20);
        result.sourceWidth = static_cast<int>(std::min<std::uint32_t>(w, INT_MAX));
        result.sourceHeight = static_cast<int>(std::min<std::uint32_t>(h, INT_MAX));
        if (!Within(w, h, side, limits.maxPixels)) {
            result.error = TooLarge("PNG", w, h, side, limits.maxPixels);
            return result;
        }
    }
    if (!PngChunksEndWithIend(bytes)) {
        result.error = "damaged PNG data (cut short: its chunks do not run whole to IEND)";
        return result;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        result.error = std::string("damaged PNG header (") + image.message + ")";
        png_image_free(&image);
        return result;
    }
    if (image.width == 0 || image.height == 0 || !Within(image.width, image.height, side, limits.maxPixels)) {
        result.error = TooLarge("PNG", image.width, image.height, side, limits.maxPixels);
        png_image_free(&image);
        return result;
    }
    image.format = PNG_FORMAT_RGBA;
    const int width = static_cast<int>(image.width), height = static_cast<int>(image.height);
    result.sourceWidth = width;
    result.sourceHeight = height;
    std::vector<std::uint8_t> rgba(PixelBytes(width, height));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        result.error = std::string("damaged PNG data (") + image.message + ")";
        png_image_free(&image);
        return result;
    }
    result.texture = std::make_shared<Texture2D>(width, height, std::move(rgba));
    return result;
}

// Whether an Adobe APP14 segment comes before the first scan. Adobe's
// applications write CMYK and YCCK pictures inverted (0 is full ink) and
// mark them so; a CMYK picture without the mark holds plain ink amounts.
bool HasAdobeMarker(std::span<const std::uint8_t> b) {
    std::size_t at = 2;  // after SOI
    while (at + 4 <= b.size() && b[at] == 0xff) {
        const std::uint8_t marker = b[at + 1];
        if (marker == 0xff) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xda || marker == 0xd9) return false;  // SOS, EOI
        const std::size_t length = (std::size_t{b[at + 2]} << 8) | b[at + 3];
        if (length < 2 || at + 2 + length > b.size()) return false;
        if (marker == 0xee && length >= 7 && std::equal(b.begin() + at + 4, b.begin() + at + 9, "Adobe")) return true;
        at += 2 + length;
    }
    return false;
}

// CMYK as the decoder gives it, 4 bytes a pixel, to RGBA in place: each of
// red, green and blue is what its ink and the black ink leave of the light.
void CmykToRgba(std::vector<std::uint8_t>& pixels, bool inverted) {
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        unsigned c = pixels[i], m = pixels[i + 1], y = pixels[i + 2], k = pixels[i + 3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        // (255 - ink) x (255 - black) / 255, rounded.
        pixels[i] = static_cast<std::uint8_t>((c * k + 127) / 255);
        pixels[i + 1] = static_cast<std::uint8_t>((m * k + 127) / 255);
        pixels[i + 2] = static_cast<std::uint8_t>((y * k + 127) / 255);
        pixels[i + 3] = 255;
    }
}

// libjpeg-turbo: the header first, then RGBA8 with alpha 255, scaled down on
// decode to the limits when it is larger. A warning (a picture cut short,
// damaged data the decoder would paper over) counts as an error, and
// progressive pictures with an unreasonable number of scans are refused
// rather than decoded for minutes.
ImageLoadResult DecodeJpeg(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
    ImageLoadResult result;
    if (bytes.size() > ULONG_MAX) {
        result.error = "JPEG data is too large";
        return result;
    }
    tjhandle decoder = tjInitDecompress();
    if (!decoder) {
        result.error = "no JPEG decoder";
        return result;
    }
    auto fail = [&](const std::string& what) {
        result.error = what + " (" + tjGetErrorStr2(decoder) + ")";
        tjDestroy(decoder);
        return result;
    };
    const auto* data = bytes.data();
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(decoder, data, size, &width, &height, &subsampling, &colourspace) != 0)
        return fail("damaged JPEG header");
    result.sourceWidth = width;
    result.sourceHeight = height;
    if (width <= 0 || height <= 0 || width > limits.maxSourceSide || height > limits.maxSourceSide) {
        result.error = TooLarge("JPEG", width, height, limits.maxSourceSide);
        tjDestroy(decoder);
        return result;
    }
    // The largest factor at most 1 that fits; the decoder's list runs from
    // the largest factor down.
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    int outWidth = 0, outHeight = 0;
    for (int i = 0; factors && i < count && outWidth == 0; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num > f.denom) continue;
        const int w = TJSCALED(width, f), h = TJSCALED(height, f);
        if (Within(w, h, limits.maxSide, limits.maxPixels)) outWidth = w, outHeight = h;
    }
    if (outWidth == 0) {
        result.error = TooLarge("JPEG", width, height, limits.maxSide, limits.maxPixels) + ", even at 1/8";
        tjDestroy(decoder);
        return result;
    }
    const bool cmyk = colourspace == TJCS_CMYK || colourspace == TJCS_YCCK;
    std::vector<std::uint8_t> rgba(PixelBytes(outWidth, outHeight));
    if (tjDecompress2(decoder, data, size, rgba.data(), outWidth, outWidth * 4, outHeight,
                      cmyk ? TJPF_CMYK : TJPF_RGBA, TJFLAG_ACCURATEDCT | TJFLAG_LIMITSCANS) != 0)
        return fail("damaged JPEG data");
    tjDestroy(decoder);
    // YCCK is Adobe's alone, and always inverted.
    if (cmyk) CmykToRgba(rgba, colourspace == TJCS_YCCK || HasAdobeMarker(bytes));
    result.texture = std::make_shared<Texture2D>(outWidth, outHeight, std::move(rgba));
    return result;
}

}  // namespace

Texture2D::Texture2D(int width, int height) : Texture2D(width, height, std::vector<std::uint8_t>{}) {}

// Negative sizes become 0. A buffer that is too short is padded with zero bytes and one that is
// too long is cut, so the size-only constructor gives transparent black.
Texture2D::Texture2D(int width, int height, std::vector<std::uint8_t> rgba)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), pixels_(std::move(rgba)) {
    pixels_.resize(PixelBytes(width_, height_), 0);
}

Texture2D::Texture2D(int width, int height, PaintFunction paint)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), paint_(std::move(paint)), painted_(!paint_) {
    if (painted_) pixels_.resize(PixelBytes(width_, height_), 0);
}

void Texture2D::Paint() const {
    pixels_.assign(PixelBytes(width_, height_), 0);
    painted_ = true;
    if (!paint_) return;
    // The painter writes through MutablePixels, which must not take the
    // picture from its function meanwhile.
    painting_ = true;
    paint_(const_cast<Texture2D&>(*this));
    painting_ = false;
    pixels_.resize(PixelBytes(width_, height_), 0);
}

bool Texture2D::ReleasePixels() {
    if (!paint_ || !painted_) return paint_ != nullptr;
    std::vector<std::uint8_t>().swap(pixels_);
    painted_ = false;
    return true;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture) {
    if (!texture) return nullptr;
    // Measured before the move below, which leaves `texture` null.
    const SpriteRect whole{0.0f, 0.0f, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
    return Create(std::move(texture), whole);
}

// A null texture gives a null sprite. The rectangle and pivot are stored as given, without a check
// against the texture's size.
std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, SpriteRect rect, float pivotX,
                                       float pivotY) {
    if (!texture) return nullptr;
    auto sprite = std::make_shared<Sprite>();
    sprite->texture = std::move(texture);
    sprite->rect = rect;
    sprite->pivotX = pivotX;
    sprite->pivotY = pivotY;
    return sprite;
}

ImageLoadResult LoadImage(std::span<const std::uint8_t> bytes, const ImageLimits& limits) {
    ImageLoadResult result;
    if (bytes.empty()) {
        result.error = "no image data";
        return result;
    }
    switch (Sniff(bytes)) {
        case Format::Png: return DecodePng(bytes, limits);
        case Format::Jpeg: return DecodeJpeg(bytes, limits);
        case Format::Unknown: break;
    }
    result.error = "not a PNG or JPEG image";
    return result;
}

ImageLoadResult LoadImage(std::span<const std::uint8_t> bytes, int maxPixelsPerSide) {
    return LoadImage(bytes, ImageLimits{maxPixelsPerSide, maxPixelsPerSide,
                                        std::int64_t{maxPixelsPerSide} * maxPixelsPerSide});
}

// An empty result means failure: either a side is 0 or the writer reported an error, in which case
// partial output is dropped so that it cannot pass for a picture.
std::vector<std::uint8_t> EncodePng(const Texture2D& texture) {
    std::vector<std::uint8_t> png;
    if (texture.Width() == 0 || texture.Height() == 0) return png;
    // A plain function pointer is what the writer accepts, so the lambda captures nothing and gets
    // the output vector through `context`.
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(context);
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(append, &png, texture.Width(), texture.Height(), 4, texture.Pixels().data(),
                                texture.Width() * 4)) {
        png.clear();
    }
    return png;
}

bool EncodePng(const Texture2D& texture, const std::filesystem::path& path, std::string* error) {
    auto fail = [&](std::string reason) {
        if (error) *error = std::move(reason);
        return false;
    };
    const std::vector<std::uint8_t> png = EncodePng(texture);
    if (png.empty()) return fail("cannot encode a " + std::to_string(texture.Width()) + "x" +
                                 std::to_string(texture.Height()) + " texture as PNG");
    std::string why;
    FileHandle out = OpenRegularFile(path, FileAccess::Replace, why);
    if (!out) return fail(path.string() + " " + why);
    const bool written = std::fwrite(png.data(), 1, png.size(), out.get()) == png.size();
    const int writeErrno = errno;
    if (std::fclose(out.release()) != 0 || !written)
        return fail("cannot write " + path.string() + ": " + std::strerror(written ? errno : writeErrno));
    return true;
}

}  // namespace platform
