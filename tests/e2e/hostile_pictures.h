#pragma once
// Pictures a hostile cross-promotion server serves, made from the project's
// own promotion art: far larger than the game shows them, or written in
// Adobe's CMYK. Deterministic: the same arguments give the same bytes.
#include <cstdint>
#include <string>

namespace citybus::test {

/// A side x side PNG: the promotion icon of `variant`, drawn at 256 pixels
/// and enlarged.
std::string LargeIconPng(int side, int variant);
/// A side x side JPEG: the promotion picture of `variant`, drawn at 256
/// pixels and enlarged.
std::string LargePictureJpeg(int side, int variant);
/// A width x height JPEG of one colour (0xRRGGBB) in CMYK as Adobe's
/// applications write it: YCCK, inverted (0 is full ink), with Adobe's
/// marker.
std::string AdobeCmykJpeg(int width, int height, std::uint32_t rgb);

}  // namespace citybus::test
