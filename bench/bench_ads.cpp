// The mediation document and the start-up wait it costs.
//
// Reading: a document with 200 placeholders (100 interstitial, 100 rewarded,
// four networks each) read into the ads manager's records, the way the
// manager reads its downloaded or built-in document, next to parsing the
// same text with nlohmann-json alone. The manager is made inactive, so the
// complete read starts no network.
//
// Start-up: the built game headless, its ads server a loopback socket that
// takes the connection and never answers, run to its main menu's first
// frame, next to sleeping the request time limit that bounds that wait (the
// default, 3 s). The ratio says how little start-up adds to the limit.
#include "bench/ratio.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/AdMediationServerController.h"
#include "ads/QXAdsManager.h"
#include "frontend/FScript/SplashScreen.h"
#include "platform/app/application.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "scenes/scenes.h"
#include "tests/support/quiet_process.h"
#include "tests/support/silent_server.h"

namespace {

// ---- Reading ------------------------------------------------------------------

std::string Table(const char* prefix, int count) {
    // The names carry their own quotes, so the loop can paste them in as JSON strings. Row i takes
    // four in a row starting at i % 5, wrapping round: row 3 lists IronSource, QXAds, Admob,
    // Unity. Four out of five means no network repeats within a row.
    static const char* kNetworks[] = {"\"Admob\"", "\"Unity\"", "\"Facebook\"", "\"IronSource\"", "\"QXAds\""};
    std::string out = "{";
    for (int i = 0; i < count; ++i) {
        out += (i ? ",\n" : "\n") + std::string("      \"") + prefix + std::to_string(i) + "\": {\"Network\": [";
        for (int n = 0; n < 4; ++n) out += std::string(n ? ", " : "") + kNetworks[(i + n) % 5];
        out += "]}";
    }
    return out + "}";
}

// Built on the first call and kept, so both readers get the same bytes and neither timed loop pays
// for the building.
const std::string& Document() {
    static const std::string text = R"({"AllEnabled": "true", "TestMode": "false",
  "AdIDs": {"AdmobAppID": "ca-app-pub-7395142681602385~4173920865", "AdmobBannerID": "ca-app-pub-7395142681602385/2837410596",
            "AdmobInterstitialID": "ca-app-pub-7395142681602385/6914205837", "AdmobRewardedID": "ca-app-pub-7395142681602385/5180369472",
            "UnityAppID": "4718265", "FBBannerID": "512738946610342_512739176610319", "FBInterID": "512738946610342_512739243276979",
            "FBRewardedID": "512738946610342_512739309943639", "ISAPPID": "14f6b2a3d"},
  "AdType": {"BanerAd": {"Enabled": "true", "Position": "TopCentre", "Size": "Banner", "Network": ["Admob"]},
    "Interstitial": {"placeholder": )" + Table("InterstitialPlacement", 100) + R"(},
    "Rewarded": {"placeholder": )" + Table("RewardedPlacement", 100) + R"(}}})";
    return text;
}

void BM_MediationDocumentRead(benchmark::State& state) {
    platform::Engine engine;
    ads::QXAdsManager* manager = nullptr;
    engine.BuildScene("Bench", [&](platform::Scene&) {
        manager = platform::GameObject::CreateInactive("QXAllPlugins")->AddComponent<ads::QXAdsManager>();
    });
    ads::AdMediationServerController* controller = ads::AdMediationServerController::Instance();
    const std::string& text = Document();
    for (auto _ : state) {
        controller->populateQXAdsParamsFromFile(text, manager);
        benchmark::DoNotOptimize(manager->_qXAdType);
    }
    // The rewarded table comes last in the text, so a read that stopped early would leave it
    // short. Without this check such a read would merely look fast.
    const auto& table = manager->_qXAdType._qXRewardedMediation._placeHolder;
    if (!table || table->size() != 100) state.SkipWithError("the document was not read whole");
}
BENCHMARK(BM_MediationDocumentRead)->Unit(benchmark::kMicrosecond);

void BM_MediationDocumentNlohmannParse(benchmark::State& state) {
    const std::string& text = Document();
    for (auto _ : state) {
        nlohmann::json doc = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(doc);
    }
}
BENCHMARK(BM_MediationDocumentNlohmannParse)->Unit(benchmark::kMicrosecond);

// ---- Start-up with a silent ads server ----------------------------------------------

const int kRequestTimeLimitMs = platform::Settings{}.requestTimeoutMs;

// Looks in the folder of the running benchmark, whatever the current directory is. If the link
// can't be read, the bare name is taken relative to the current directory.
std::filesystem::path GameBinary() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path("citybus") : self.parent_path() / "citybus";
}

// Loads the splash scene in an engine of its own just to read its delay, so the script follows the
// scene's setting instead of a copied number. Falls back to 1 when the scene has no SplashScreen.
float SplashWait() {
    platform::Engine engine;
    scenes::RegisterScenes(engine);
    engine.LoadSceneImmediate(scenes::kSplashScene);
    auto* splash = platform::FindObjectOfType<frontend::FScript::SplashScreen>();
    return splash ? splash->changeAfter : 1.0f;
}

void BM_StartupWithSilentAdsServer(benchmark::State& state) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    citybus::test::SilentServer silent;
    std::string pattern = "/tmp/citybus-bench-ads-XXXXXX";
    if (!silent.ok() || !mkdtemp(pattern.data()) || !std::filesystem::exists(GameBinary())) {
        state.SkipWithError("no loopback socket, temp folder or citybus binary next to citybus-bench");
        return;
    }
    const std::filesystem::path dir = pattern;
    std::ofstream(dir / "script.txt") << "wait " << SplashWait() << "\nframes 2\nquit\n";
    const std::vector<std::string> args = {GameBinary().string(), "--headless", "--data-dir", (dir / "data").string(),
                                           "--ads-server", "127.0.0.1:" + std::to_string(silent.Port()),
                                           "--script", (dir / "script.txt").string()};
    if (citybus::test::RunQuiet(args) != 0) {  // the first launch makes the store; not timed
        state.SkipWithError("citybus did not reach the main menu");
    } else {
        for (auto _ : state)
            if (citybus::test::RunQuiet(args) != 0) {
                state.SkipWithError("citybus did not reach the main menu");
                break;
            }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_StartupWithSilentAdsServer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(citybus::bench::FullOrQuick(4, 1));

void BM_RequestTimeLimit(benchmark::State& state) {
    for (auto _ : state) std::this_thread::sleep_for(std::chrono::milliseconds(kRequestTimeLimitMs));
}
BENCHMARK(BM_RequestTimeLimit)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(citybus::bench::FullOrQuick(2, 1));

}  // namespace

CITYBUS_RATIO("mediation_read_vs_nlohmann_parse", "BM_MediationDocumentRead", "BM_MediationDocumentNlohmannParse", 1.5);
// At the default limit of 3000 ms, a ratio of 1.1 is 3300 ms, which leaves 300 ms for whatever
// part of the launch, splash and exit does not overlap the wait.
CITYBUS_RATIO("startup_silent_ads_server_vs_request_limit", "BM_StartupWithSilentAdsServer", "BM_RequestTimeLimit", 1.1);
