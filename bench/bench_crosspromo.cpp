// What the cross-promotion path adds to decoding its full-screen pictures.
// One iteration takes 20 JPEG pictures of 1280 x 720 (made once, before
// timing, as a maker's server would serve them) through the server
// controller's picture step (size check, decode, texture, sprite, store
// address) into one list, and hands the list to the interstitial, which puts
// the first picture on its panel. The other side decodes the same bytes with
// stb_image alone. Both keep a batch of pictures until the next batch is in,
// as the interstitial keeps its list: holding 20 fresh pictures costs the
// same memory traffic on either side, so the ratio is what the path adds.
#include "bench/ratio.h"

#include <benchmark/benchmark.h>
#include <stb_image.h>

#include <string>
#include <vector>

#include "ads/CrossPromoInterstitial.h"
#include "ads/CrossPromotionServerController.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "tests/support/promo_art.h"

namespace {

constexpr int kPictures = 20;

const std::vector<std::string>& Pictures() {
    static const std::vector<std::string> pictures = [] {
        std::vector<std::string> p;
        for (int i = 0; i < kPictures; ++i) p.push_back(citybus::test::PromoPictureJpeg(1280, 720, i));
        return p;
    }();
    return pictures;
}

void BM_CrossPromoInstallPictures(benchmark::State& state) {
    const auto& pictures = Pictures();
    platform::Engine engine;
    ads::CrossPromotionServerController* controller = nullptr;
    ads::CrossPromoInterstitial* interstitial = nullptr;
    platform::Image* image = nullptr;
    engine.BuildScene("Bench", [&](platform::Scene&) {
        auto* root = platform::GameObject::Create("QXAllPlugins");
        controller = root->AddComponent<ads::CrossPromotionServerController>();
        interstitial = root->AddComponent<ads::CrossPromoInterstitial>();
        auto* panel = platform::GameObject::CreateInactive("Panel", root->transform());
        panel->AddComponent<platform::RectTransform>();
        image = panel->AddComponent<platform::Image>();
        interstitial->_interstitialPanel = panel;
        interstitial->_adImage = image;
    });
    engine.RunFrames(1, 1.0 / 60);  // Start: the interstitial listens
    int index = 0;
    for (auto _ : state) {
        std::vector<ads::AppDetails> list;
        list.reserve(kPictures);
        for (const std::string& bytes : pictures) {
            std::string error;
            controller->texture = controller->DecodePicture(bytes, error);
            if (!controller->texture) {
                state.SkipWithError(error.c_str());
                return;
            }
            list.emplace_back(controller->storeBaseURL + "com.maker.game" + std::to_string(index++ % kPictures),
                              platform::Sprite::Create(controller->texture));
        }
        ads::CrossPromotionServerController::_onInterstitialLoaded.Raise(list);
        benchmark::DoNotOptimize(image->sprite);
    }
    if (!interstitial->isLoaded()) state.SkipWithError("the interstitial did not take the list");
}

void BM_StbDecodePictures(benchmark::State& state) {
    const auto& pictures = Pictures();
    std::vector<stbi_uc*> kept;
    for (auto _ : state) {
        std::vector<stbi_uc*> batch;
        batch.reserve(kPictures);
        for (const std::string& bytes : pictures) {
            int w = 0, h = 0, channels = 0;
            batch.push_back(stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                                  static_cast<int>(bytes.size()), &w, &h, &channels, 4));
            benchmark::DoNotOptimize(batch.back());
        }
        for (stbi_uc* p : kept) stbi_image_free(p);
        kept = std::move(batch);
    }
    for (stbi_uc* p : kept) stbi_image_free(p);
}

BENCHMARK(BM_CrossPromoInstallPictures)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(citybus::bench::FullOrQuick(2.0, 0.3));
BENCHMARK(BM_StbDecodePictures)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(citybus::bench::FullOrQuick(2.0, 0.3));

}  // namespace

CITYBUS_RATIO("crosspromo_install_vs_stb_decode", "BM_CrossPromoInstallPictures", "BM_StbDecodePictures", 1.2);
