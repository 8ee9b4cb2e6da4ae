/*
 * Builds test images in memory and returns their encoded bytes as strings. The two enlarging
 * functions decode a 256-pixel promotion picture, blow it up by repeating pixels and encode the
 * result again, as PNG through stb_image_write or as JPEG through TurboJPEG. The CMYK function
 * fills one buffer with a single computed colour and shares the same JPEG encoder. A source that
 * does not decode gives a black picture, and a failed JPEG compression an empty string.
 */
#include "tests/e2e/hostile_pictures.h"

#include <stb_image_write.h>
#include <turbojpeg.h>

#include <algorithm>
#include <span>
#include <vector>

#include "platform/image/texture.h"
#include "tests/support/promo_art.h"

namespace citybus::test {
namespace {

// `small`'s pixels as RGB, each repeated to fill side x side.
std::vector<std::uint8_t> Enlarged(const std::string& small, int side) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(small.data());
    const auto picture = platform::LoadImage(std::span<const std::uint8_t>(bytes, small.size())).texture;
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(side) * side * 3);
    if (!picture) return rgb;
    const int w = picture->Width(), h = picture->Height();
    // Nearest-neighbour sampling: with h = 256 and side = 4096, rows 0 to 15 read source row 0 and
    // row 4095 reads row 255. The source has four bytes a pixel, of which the first three are
    // copied.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const std::uint8_t* from = &picture->Pixels()[(static_cast<std::size_t>(y * h / side) * w + x * w / side) * 4];
            std::copy(from, from + 3, &rgb[(static_cast<std::size_t>(y) * side + x) * 3]);
        }
    return rgb;
}

std::string Jpeg(const std::vector<std::uint8_t>& pixels, int width, int height, int format, int subsampling) {
    tjhandle encoder = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    std::string jpeg;
    // A null `out` makes TurboJPEG allocate the buffer, hence tjFree below; pitch 0 means tightly
    // packed rows.
    if (tjCompress2(encoder, pixels.data(), width, 0, height, format, &out, &size, subsampling, 85, 0) == 0)
        jpeg.assign(reinterpret_cast<const char*>(out), size);
    tjFree(out);
    tjDestroy(encoder);
    return jpeg;
}

}  // namespace

std::string LargeIconPng(int side, int variant) {
    const std::vector<std::uint8_t> rgb = Enlarged(PromoIconPng(256, variant), side);
    std::string png;
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    };
    // The fastest deflate: the picture is for serving, not for keeping.
    const int level = stbi_write_png_compression_level;
    // The level is a library-wide global, so the earlier value is put back after the write.
    stbi_write_png_compression_level = 1;
    stbi_write_png_to_func(append, &png, side, side, 3, rgb.data(), side * 3);
    stbi_write_png_compression_level = level;
    return png;
}

std::string LargePictureJpeg(int side, int variant) {
    return Jpeg(Enlarged(PromoPictureJpeg(256, 256, variant), side), side, side, TJPF_RGB, TJSAMP_420);
}

std::string AdobeCmykJpeg(int width, int height, std::uint32_t rgb) {
    // The inks that leave this colour, with as much black as can be: then
    // inverted, as Adobe stores them.
    const int r = (rgb >> 16) & 0xff, g = (rgb >> 8) & 0xff, b = rgb & 0xff;
    const int k = 255 - std::max({r, g, b});
    // For 0x3080c0, k is 63 and the inks are 191, 85 and 0, stored as 64, 170, 255 and 192 for
    // black. Pure black has k = 255, which would divide by zero, so its inks are 0.
    auto ink = [&](int channel) { return k == 255 ? 0 : (255 - channel - k) * 255 / (255 - k); };
    const std::uint8_t stored[4] = {static_cast<std::uint8_t>(255 - ink(r)), static_cast<std::uint8_t>(255 - ink(g)),
                                    static_cast<std::uint8_t>(255 - ink(b)), static_cast<std::uint8_t>(255 - k)};
    std::vector<std::uint8_t> cmyk(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < cmyk.size(); i += 4) std::copy(stored, stored + 4, &cmyk[i]);
    return Jpeg(cmyk, width, height, TJPF_CMYK, TJSAMP_444);
}

}  // namespace citybus::test
