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
    return 0;
}
