#pragma once
// The sample maker's promoted games and their promotion pictures: for each,
// an icon (PNG, 256 x 256, rounded corners on transparent) and a full-screen
// picture (JPEG, 1280 x 720) with the game's title, tagline, rating and a
// play button over a scene of its vehicle. Drawn in code, the same bytes at
// every run: examples/maker/ holds the output, and a test checks it is
// still what this draws.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "examples/generator/shapes.h"

namespace examples {

using platform::Font;
using platform::Painter;

struct PromotedGame {
    std::string package;  ///< e.g. "com.citybus.taxirush"
    std::string title;    ///< one or two lines, '\n' between them
    std::string tagline;
    std::uint32_t skyTop, skyBottom;  ///< background, 0xRRGGBB
    std::uint32_t accent;             ///< button and highlights
    void (*scene)(Painter&, Box world, Box subject, const PromotedGame&);
};

/// The four games the sample group promotes.
const std::vector<PromotedGame>& SampleGames();

constexpr int kIconSize = 256;
constexpr int kPosterWidth = 1280;
constexpr int kPosterHeight = 720;

/// The font the pictures are set in (Debian's fonts-dejavu-core).
constexpr const char* kTitleFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

platform::Texture2D DrawIcon(const PromotedGame& game);
platform::Texture2D DrawPoster(const PromotedGame& game, const Font& font);

/// JPEG file bytes (baseline, the given quality 1..100).
std::vector<std::uint8_t> EncodeJpeg(const platform::Texture2D& picture, int quality = 90);

/// Writes CrossPromotion/Icons/<package>.png and
/// CrossPromotion/Interstitials/<package>.jpg of every sample game under
/// `makerFolder`. False, with the reason, when the font is missing or a file
/// cannot be written.
bool WritePromoArt(const std::filesystem::path& makerFolder, std::string* error = nullptr);

}  // namespace examples
