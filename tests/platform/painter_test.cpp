// The painter on its two pictures (bytes and floats): the same shapes give
// the same picture on both, contour fills cover a pixel by the part of it
// inside, and text is set where its font measures it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "platform/image/float_image.h"
#include "platform/image/font.h"
#include "platform/image/painter.h"
#include "platform/image/texture.h"

namespace {

using platform::Color;
using platform::FloatImage;
using platform::Font;
using platform::Painter;
using platform::Texture2D;
using Contour = Painter::Contour;

constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Opaque shapes and translucent layers over a translucent gradient ground.
void Scene(Painter& p) {
    p.Fill([](float x, float y) { return Color{x / 32, y / 24, 0.5f, 0.6f}; });
    p.Circle(10, 10, 6, {1, 0.5f, 0, 1});
    p.RoundedRect(14, 4, 30, 20, 4, {0.2f, 0.8f, 0.3f, 1});
    p.Polygon({{2, 22}, {16, 14}, {12, 23}}, {0.9f, 0.9f, 0.1f, 1});
    p.Fill(Contour{{0, 0}, {32, 6}, {32, 12}}, [](float x, float) { return Color{1, 1, 1, x / 64}; });
    p.Line({3, 3}, {28, 21}, 1.5f, {0, 0, 0, 0.5f});
}

TEST(Painter, PaintsTheSamePictureInBytesAndInFloats) {
    Texture2D bytes(32, 24);
    Painter onBytes(bytes);
    Scene(onBytes);
    FloatImage floats(32, 24);
    Painter onFloats(floats);
    Scene(onFloats);
    const Texture2D rounded = floats.ToTexture();
    ASSERT_EQ(rounded.Pixels().size(), bytes.Pixels().size());
    // Bytes round at every blend, floats once: a layer or two apart at most.
    int worst = 0;
    for (std::size_t i = 0; i < bytes.Pixels().size(); ++i)
        worst = std::max(worst, std::abs(int{bytes.Pixels()[i]} - int{rounded.Pixels()[i]}));
    EXPECT_LE(worst, 2);
}

struct CoverCase {
    const char* name;
    std::vector<Contour> contours;
    int x, y;
    float alpha;  // of white painted on transparent black
};

void PrintTo(const CoverCase& c, std::ostream* os) { *os << c.name; }

class ContourCover : public ::testing::TestWithParam<CoverCase> {};

TEST_P(ContourCover, IsThePartOfThePixelInside) {
    const CoverCase& c = GetParam();
    FloatImage picture(8, 8);
    Painter(picture).Fill(c.contours, [](float, float) { return Color::White(); });
    EXPECT_NEAR(picture.At(c.x, c.y).a, c.alpha, 1e-5f);
}

const Contour kLeftHalfPixel = {{2.5f, 1}, {6, 1}, {6, 7}, {2.5f, 7}};
const Contour kSquare = {{1, 1}, {7, 1}, {7, 7}, {1, 7}};
const Contour kHole = {{3, 3}, {5, 3}, {5, 5}, {3, 5}};
const Contour kTopHalfRow = {{1, 2.5f}, {7, 2.5f}, {7, 6}, {1, 6}};

INSTANTIATE_TEST_SUITE_P(
    Painter, ContourCover,
    ::testing::Values(CoverCase{"EdgeHalfAcross", {kLeftHalfPixel}, 2, 3, 0.5f},
                      CoverCase{"Inside", {kLeftHalfPixel}, 4, 3, 1.0f},
                      CoverCase{"RightOfTheEdge", {kLeftHalfPixel}, 6, 3, 0.0f},
                      CoverCase{"EdgeHalfDown", {kTopHalfRow}, 3, 2, 0.5f},
                      CoverCase{"InTheHole", {kSquare, kHole}, 3, 3, 0.0f},
                      CoverCase{"AroundTheHole", {kSquare, kHole}, 1, 3, 1.0f}),
    [](const auto& param) { return std::string(param.param.name); });

// Columns of `picture` that text changed.
std::pair<int, int> InkedColumns(const FloatImage& picture) {
    int lo = picture.Width(), hi = -1;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            if (picture.At(x, y).a > 0) lo = std::min(lo, x), hi = std::max(hi, x);
    return {lo, hi};
}

TEST(PainterText, IsSetWhereTheFontMeasuresIt) {
    const Font font(kFontFile);
    ASSERT_TRUE(font.Ok()) << kFontFile << " (Debian package fonts-dejavu-core)";
    FloatImage picture(200, 40);
    Painter(picture).Text(font, "HELLO", 20.25f, 30, 24, Color::White());
    const auto [lo, hi] = InkedColumns(picture);
    const float width = font.Width("HELLO", 24);
    EXPECT_GT(width, 40);
    // Ink starts at the pen and ends within the advance (a glyph's side bearings keep it inside).
    EXPECT_GE(lo, 20);
    EXPECT_LE(lo, 24);
    EXPECT_LE(hi, static_cast<int>(20.25f + width) + 1);
    EXPECT_GE(hi, static_cast<int>(20.25f + width) - 4);
}

TEST(PainterText, ReadsUtf8AndSetsBadBytesAsTheReplacementCharacter) {
    const Font font(kFontFile);
    ASSERT_TRUE(font.Ok());
    // One star, not three bad bytes.
    EXPECT_NE(font.Width("\xE2\x98\x85", 20), 3 * font.Width("\xEF\xBF\xBD", 20));
    EXPECT_FLOAT_EQ(font.Width("\xFF", 20), font.Width("\xEF\xBF\xBD", 20));
    EXPECT_FLOAT_EQ(font.Width("\xE2\x98", 20), font.Width("\xEF\xBF\xBD", 20));  // cut short
}

TEST(PainterText, AFontThatIsNotThereSetsNothing) {
    const Font font("/nonexistent/font.ttf");
    EXPECT_FALSE(font.Ok());
    EXPECT_EQ(font.Width("HELLO", 24), 0);
    FloatImage picture(64, 32);
    Painter(picture).Text(font, "HELLO", 2, 24, 24, Color::White());
    EXPECT_EQ(InkedColumns(picture).second, -1);
}

}  // namespace
