#pragma once
// Pictures in memory: decoded PNG and JPEG files, the sprites cut from them,
// and PNG encoding for screenshots. Decoding is libpng's and libjpeg-turbo's,
// both made for pictures from anywhere (the maker's server sends them);
// encoding is stb_image_write's.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

/// An RGBA8 picture in memory: 4 bytes per pixel, rows from the top row
/// down, no padding. Shared through std::shared_ptr by the sprites and
/// materials that show it.
///
/// A picture made in code may be given as the function that paints it: it
/// is painted the first time its pixels are read, so a run that never draws
/// it (headless, or a model no camera sees) never pays for it, and it may
/// let its pixels go once the renderer holds its own copy (ReleasePixels),
/// to be painted again should they be read later. Painting happens on the
/// thread that reads the pixels; a texture is not shared between threads.
class Texture2D {
public:
    /// Draws the picture into the texture it is given (transparent black at
    /// first), through MutablePixels or a Painter. Painting the same texture
    /// twice must give the same pixels.
    using PaintFunction = std::function<void(Texture2D&)>;

    /// A width x height picture of transparent black. Negative sizes count as 0.
    Texture2D(int width, int height);
    /// Takes the pixels; a buffer that is not width * height * 4 bytes is cut
    /// or padded with transparent black to that size.
    Texture2D(int width, int height, std::vector<std::uint8_t> rgba);
    /// A picture painted by `paint` when its pixels are first read.
    Texture2D(int width, int height, PaintFunction paint);

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<std::uint8_t>& Pixels() const {
        if (!painted_) Paint();
        return pixels_;
    }
    /// Writable pixels; after a change the renderer must upload them again.
    /// A painted picture changed through them is no longer its function's:
    /// it keeps its pixels from then on.
    std::vector<std::uint8_t>& MutablePixels() {
        if (!painted_) Paint();
        if (paint_ && !painting_) paint_ = nullptr;
        return pixels_;
    }
    /// True when the pixels are in memory (a painted picture before its
    /// first read, or after ReleasePixels, has none).
    bool HasPixels() const { return painted_; }
    /// For a picture that can be painted again: frees its pixels and returns
    /// true. Other pictures keep theirs (false).
    bool ReleasePixels();

    /// The renderer's texture name for this picture; 0 until it is uploaded.
    /// Set and cleared by the renderer only.
    std::uint32_t GpuHandle() const { return gpuHandle_; }
    void SetGpuHandle(std::uint32_t handle) { gpuHandle_ = handle; }

private:
    void Paint() const;

    int width_ = 0;
    int height_ = 0;
    // Painted on first read: the pixels, the function and its state change
    // behind a const reader.
    mutable std::vector<std::uint8_t> pixels_;
    mutable PaintFunction paint_;
    mutable bool painted_ = true;
    mutable bool painting_ = false;
    std::uint32_t gpuHandle_ = 0;
};

/// A rectangle in pixels of a texture, from its left and top edges.
struct SpriteRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

/// A part of a texture shown by UI images. The texture is shared.
class Sprite {
public:
    /// A sprite over the whole texture with its pivot at the centre; null if
    /// the texture is null.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture);
    /// A sprite over `rect` of the texture; `pivotX`, `pivotY` are fractions
    /// of the rect (0..1). Null if the texture is null.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, SpriteRect rect, float pivotX = 0.5f,
                                          float pivotY = 0.5f);

    std::shared_ptr<Texture2D> texture;
    SpriteRect rect;
    float pivotX = 0.5f;
    float pivotY = 0.5f;
    std::string name;
};

/// What LoadImage may make of a picture: a picture from a server says its
/// own size, and decoded it takes width x height x 4 bytes.
struct ImageLimits {
    /// Pictures wider or taller than this are refused before any decoding
    /// (decoding them would take long, even scaled down).
    int maxSourceSide = 4096;
    /// The decoded picture's bounds, per side and in all. A JPEG beyond them
    /// is decoded scaled down, by the largest of the decoder's factors (7/8,
    /// 3/4, ... 1/8) that brings it within them, at a fraction of the
    /// memory and time; any other picture beyond them is refused (a PNG
    /// cannot be decoded smaller).
    int maxSide = 4096;
    std::int64_t maxPixels = std::int64_t{4096} * 4096;
};

/// The outcome of LoadImage: a texture, or null and the reason.
struct ImageLoadResult {
    std::shared_ptr<Texture2D> texture;
    std::string error;
    /// The picture's own size, as its header gives it; 0 when unknown.
    int sourceWidth = 0;
    int sourceHeight = 0;
    bool Ok() const { return texture != nullptr; }
    /// True when the texture is smaller than the picture (scaled on decode).
    bool Scaled() const { return texture && (texture->Width() != sourceWidth || texture->Height() != sourceHeight); }
};

/// Decodes a PNG or JPEG file held in memory into an RGBA8 texture (grey,
/// RGB and CMYK pictures get opaque alpha; CMYK, also Adobe's inverted CMYK,
/// is converted to RGB). Other formats, damaged data and pictures beyond
/// `limits` give an error result; nothing is logged, the caller decides what
/// to say.
ImageLoadResult LoadImage(std::span<const std::uint8_t> bytes, const ImageLimits& limits);
/// The same with every bound `maxPixelsPerSide` a side.
ImageLoadResult LoadImage(std::span<const std::uint8_t> bytes, int maxPixelsPerSide = 4096);

/// PNG file bytes of the texture; empty for a texture without pixels.
std::vector<std::uint8_t> EncodePng(const Texture2D& texture);
/// Writes the texture as a PNG file at `path` (replacing it). False, with the
/// reason in `error` if given, when it cannot be written.
bool EncodePng(const Texture2D& texture, const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace platform
