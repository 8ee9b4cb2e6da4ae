// citybus-promo-art: draws the sample maker's promotion pictures (icons and
// full-screen pictures of the promoted games) into a maker's folder.
//
//   citybus-promo-art examples/maker
#include <cstdio>
#include <string>

#include "examples/generator/promo_art.h"

int main(int argc, char** argv) {
    if (argc != 2 || std::string(argv[1]) == "--help") {
        std::fputs("usage: citybus-promo-art MAKER_FOLDER\n"
                   "Writes CrossPromotion/Icons/<package>.png and CrossPromotion/Interstitials/<package>.jpg\n"
                   "for every sample promoted game.\n",
                   argc == 2 ? stdout : stderr);
        return argc == 2 ? 0 : 2;
    }
    std::string error;
    if (!examples::WritePromoArt(argv[1], &error)) {
        std::fprintf(stderr, "citybus-promo-art: %s\n", error.c_str());
        return 1;
    }
    for (const auto& game : examples::SampleGames()) std::printf("%s: icon and full-screen picture\n", game.package.c_str());
    return 0;
}
