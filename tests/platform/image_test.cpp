/*
 * Checks the image code by making pictures in memory with the stb writers, decoding them and
 * comparing pixels, sizes and error texts. PNG is lossless, so its pixels are compared exactly;
 * JPEG gets a tolerance. Broken inputs are made by cutting or patching valid files, so that each
 * one fails at a chosen point of the decode. The last tests write a texture back to a PNG and wrap
 * one in a sprite.
 */
#include "platform/image/texture.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::LoadImage;
using platform::Texture2D;

// The stb writers may hand over their output in several pieces, so each call appends to the buffer
// passed as context.
void Append(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// Pixel (x, y) of a test picture: every channel differs between pixels.
std::vector<std::uint8_t> Pattern(int width, int height, int channels) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * channels));
    // The values wrap at 256: 11, 48, 85 and so on, with index 7 giving 270 - 256 = 14. As 37 is
    // odd, a value comes back only after 256 bytes, so swapped channels or rows show up. Alpha
    // varies as well.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 37 + 11);
    return pixels;
}

Bytes Png(int width, int height, int channels, const std::vector<std::uint8_t>& pixels) {
    Bytes out;
    // The last argument is the row stride in bytes; the rows are packed without padding.
    EXPECT_TRUE(stbi_write_png_to_func(Append, &out, width, height, channels, pixels.data(), width * channels));
    return out;
}

Bytes Png(int width, int height) { return Png(width, height, 4, Pattern(width, height, 4)); }

Bytes SolidJpeg(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::vector<std::uint8_t> rgb;
    for (int i = 0; i < width * height; ++i) rgb.insert(rgb.end(), {r, g, b});
    Bytes out;
    // Quality 95 keeps the loss small, yet the decoded colour is still only near the source, hence
    // the tolerance of 8 in the tests.
    EXPECT_TRUE(stbi_write_jpg_to_func(Append, &out, width, height, 3, rgb.data(), 95));
    return out;
}

Bytes Truncated(Bytes bytes, std::size_t keep) {
    // The min keeps resize from growing the data with zero bytes when keep exceeds its size.
    bytes.resize(std::min(keep, bytes.size()));
    return bytes;
}

TEST(Image, PngDecodesToExactRgba) {
    const auto pixels = Pattern(3, 2, 4);
    const auto result = LoadImage(Png(3, 2, 4, pixels));
    ASSERT_TRUE(result.Ok()) << result.error;
    EXPECT_TRUE(result.error.empty());
    EXPECT_EQ(result.texture->Width(), 3);
    EXPECT_EQ(result.texture->Height(), 2);
    EXPECT_EQ(result.texture->Pixels(), pixels);  // top row first, as written
    // Decoding works in memory alone, and the GPU handle stays 0.
    EXPECT_EQ(result.texture->GpuHandle(), 0u);
}

TEST(Image, GreyAndRgbPngGetOpaqueAlpha) {
    for (int channels : {1, 3}) {
        SCOPED_TRACE(channels);
        const auto source = Pattern(4, 3, channels);
        const auto result = LoadImage(Png(4, 3, channels, source));
        ASSERT_TRUE(result.Ok()) << result.error;
        const auto& rgba = result.texture->Pixels();
        ASSERT_EQ(rgba.size(), 4u * 3u * 4u);
        for (std::size_t p = 0; p < 12; ++p) {
            // A grey source has one byte per pixel, which must appear in red, green and blue
            // alike; an RGB source is compared channel by channel.
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(rgba[p * 4 + c], source[p * channels + (channels == 1 ? 0 : c)]) << "pixel " << p;
            EXPECT_EQ(rgba[p * 4 + 3], 255) << "pixel " << p;
        }
    }
}

TEST(Image, JpegDecodesCloseToTheSourceColour) {
    const auto result = LoadImage(SolidJpeg(16, 8, 200, 40, 90));
    ASSERT_TRUE(result.Ok()) << result.error;
    EXPECT_EQ(result.texture->Width(), 16);
    EXPECT_EQ(result.texture->Height(), 8);
    const auto& rgba = result.texture->Pixels();
    ASSERT_EQ(rgba.size(), 16u * 8u * 4u);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        EXPECT_NEAR(rgba[i], 200, 8);
        EXPECT_NEAR(rgba[i + 1], 40, 8);
        EXPECT_NEAR(rgba[i + 2], 90, 8);
        EXPECT_EQ(rgba[i + 3], 255);
    }
}

