#pragma once
// Reading the screenshots the game writes in end-to-end tests.
#include <array>
#include <filesystem>
#include <memory>

#include "platform/image/texture.h"
#include "tests/support/png_file.h"

namespace citybus::test {

/// `<build>/screenshots`, where screenshot tests keep their pictures for a
/// person to look at; made when missing.
std::filesystem::path ArtefactDir();

struct Region {
    int x, y, w, h;  // pixels from the top left
};

/// Mean colour (red, green, blue) of a region.
std::array<double, 3> Mean(const platform::Texture2D& t, Region r);
/// Sum of the channels' differences.
double Distance(const std::array<double, 3>& a, const std::array<double, 3>& b);

}  // namespace citybus::test
