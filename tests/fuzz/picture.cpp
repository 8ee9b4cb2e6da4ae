// Pictures from the cross-promotion server, decoded by the image service
// with the game's size cap: any bytes give an error or a picture within the
// cap whose pixel buffer is exactly its size. (The decoders, libpng and
// libjpeg-turbo, are Debian's shared libraries: the fuzzer sees the image
// service's branches, and the address sanitizer every allocation and copy.)
#include <cstdint>
#include <span>
#include <string>

#include "platform/image/texture.h"
#include "tests/fuzz/fuzz_support.h"

using citybus::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    citybus::fuzz::Log();
    constexpr int kCap = 4096;  // LoadImage's default, the one the game's pictures pass
    const platform::ImageLoadResult r = platform::LoadImage(std::span<const std::uint8_t>(data, size));
    if (!r.Ok()) {
        Require(!r.error.empty(), "a refused picture says why");
        return 0;
    }
    const platform::Texture2D& t = *r.texture;
    Require(t.Width() > 0 && t.Height() > 0 && t.Width() <= kCap && t.Height() <= kCap, "size within the cap");
    Require(t.Pixels().size() == static_cast<std::size_t>(t.Width()) * t.Height() * 4, "RGBA8, no padding");
    // An icon's limits: a JPEG beyond them is scaled down on decode, any
    // other picture refused; what comes out is within them.
    const platform::ImageLimits icon{kCap, 512, 512 * 512};
    const platform::ImageLoadResult small = platform::LoadImage(std::span<const std::uint8_t>(data, size), icon);
    if (small.Ok()) {
        const platform::Texture2D& s = *small.texture;
        Require(s.Width() <= icon.maxSide && s.Height() <= icon.maxSide &&
                    static_cast<std::int64_t>(s.Width()) * s.Height() <= icon.maxPixels,
                "within an icon's limits");
        Require(s.Width() <= t.Width() && s.Height() <= t.Height(), "never larger than the picture");
    }
    return 0;
}