// Beyond the limits a JPEG decodes at the largest of the decoder's scales
// (n/8) that brings it within them; a PNG cannot, and is refused.
TEST(Image, PicturesBeyondTheLimitsAreScaledDownOnDecodeOrRefused) {
    // A screen's limits, a tenth of a 1920 x 1080 one.
    const platform::ImageLimits screen{4096, 192, 192 * 108};
    struct Case {
        const char* name;
        Bytes bytes;
        int width, height;  // decoded; 0: refused
    };
    // The limits are 192 per side and 192 * 108 = 20736 pixels. For 256 x 144, 7/8 gives a width
    // of 224, too wide, and 6/8 gives 192 x 108. For 512 x 512, 3/8 gives 192 x 192 = 36864
    // pixels, so 2/8 is used. For 400 x 16, 4/8 gives 200, so 3/8 gives 150 x 6. The 200 x 120 PNG
    // has 24000 pixels.
    const std::vector<Case> cases = {
        {"a JPEG within the limits", SolidJpeg(192, 108, 10, 20, 30), 192, 108},
        {"a portrait JPEG of as many pixels", SolidJpeg(108, 192, 10, 20, 30), 108, 192},
        {"256 x 144 decodes at 3/4", SolidJpeg(256, 144, 10, 20, 30), 192, 108},
        {"512 x 512 decodes at 1/4 (3/8 is still too many pixels)", SolidJpeg(512, 512, 10, 20, 30), 128, 128},
        {"a wide strip decodes within the side limit", SolidJpeg(400, 16, 10, 20, 30), 150, 6},
        {"a PNG of too many pixels", Png(200, 120), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = LoadImage(c.bytes, screen);
        ASSERT_EQ(result.Ok(), c.width > 0) << result.error;
        if (!result.Ok()) {
            EXPECT_NE(result.error.find("200x120 pixels; at most 192 per side and 20736 in all"), std::string::npos)
                << result.error;
            continue;
        }
        EXPECT_EQ(result.texture->Width(), c.width);
        EXPECT_EQ(result.texture->Height(), c.height);
        // The source width stays that of the file, so a difference from the decoded width means a
        // scale was applied.
        EXPECT_EQ(result.Scaled(), c.width != result.sourceWidth);
        EXPECT_NEAR(result.texture->Pixels()[0], 10, 8) << "the colour survives the scale";
    }
}

TEST(Image, BadOrOversizeDataGivesAnErrorResult) {
    Bytes bmp;
    const auto rgb = Pattern(4, 4, 3);
    ASSERT_TRUE(stbi_write_bmp_to_func(Append, &bmp, 4, 4, 3, rgb.data()));
    const Bytes png = Png(32, 32);
    const Bytes jpeg = SolidJpeg(64, 64, 10, 20, 30);
    std::string text = "<html><body>404 Not Found</body></html>";

    struct Case {
        const char* name;
        Bytes bytes;
        // Only the last row lowers this; the others run with a side limit of 4096.
        int maxPixelsPerSide = 4096;
    };
    const std::vector<Case> cases = {
        {"empty", {}},
        {"garbage", Bytes(text.begin(), text.end())},
        {"PNG signature, then garbage", [&] { Bytes b = Truncated(png, 8); b.insert(b.end(), text.begin(), text.end()); return b; }()},
        {"BMP is not accepted", bmp},
        {"PNG signature only", Truncated(png, 8)},
        {"PNG cut inside its header", Truncated(png, 20)},
        {"PNG cut in half", Truncated(png, png.size() / 2)},
        {"PNG without its last bytes", Truncated(png, png.size() - 12)},
        {"JPEG cut in half", Truncated(jpeg, jpeg.size() / 2)},
        {"JPEG markers only", Truncated(jpeg, 4)},
        {"JPEG Huffman table of more than 256 codes", [&] {
             // Its sixteen code-length counts summed past 256 (a decoder
             // that trusted them would write past its table).
             Bytes b = jpeg;
             // The search starts after the two-byte start marker. A Huffman segment is ff c4, two
             // length bytes and one table id, so the sixteen counts begin at i + 5. The last write
             // goes to i + 20, which the loop condition keeps inside the buffer.
             for (std::size_t i = 2; i + 20 < b.size(); ++i)
                 if (b[i] == 0xff && b[i + 1] == 0xc4) {
                     for (std::size_t k = 0; k < 16; ++k) b[i + 5 + k] = 0xff;
                     break;
                 }
             return b;
         }()},
        {"PNG header claiming 60000 x 60000", [&] {
             Bytes b = Png(8, 8);  // width and height at 16 and 20, big-endian
             // 60000 is 234 * 256 + 96, so the four bytes become 0, 0, 234, 96. The file stays as
             // small as an 8 x 8 picture; only its header claims the size.
             for (std::size_t at : {16u, 20u}) {
                 b[at] = 0;
                 b[at + 1] = 0;
                 b[at + 2] = 60000 >> 8;
                 b[at + 3] = 60000 & 0xff;
             }
             return b;
         }()},
        {"5000 pixels wide", Png(5000, 1)},
        {"5000 pixels tall", Png(1, 5000)},
        {"over a smaller limit", Png(64, 64), 32},
    };
    for (const auto& c : cases) {
        const auto result = LoadImage(c.bytes, c.maxPixelsPerSide);
        EXPECT_FALSE(result.Ok()) << c.name;
        // A failed load has to give both a null texture and a message, so callers can test either.
        EXPECT_EQ(result.texture, nullptr) << c.name;
        EXPECT_FALSE(result.error.empty()) << c.name;
    }
    EXPECT_NE(LoadImage(Png(5000, 1)).error.find("5000x1"), std::string::npos);
    for (const auto& c : cases) {
        // The row is found by the start of its name, so rename both together, or this check is
        // skipped without a failure.
        if (std::string(c.name).starts_with("PNG header claiming")) {
            EXPECT_NE(LoadImage(c.bytes).error.find("60000x60000"), std::string::npos) << LoadImage(c.bytes).error;
        }
    }
    // The limit itself is allowed.
    EXPECT_TRUE(LoadImage(Png(4096, 1)).Ok());
    // The side limit is inclusive: 32 passes at a limit of 32, while the table above has 64
    // refused by it.
    EXPECT_TRUE(LoadImage(Png(32, 32), 32).Ok());
}

TEST(Image, EncodedPngReadsBackTheSamePixels) {
    citybus::test::TempDir dir;
    const Texture2D texture(5, 3, Pattern(5, 3, 4));
    const auto path = dir.File("shot.png");
    std::string error;
    ASSERT_TRUE(platform::EncodePng(texture, path, &error)) << error;

    std::ifstream in(path, std::ios::binary);
    const Bytes file{std::istreambuf_iterator<char>(in), {}};
    // The overload that writes a file and the one that returns bytes must give the same PNG.
    EXPECT_EQ(file, platform::EncodePng(texture));
    const auto result = LoadImage(file);
    ASSERT_TRUE(result.Ok()) << result.error;
    EXPECT_EQ(result.texture->Width(), 5);
    EXPECT_EQ(result.texture->Pixels(), texture.Pixels());

    // The folder does not exist, so the write fails, and the error must name the path. The next
    // call leaves out the error pointer, which is optional.
    EXPECT_FALSE(platform::EncodePng(texture, dir.File("missing-folder/shot.png"), &error));
    EXPECT_NE(error.find("missing-folder"), std::string::npos) << error;
    EXPECT_FALSE(platform::EncodePng(Texture2D(0, 0), dir.File("empty.png")));
}

TEST(Image, SpriteCoversTheWholeSharedTexture) {
    auto texture = LoadImage(Png(6, 4)).texture;
    ASSERT_NE(texture, nullptr);
    const auto sprite = platform::Sprite::Create(texture);
    ASSERT_NE(sprite, nullptr);
    // Compares pointers: the sprite shares the texture and makes no copy of its pixels. Its rect
    // is in pixels, its pivot a fraction of the size.
    EXPECT_EQ(sprite->texture, texture);
    EXPECT_FLOAT_EQ(sprite->rect.x, 0.0f);
    EXPECT_FLOAT_EQ(sprite->rect.y, 0.0f);
    EXPECT_FLOAT_EQ(sprite->rect.width, 6.0f);
    EXPECT_FLOAT_EQ(sprite->rect.height, 4.0f);
    EXPECT_FLOAT_EQ(sprite->pivotX, 0.5f);
    EXPECT_FLOAT_EQ(sprite->pivotY, 0.5f);
    EXPECT_EQ(platform::Sprite::Create(nullptr), nullptr);
}

}  // namespace
