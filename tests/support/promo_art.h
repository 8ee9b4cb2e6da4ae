#pragma once
// Pictures a maker's cross-promotion server serves, made in code: square
// application icons (PNG) and full-screen promotion pictures (JPEG) of a
// few made-up games, each in its own colours with its title written on it.
// Deterministic: the same arguments give the same bytes.
#include <cstdint>
#include <string>

namespace citybus::test {

/// A made-up promoted game: `variant` picks colours, vehicle and title.
struct PromoGame {
    std::string title;
    std::uint32_t sky, ground, body;  // 0xRRGGBB
};
const PromoGame& PromoGameFor(int variant);

/// A size x size application icon as PNG file bytes.
std::string PromoIconPng(int size, int variant);
/// A width x height promotion picture as JPEG file bytes (quality 1..100).
std::string PromoPictureJpeg(int width, int height, int variant, int quality = 88);
/// A width x height picture of one colour as PNG file bytes.
std::string SolidPng(int width, int height, std::uint32_t rgb);

}  // namespace citybus::test
