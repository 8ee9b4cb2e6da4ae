#pragma once
// Draws shapes and text into a picture: the project's pictures (facades,
// liveries, icons, the sample promotion art) are made in code with it.
// Coordinates are pixels from the top left corner of the picture, x right
// and y down, as the texture stores its rows; a pixel's centre is at
// (x + 0.5, y + 0.5). Shapes have anti-aliased edges (coverage from a signed
// distance, 4 x 4 samples for Polygon, exact across and 4 rows down a pixel
// for contours) and are blended over what is there by their colour's alpha.
// The picture is a Texture2D, rounded to bytes at every blend, or a
// FloatImage, rounded once when it becomes a texture.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/color.h"
#include "platform/image/float_image.h"
#include "platform/image/font.h"
#include "platform/image/texture.h"

namespace platform {

class Painter {
public:
    /// A closed outline, in pixels.
    using Contour = std::vector<glm::vec2>;
    /// The colour at a pixel centre x, y: a gradient, a pattern, one colour.
    using Paint = std::function<Color(float x, float y)>;

    /// Paints into `target`, which must outlive the painter.
    explicit Painter(Texture2D& target) : texture_(&target) {}
    explicit Painter(FloatImage& target) : image_(&target) {}

    int width() const { return texture_ ? texture_->Width() : image_->Width(); }
    int height() const { return texture_ ? texture_->Height() : image_->Height(); }
    /// Shapes touch only pixels inside this rectangle (the whole picture
    /// until set).
    void SetClip(float x0, float y0, float x1, float y1) { clip_ = {x0, y0, x1, y1}; }
    void ClearClip() { clip_ = {0, 0, 1e9f, 1e9f}; }

    /// Every pixel, replaced (alpha included).
    void Fill(Color c);
    /// Every pixel, replaced by `paint` at its centre.
    void Fill(const Paint& paint);
    /// The area inside an odd number of the contours (so holes work), blended
    /// with `paint` at each pixel's centre.
    void Fill(const std::vector<Contour>& contours, const Paint& paint);
    void Fill(const Contour& contour, const Paint& paint) { Fill(std::vector<Contour>{contour}, paint); }
    void Fill(const Contour& contour, Color c) { Fill(contour, [c](float, float) { return c; }); }
    /// `text` set in `font`, `pixelHeight` high, its baseline at `baselineY`
    /// starting at `x` (see Font::Layout).
    void Text(const Font& font, std::string_view text, float x, float baselineY, float pixelHeight, Color c);
    /// From `top` at y0 to `bottom` at y1 across the rectangle, blended.
    void VerticalGradient(float x0, float y0, float x1, float y1, Color top, Color bottom);
    void Rect(float x0, float y0, float x1, float y1, Color c);
    void RoundedRect(float x0, float y0, float x1, float y1, float radius, Color c);
    /// An outline `width` pixels wide along the inside of the rounded rectangle.
    void RoundedRectOutline(float x0, float y0, float x1, float y1, float radius, float width, Color c);
    void Circle(float cx, float cy, float radius, Color c);
    void Ring(float cx, float cy, float radius, float width, Color c);
    /// Ellipse with half axes rx, ry.
    void Ellipse(float cx, float cy, float rx, float ry, Color c);
    /// A stroke with round ends.
    void Line(glm::vec2 a, glm::vec2 b, float width, Color c);
    /// A closed polygon, filled by the even-odd rule (so a star or an arrow
    /// with a notch works, and so does a hole drawn inside as a second loop).
    void Polygon(const std::vector<glm::vec2>& points, Color c);
    /// Multiplies every pixel's colour by 1 +- `amount` (a grain that repeats
    /// nowhere within the picture); deterministic for `seed`.
    void Grain(float amount, uint64_t seed);

private:
    /// Blends `c` with coverage `cover` (0..1) into pixel x, y.
    void Blend(int x, int y, Color c, float cover);
    /// Replaces pixel x, y, which must be inside the picture.
    void Set(int x, int y, Color c);
    /// Calls `coverage(px, py)` for every pixel centre inside the box and
    /// blends by its result.
    template <class F>
    void Shade(float x0, float y0, float x1, float y1, Color c, F coverage);

    Texture2D* texture_ = nullptr;
    FloatImage* image_ = nullptr;
    glm::vec4 clip_{0, 0, 1e9f, 1e9f};
};

/// A texture of `width` x `height` filled with `background`.
std::shared_ptr<Texture2D> MakeTexture(int width, int height, Color background);
/// The same, then painted by `paint`, both when the pixels are first read
/// (see Texture2D); `paint` must give the same picture every time.
std::shared_ptr<Texture2D> MakeTexture(int width, int height, Color background, std::function<void(Painter&)> paint);

}  // namespace platform
