// The first scene of every run: the splash, and the objects that live for
// the whole process — the maker's root (ads, analytics, cross-promotion) and
// the sound manager — which move to the persistent scene as they start.
#include "ads/AdMediationServerController.h"
#include "ads/QXAdsManager.h"
#include "analytics/QXAllPluginsDonotDestroy.h"
#include "analytics/QXAnalyticsManager.h"
#include "analytics/QXAnalyticsServerController.h"
#include "frontend/FScript/SplashScreen.h"
#include "frontend/GTSoundManager.h"
#include "frontend/SoundLevels.h"
#include "frontend/SynthClips.h"
#include "frontend/targetFrameRate.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "scenes/cash_panel_builder.h"
#include "scenes/crosspromo_ui.h"
#include "scenes/icons.h"
#include "scenes/scenes.h"
#include "scenes/ui_builder.h"

namespace scenes {
namespace {

using platform::Color;
using platform::GameObject;
using ui::Placement;

void BuildSplash() {
    GameObject* canvas = ui::MakeCanvas("Splash");
    auto* splash = canvas->AddComponent<frontend::FScript::SplashScreen>();
    splash->nextScene = kMainMenuScene;
    splash->changeAfter = 1;
    canvas->AddComponent<frontend::targetFrameRate>();
    GameObject* background = ui::MakePanel(canvas, "Background", Placement::Stretch(), {0.04f, 0.07f, 0.14f, 1});
    ui::MakeText(background, "Title", "CITY BUS", Placement::At(ui::kCenter, {0, 40}, {900, 140}), 96,
                 platform::Text::Align::MiddleCenter, {1, 0.8f, 0.15f, 1});
    ui::MakeText(background, "Subtitle", "drive - park - deliver", Placement::At(ui::kCenter, {0, -60}, {900, 50}), 30);
}

// The maker's root object: kept alive by QXAllPluginsDonotDestroy. The
// components start in the order they are added: analytics has its
// configuration and sends the launch event before the ads manager reads its
// document and starts the networks. Both start-up downloads go out here, so
// that the rest of the splash's build (the sounds, the cash panel's
// pictures) happens while they are in flight; the managers would send them
// when woken, after the whole scene is built.
void BuildMakerRoot() {
    GameObject* root = GameObject::Create("QXAllPlugins");
    root->AddComponent<analytics::QXAllPluginsDonotDestroy>();
    auto* analyticsManager = root->AddComponent<analytics::QXAnalyticsManager>();
    auto* adsManager = root->AddComponent<ads::QXAdsManager>();
    analytics::QXAnalyticsServerController::Instance().BeginDownload(analyticsManager);
    ads::AdMediationServerController::Instance()->BeginDownload(adsManager);
    BuildCrossPromotion(root);
}

// The level list's pictures, painted while the start-up downloads block the
// first frame, when they do (else the main menu paints them as it is built).
void QueueMenuPictures() {
    platform::Engine* engine = platform::Engine::Current();
    if (!engine) return;
    for (icons::TileState state : {icons::TileState::Open, icons::TileState::Locked})
        engine->AddIdleWork([state] { icons::LevelTile(state); });
    engine->AddIdleWork([] {
        icons::Lock();
        icons::Check();
    });
}

// Effects play on the manager's own source, music on its child's.
void BuildSoundManager() {
    static const frontend::SynthClips clips = frontend::SynthClips::Make();
    GameObject* go = GameObject::Create("GTSoundManager");
    go->AddComponent<platform::AudioSource>();
    auto* manager = go->AddComponent<frontend::GTSoundManager>();
    manager->_audioSource = GameObject::Create("Music", go->transform())->AddComponent<platform::AudioSource>();
    clips.AssignTo(*manager);
    go->AddComponent<frontend::SoundLevels>();
}

}  // namespace

void RegisterSplashScene(platform::Engine& engine) {
    engine.RegisterScene(kSplashScene, [](platform::Scene&) {
        BuildSplash();
        QueueMenuPictures();
        BuildMakerRoot();
        BuildSoundManager();
        cash::BuildCashBundles();  // the cash panel, kept for the whole run too
    });
}

}  // namespace scenes
