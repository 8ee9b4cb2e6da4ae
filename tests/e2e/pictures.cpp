/*
 * Finds the folder for kept screenshots and boils picture regions down to mean colours, whose
 * distance tells whether one area stands out from another.
 */
#include "tests/e2e/pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

namespace citybus::test {

std::filesystem::path ArtefactDir() {
    const char* build = std::getenv("CITYBUS_BUILD_DIR");
    std::filesystem::path dir = std::filesystem::path(build ? build : ".") / "screenshots";
    std::filesystem::create_directories(dir);
    return dir;
}

// The region must lie inside the texture, as pixels are indexed directly, four bytes each; the
// fourth is left out.
std::array<double, 3> Mean(const platform::Texture2D& t, Region r) {
    std::array<double, 3> sum{};
    int n = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
            const uint8_t* p = &t.Pixels()[static_cast<size_t>((y * t.Width() + x) * 4)];
            for (int c = 0; c < 3; ++c) sum[static_cast<size_t>(c)] += p[c];
            ++n;
        }
    // An empty region gives zeros instead of a division by zero.
    for (double& s : sum) s /= std::max(n, 1);
    return sum;
}

double Distance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

}  // namespace citybus::test
