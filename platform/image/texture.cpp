#include "platform/image/texture.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>

namespace platform {
namespace {

enum class Format { Unknown, Png, Jpeg };

// Only PNG and JPEG are accepted: stb would also take BMP, GIF, PSD, TGA and
// more, and TGA has no signature, so almost any bytes "decode" as one.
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

// Debian's stb_image (the 2022 snapshot) builds a Huffman table from a DHT
// segment without checking that its sixteen code-length counts add up to at
// most 256 symbols, and writes past the table when they do not. No valid
// JPEG has such a table, so a file with one is refused before stb reads it
// (stbi_info parses the tables too). The walk follows stb's own: segments
// by their length, fill bytes and stray bytes between markers skipped, and
// after a scan header the entropy-coded data up to the next marker (FF
// followed by anything but 00 or a restart). It errs on the side of looking
// at more tables than stb would, never fewer.
bool JpegHuffmanTablesFit(std::span<const std::uint8_t> b) {
    const std::size_t n = b.size();
    auto byte = [&](std::size_t i) -> unsigned { return i < n ? b[i] : 0u; };  // stb reads 0 past the end
    std::size_t i = 2;  // after SOI
    while (i < n) {
        if (b[i] != 0xff) {
            ++i;
            continue;
        }
        while (i < n && b[i] == 0xff) ++i;
        if (i >= n) break;
        const unsigned marker = b[i++];
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) continue;  // no length
        if (marker == 0xd9) break;  // EOI
        const std::size_t length = (byte(i) << 8) | byte(i + 1);
        if (marker == 0xc4) {
            std::size_t at = i + 2;
            long left = static_cast<long>(length) - 2;
            while (left > 0 && at < n) {
                const unsigned q = byte(at);
                if ((q >> 4) > 1 || (q & 15) > 3) break;  // stb stops there too
                std::size_t symbols = 0;
                for (std::size_t k = 0; k < 16; ++k) symbols += byte(at + 1 + k);
                if (symbols > 256) return false;
                at += 17 + symbols;
                left -= static_cast<long>(17 + symbols);
            }
            i = at;
            continue;
        }
        i += length;
        if (marker == 0xda) {  // SOS: skip the entropy-coded data to the next marker
            while (i + 1 < n && !(b[i] == 0xff && b[i + 1] != 0x00 && b[i + 1] != 0xff &&
                                  !(b[i + 1] >= 0xd0 && b[i + 1] <= 0xd7)))
                ++i;
        }
    }
    return true;
}

std::string StbReason() {
    const char* reason = stbi_failure_reason();
    return reason ? reason : "unknown reason";
}

std::size_t PixelBytes(int width, int height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

}  // namespace

Texture2D::Texture2D(int width, int height) : Texture2D(width, height, {}) {}

Texture2D::Texture2D(int width, int height, std::vector<std::uint8_t> rgba)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), pixels_(std::move(rgba)) {
    pixels_.resize(PixelBytes(width_, height_), 0);
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture) {
    if (!texture) return nullptr;
    const SpriteRect whole{0.0f, 0.0f, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
    return Create(std::move(texture), whole);
}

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

ImageLoadResult LoadImage(std::span<const std::uint8_t> bytes, int maxPixelsPerSide) {
    ImageLoadResult result;
    if (bytes.empty()) {
        result.error = "no image data";
        return result;
    }
    const Format format = Sniff(bytes);
    if (format == Format::Unknown) {
        result.error = "not a PNG or JPEG image";
        return result;
    }
    const char* kind = format == Format::Png ? "PNG" : "JPEG";
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        result.error = std::string(kind) + " data is too large";
        return result;
    }
    // A PNG's size is in its first chunk; stb refuses some huge ones only
    // as an "unknown image type", so the size is read here to say what is
    // wrong with them.
    if (format == Format::Png && bytes.size() >= 24 && std::equal(bytes.begin() + 12, bytes.begin() + 16, "IHDR")) {
        auto be32 = [&](std::size_t at) {
            return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                   (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
        };
        const std::uint32_t w = be32(16), h = be32(20);
        if (w > static_cast<std::uint32_t>(maxPixelsPerSide) || h > static_cast<std::uint32_t>(maxPixelsPerSide)) {
            result.error = "PNG image is " + std::to_string(w) + "x" + std::to_string(h) + " pixels; at most " +
                           std::to_string(maxPixelsPerSide) + " per side are accepted";
            return result;
        }
    }
    if (format == Format::Jpeg && !JpegHuffmanTablesFit(bytes)) {
        result.error = "damaged JPEG header (a Huffman table with more than 256 codes)";
        return result;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = static_cast<int>(bytes.size());

    // The header alone says how much memory decoding would take: refuse
    // oversize pictures before allocating any of it.
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, size, &width, &height, &channels)) {
        result.error = "damaged " + std::string(kind) + " header (" + StbReason() + ")";
        return result;
    }
    if (width <= 0 || height <= 0 || width > maxPixelsPerSide || height > maxPixelsPerSide) {
        result.error = std::string(kind) + " image is " + std::to_string(width) + "x" + std::to_string(height) +
                       " pixels; at most " + std::to_string(maxPixelsPerSide) + " per side are accepted";
        return result;
    }

    stbi_uc* pixels = stbi_load_from_memory(data, size, &width, &height, &channels, 4);
    if (!pixels) {
        result.error = "damaged " + std::string(kind) + " data (" + StbReason() + ")";
        return result;
    }
    std::vector<std::uint8_t> rgba(pixels, pixels + PixelBytes(width, height));
    stbi_image_free(pixels);
    result.texture = std::make_shared<Texture2D>(width, height, std::move(rgba));
    return result;
}

std::vector<std::uint8_t> EncodePng(const Texture2D& texture) {
    std::vector<std::uint8_t> png;
    if (texture.Width() == 0 || texture.Height() == 0) return png;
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
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return fail("cannot create " + path.string() + ": " + std::strerror(errno));
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    out.close();
    if (!out) return fail("cannot write " + path.string() + ": " + std::strerror(errno));
    return true;
}

}  // namespace platform
