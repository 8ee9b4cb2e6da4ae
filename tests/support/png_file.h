#pragma once
// Reading back a PNG a test had the game or the window write.
#include <filesystem>
#include <memory>

#include "platform/image/texture.h"

namespace citybus::test {

/// Decodes the PNG at `path`; null (and a test failure) when it cannot.
std::shared_ptr<platform::Texture2D> LoadPng(const std::filesystem::path& path);

}  // namespace citybus::test
