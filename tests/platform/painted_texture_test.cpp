// Pictures made in code are painted when their pixels are first read, and a
// painted picture can let its pixels go and paint them again, the same.
#include <gtest/gtest.h>

#include <vector>

#include "platform/image/painter.h"
#include "platform/image/texture.h"

namespace {

using platform::Color;
using platform::Painter;
using platform::Texture2D;

// A 16 x 8 picture with a disc on a blue ground; counts its paintings.
std::shared_ptr<Texture2D> Disc(int& paintings) {
    // The painting function holds the caller's counter by reference, so that counter must outlive
    // any read that could still paint the texture.
    return platform::MakeTexture(16, 8, {0, 0, 1, 1}, [&paintings](Painter& p) {
        ++paintings;
        p.Circle(8, 4, 3, {1, 0.5f, 0, 1});
    });
}

// Must keep the size, ground and disc of Disc, since the first test compares the two byte for
// byte; here the disc is painted at once through a Painter.
std::vector<std::uint8_t> Eager() {
    auto t = platform::MakeTexture(16, 8, {0, 0, 1, 1});
    Painter(*t).Circle(8, 4, 3, {1, 0.5f, 0, 1});
    return t->Pixels();
}

TEST(PaintedTexture, IsPaintedOnFirstReadAsAnEagerOneAndOnlyOnce) {
    int paintings = 0;
    auto t = Disc(paintings);
    EXPECT_EQ(t->Width(), 16);
    EXPECT_EQ(t->Height(), 8);
    EXPECT_FALSE(t->HasPixels());
    EXPECT_EQ(paintings, 0) << "painted before anything read it";
    EXPECT_EQ(t->Pixels(), Eager());
    EXPECT_TRUE(t->HasPixels());
    (void)t->Pixels();
    EXPECT_EQ(paintings, 1);
}

TEST(PaintedTexture, LetsItsPixelsGoAndPaintsTheSameAgain) {
    int paintings = 0;
    auto t = Disc(paintings);
    EXPECT_TRUE(t->ReleasePixels()) << "an unpainted picture can always be painted later";
    // A copy, not a reference, so the first painting survives the release below and can be
    // compared with the second.
    const std::vector<std::uint8_t> first = t->Pixels();
    EXPECT_TRUE(t->ReleasePixels());
    EXPECT_FALSE(t->HasPixels());
    EXPECT_EQ(t->Pixels(), first);
    EXPECT_EQ(paintings, 2);
}

TEST(PaintedTexture, AChangeMadeAfterPaintingIsKeptAndThePixelsStay) {
    int paintings = 0;
    auto t = Disc(paintings);
    // Asking for writable pixels paints first. Byte 0 is the red of the corner pixel, 0 on the
    // blue ground and outside the disc, so a 7 there can come from nothing but this write.
    t->MutablePixels()[0] = 7;
    EXPECT_EQ(paintings, 1) << "the change was made on the painted picture";
    EXPECT_FALSE(t->ReleasePixels()) << "the painting function no longer gives this picture";
    EXPECT_TRUE(t->HasPixels());
    EXPECT_EQ(t->Pixels()[0], 7);
    EXPECT_EQ(paintings, 1);
}

TEST(PaintedTexture, PicturesGivenAsPixelsKeepThem) {
    Texture2D blank(4, 4), given(2, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    for (Texture2D* t : {&blank, &given}) {
        EXPECT_TRUE(t->HasPixels());
        EXPECT_FALSE(t->ReleasePixels());
        // Four bytes a pixel: 4 x 4 gives 64 and 2 x 1 gives 8.
        EXPECT_EQ(t->Pixels().size(), static_cast<size_t>(t->Width() * t->Height() * 4));
    }
    EXPECT_EQ(given.Pixels()[5], 6);
}

TEST(PaintedTexture, APaintingThatWritesTheWrongSizeIsCutToThePicture) {
    // The function leaves 3 bytes where 2 x 2 x 4 = 16 are due: the three written are kept and the
    // rest read as 0.
    Texture2D t(2, 2, [](Texture2D& self) { self.MutablePixels().assign(3, 255); });
    ASSERT_EQ(t.Pixels().size(), 16u);
    EXPECT_EQ(t.Pixels()[2], 255);
    EXPECT_EQ(t.Pixels()[3], 0);
}

}  // namespace
