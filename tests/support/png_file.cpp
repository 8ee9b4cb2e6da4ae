/*
 * Reads a whole file into memory and passes the bytes to the platform's image decoder.
 */
#include "tests/support/png_file.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

namespace citybus::test {

std::shared_ptr<platform::Texture2D> LoadPng(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses stop this parsing as a function declaration; an unopened file yields
    // no bytes.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto result = platform::LoadImage(bytes);
    EXPECT_TRUE(result.Ok()) << path << ": " << result.error;
    return result.texture;
}

}  // namespace citybus::test
