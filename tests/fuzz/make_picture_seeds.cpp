// citybus-fuzz-seeds: writes the picture fuzz target's seed corpus, small
// PNG and JPEG files of each kind the decoder meets, and the two hostile
// ones the game must refuse: a header claiming 60,000 x 60,000 pixels, and
// pictures cut off half-way.
//
//   citybus-fuzz-seeds tests/fuzz/corpus/picture
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stb_image_write.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A picture of `channels` channels with a gradient and a diagonal, so that
// every filter and DCT block has something to code.
Bytes Pixels(int w, int h, int channels) {
    Bytes p(static_cast<std::size_t>(w * h * channels));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                p[static_cast<std::size_t>((y * w + x) * channels + c)] =
                    static_cast<std::uint8_t>(x == y ? 255 : (x * 37 + y * 11 + c * 70) & 0xff);
    return p;
}

void Append(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
}

Bytes Png(int w, int h, int channels) {
    Bytes out;
    const Bytes p = Pixels(w, h, channels);
    stbi_write_png_to_func(Append, &out, w, h, channels, p.data(), w * channels);
    return out;
}

Bytes Jpeg(int w, int h, int channels, int quality) {
    Bytes out;
    const Bytes p = Pixels(w, h, channels);
    stbi_write_jpg_to_func(Append, &out, w, h, channels, p.data(), quality);
    return out;
}

std::uint32_t Crc(const std::uint8_t* data, std::size_t size) {
    std::uint32_t c = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// A valid PNG whose header then claims `side` x `side` pixels (its CRC
// recomputed, so only the size is wrong).
Bytes PngClaiming(std::uint32_t side) {
    Bytes b = Png(8, 8, 3);
    // Signature (8), then the IHDR chunk: length (4), "IHDR" (4), width at
    // 16, height at 20, ..., CRC over type and data at 29.
    Put32(b, 16, side);
    Put32(b, 20, side);
    Put32(b, 29, Crc(b.data() + 12, 17));
    return b;
}

// A valid JPEG whose frame header then claims `side` x `side` pixels.
Bytes JpegClaiming(std::uint16_t side) {
    Bytes b = Jpeg(8, 8, 3, 90);
    for (std::size_t i = 2; i + 8 < b.size(); ++i)
        if (b[i] == 0xff && (b[i + 1] == 0xc0 || b[i + 1] == 0xc2)) {
            // FF C0, length (2), precision (1), height (2), width (2).
            b[i + 5] = b[i + 7] = static_cast<std::uint8_t>(side >> 8);
            b[i + 6] = b[i + 8] = static_cast<std::uint8_t>(side & 0xff);
            break;
        }
    return b;
}

Bytes Half(Bytes b) {
    b.resize(b.size() / 2);
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: citybus-fuzz-seeds FOLDER\n", stderr);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    const std::vector<std::pair<std::string, Bytes>> seeds = {
        {"png_grey_4x4.png", Png(4, 4, 1)},
        {"png_grey_alpha_4x4.png", Png(4, 4, 2)},
        {"png_rgb_16x16.png", Png(16, 16, 3)},
        {"png_rgba_8x8.png", Png(8, 8, 4)},
        {"png_rgb_1x33.png", Png(1, 33, 3)},
        {"png_claims_60000x60000.png", PngClaiming(60000)},
        {"png_truncated.png", Half(Png(16, 16, 4))},
        {"jpeg_grey_8x8.jpg", Jpeg(8, 8, 1, 90)},
        {"jpeg_rgb_16x16.jpg", Jpeg(16, 16, 3, 90)},
        {"jpeg_rgb_17x9_q20.jpg", Jpeg(17, 9, 3, 20)},
        {"jpeg_claims_60000x60000.jpg", JpegClaiming(60000)},
        {"jpeg_truncated.jpg", Half(Jpeg(16, 16, 3, 90))},
    };
    for (const auto& [name, bytes] : seeds) {
        std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "citybus-fuzz-seeds: cannot write %s\n", (dir / name).c_str());
            return 1;
        }
    }
    std::printf("%zu pictures in %s\n", seeds.size(), dir.c_str());
    return 0;
}
