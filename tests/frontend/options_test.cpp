// The player's options: volumes on the real mixer, key bindings and their
// page, the window rows, and what a purchase says it cost.
#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <memory>
#include <vector>

#include "frontend/GameSettings.h"
#include "frontend/KeyBindingsPanel.h"
#include "frontend/OptionsPanel.h"
#include "frontend/PlayerPrefz.h"
#include "frontend/PurchaseReceipt.h"
#include "frontend/SoundLevels.h"
#include "platform/analyticsclients/analytics_clients.h"
#include "platform/audio/sdl_mixer_audio.h"
#include "platform/input/input.h"
#include "tests/frontend/menu_fixture.h"
#include "tests/frontend/sound_fixture.h"

namespace {

using frontend::GameSettings;
using platform::KeyCode;
using Action = GameSettings::Action;

int Mix(float v) { return static_cast<int>(v * MIX_MAX_VOLUME + 0.5f); }

// Runs the sound objects against a real SDL_mixer backend, so the expectations read volumes back
// from the mixer and not from the settings.
class Volumes : public citybus::test::SoundTest {
protected:
    // A failed Create is fatal here, which makes GoogleTest skip the test body. The backend is
    // made current before a test builds its scene, so that the sounds started there reach it.
    void SetUp() override {
        std::string error;
        audio = platform::SdlMixerAudio::Create({}, &error);
        ASSERT_TRUE(audio) << error;
        platform::AudioBackend::SetCurrent(audio.get());
        engine.AddSystem(audio.get());
    }
    // The engine and AudioBackend were given plain pointers, so both must let go before the
    // unique_ptr destroys the backend. The listener's volume is static and goes back to 1 for the
    // tests that follow.
    void TearDown() override {
        engine.RemoveSystem(audio.get());
        platform::AudioBackend::SetCurrent(nullptr);
        platform::AudioListener::SetVolume(1);
    }
    std::unique_ptr<platform::SdlMixerAudio> audio;
};

// The settings are stored before the scene exists, so the first group of checks covers volumes
// found at startup and the second covers changes made while sounds play. Master and channel
// volumes stay separate: music at 30 with master at 50 gives the channel 0.3, not 0.15.
TEST_F(Volumes, StoredVolumesAndTheirButtonsReachTheMixer) {
    GameSettings::SetMasterVolume(50);
    GameSettings::SetMusicVolume(30);
    GameSettings::SetEffectsVolume(80);
    Manager m;
    frontend::OptionsPanel* options = nullptr;
    engine.BuildScene("Boot", [&](platform::Scene&) {
        m = AddManager("SoundManager");
        m.manager->gameObject()->AddComponent<frontend::SoundLevels>();
        options = platform::GameObject::Create("Options")->AddComponent<frontend::OptionsPanel>();
    });
    Frames(1);
    // The first sound goes to the music source and the second to the effects source, which gives
    // both a channel whose volume can be read.
    m.manager->PlayMusic(frontend::GTSoundManager::SoundName::MMMUSIC);
    m.manager->PlayMusic(frontend::GTSoundManager::SoundName::BTNClickSFX);
    Frames(1);
    EXPECT_EQ(audio->MasterVolume(), Mix(0.5f));
    EXPECT_EQ(audio->ChannelVolume(*m.music), Mix(0.3f));
    EXPECT_EQ(audio->ChannelVolume(*m.effects), Mix(0.8f));

    // The settings page's buttons: heard from the next frame, kept in 0..100.
    options->MusicUp();
    // A press moves a volume by 10: master goes from 50 to 40, music from 30 to 40.
    options->MasterDown();
    // Five presses from 80 would make 130, so this runs into the upper limit of 100.
    for (int i = 0; i < 5; ++i) options->EffectsUp();
    Frames(1);
    EXPECT_EQ(GameSettings::EffectsVolume(), 100);
    EXPECT_EQ(audio->MasterVolume(), Mix(0.4f));
    EXPECT_EQ(audio->ChannelVolume(*m.music), Mix(0.4f));
    EXPECT_EQ(audio->ChannelVolume(*m.effects), Mix(1.0f));
}

class Options : public citybus::test::MenuTest {};

// Covers binding, refusal, storage, reset and a change from another connection. The steps share
// one store, so each relies on the bindings the previous ones left.
TEST_F(Options, KeysAreRebindableStoredAndNeverShared) {
    EXPECT_EQ(GameSettings::Binding(Action::Punch), KeyCode::F);
    struct Case {
        Action action;
        KeyCode key;
        GameSettings::BindOutcome outcome;
        // Compared only when the outcome is Taken. Count fills the field in the other rows.
        Action holder;
    };
    using O = GameSettings::BindOutcome;
    // The order matters. Punch moves from F to K, which makes K taken for Jump and sets F free for
    // the last row. G is refused because CatchThrow holds it without having been rebound, so
    // defaults count as taken too.
    const Case cases[] = {
        {Action::Punch, KeyCode::K, O::Bound, Action::Count},
        {Action::Punch, KeyCode::K, O::Unchanged, Action::Count},
        {Action::Jump, KeyCode::K, O::Taken, Action::Punch},
        {Action::Jump, KeyCode::G, O::Taken, Action::CatchThrow},
        {Action::Jump, KeyCode::Escape, O::Reserved, Action::Count},
        {Action::Jump, KeyCode::UpArrow, O::Reserved, Action::Count},
        {Action::Jump, KeyCode::F, O::Bound, Action::Count},  // freed by the first case
    };
    for (const Case& c : cases) {
        const auto r = GameSettings::Bind(c.action, c.key);
        EXPECT_EQ(r.outcome, c.outcome) << GameSettings::Info(c.action).name << " " << platform::KeyName(c.key);
        if (c.outcome == O::Taken) { EXPECT_EQ(r.holder, c.holder); }
    }
    // Stored: a new run reads them back.
    platform::PlayerPrefs::Close();
    // Opening the same folder again makes the checks below read what was written to the file.
    platform::PlayerPrefs::Open(dir.Path());
    EXPECT_EQ(GameSettings::Binding(Action::Punch), KeyCode::K);
    EXPECT_EQ(GameSettings::Binding(Action::Jump), KeyCode::F);
    GameSettings::ResetBindings();
    EXPECT_EQ(GameSettings::Binding(Action::Punch), KeyCode::F);
    EXPECT_EQ(GameSettings::Binding(Action::Jump), KeyCode::J);
    // Another game on the same data folder rebinds: seen at once.
    platform::PrefsStore::Open(dir.Path())->SetInt("KEYPUNCH", static_cast<int>(KeyCode::K));
    // K is free again after the reset, so the stored value is valid. There is no reopening in
    // between, so Binding has to notice the other connection's write itself.
    EXPECT_EQ(GameSettings::Binding(Action::Punch), KeyCode::K);
}

// The bad values go in through PlayerPrefs, which accepts them as they are. The checking happens
// when GameSettings reads them.
TEST_F(Options, DamagedStoredOptionsReadAsTheirDefaults) {
    using platform::PlayerPrefs;
    PlayerPrefs::SetInt("KEYPUNCH", 9999);                                 // no such key
    PlayerPrefs::SetInt("KEYJUMP", static_cast<int>(KeyCode::Escape));     // reserved
    PlayerPrefs::SetInt("KEYHOLD", static_cast<int>(KeyCode::W));          // Accelerate's
    PlayerPrefs::SetInt("KEYCAMERA", static_cast<int>(KeyCode::H));        // Hold's default, Hold lost W
    PlayerPrefs::SetInt("VOLMUSIC", 250);
    PlayerPrefs::SetInt("ONSCREENCONTROLS", 7);
    PlayerPrefs::SetInt("CAMVIEW", -3);
    PlayerPrefs::SetInt("WINDOWW", 200);
    PlayerPrefs::SetInt("WINDOWH", 100);
    // The keys have to be settled together. Hold gives up W, which is Accelerate's, and returns to
    // H. That takes H away from Camera, which in turn returns to C. Judging each key alone would
    // miss the second clash.
    const auto keys = GameSettings::Bindings();
    EXPECT_EQ(keys[static_cast<size_t>(Action::Punch)], KeyCode::F);
    EXPECT_EQ(keys[static_cast<size_t>(Action::Jump)], KeyCode::J);
    EXPECT_EQ(keys[static_cast<size_t>(Action::Hold)], KeyCode::H);
    EXPECT_EQ(keys[static_cast<size_t>(Action::Camera)], KeyCode::C) << "H is Hold's again";
    // Compares each pair once, so a duplicate between two actions not named above is found as
    // well.
    for (size_t i = 0; i < keys.size(); ++i)
        for (size_t j = i + 1; j < keys.size(); ++j) EXPECT_NE(keys[i], keys[j]) << i << " and " << j;
    EXPECT_EQ(GameSettings::MusicVolume(), 100);
    EXPECT_EQ(GameSettings::onScreenControls(), GameSettings::OnScreenControls::Auto);
    EXPECT_EQ(GameSettings::CameraView(), 0);
    // The result can be empty, and the lines below dereference it.
    ASSERT_TRUE(GameSettings::Window());
    // Window sides are raised to the smallest allowed size instead of being dropped for a default.
    EXPECT_EQ(GameSettings::Window()->width, platform::WindowService::kMinWidth);
    EXPECT_EQ(GameSettings::Window()->height, platform::WindowService::kMinHeight);
}

// "Share anonymous usage data": on by default, stored, and applied at once
// (off deletes what waits and records nothing more); its row says which.
TEST_F(Options, TheUsageDataSwitchIsStoredAndAppliedAtOnce) {
    platform::AnalyticsClients::Open({dir.Path() / "analytics", {}, {}});
    // The client is started before the first event, so "before" is recorded and the switch has
    // something to delete.
    ASSERT_TRUE(platform::AnalyticsClients::Flurry().Start("KEY1", {}));
    platform::AnalyticsClients::Flurry().LogEvent("before");
    frontend::OptionsPanel* o = nullptr;
    engine.BuildScene("Page", [&](platform::Scene&) {
        o = platform::GameObject::Create("Options")->AddComponent<frontend::OptionsPanel>();
        o->shareUsageValue = platform::GameObject::Create("Value")->AddComponent<platform::Text>();
    });
    Frames(1);
    EXPECT_TRUE(GameSettings::ShareUsageData());
    EXPECT_EQ(o->shareUsageValue->text, "ON");

    o->ToggleShareUsageData();
    // The row's text is checked after a frame, which gives the page its chance to refresh.
    Frames(1);
    EXPECT_EQ(o->shareUsageValue->text, "OFF");
    EXPECT_FALSE(platform::AnalyticsClients::Sharing());
    // Zero shows that the event logged before the switch was deleted, not just that new ones are
    // refused.
    EXPECT_EQ(platform::AnalyticsClients::Outbox().Count(), 0);
    platform::AnalyticsClients::Flurry().LogEvent("while off");
    EXPECT_EQ(platform::AnalyticsClients::Outbox().Count(), 0);
    platform::PlayerPrefs::Close();
    platform::PlayerPrefs::Open(dir.Path());
    EXPECT_FALSE(GameSettings::ShareUsageData()) << "kept for the next run";

    o->ToggleShareUsageData();
    // Checked without a frame in between, so the toggle itself must apply the change.
    EXPECT_TRUE(platform::AnalyticsClients::Sharing());
    platform::AnalyticsClients::Flurry().LogEvent("on again");
    // Exactly one: the event logged while sharing was off was dropped, not held back until now.
    EXPECT_EQ(platform::AnalyticsClients::Outbox().Count(), 1);
    // The clients are reached through static calls, so they are closed before the test's temporary
    // folder goes away.
    platform::AnalyticsClients::Close();
}

// A window that records what it is asked.
class FakeWindow final : public platform::WindowService {
public:
    platform::WindowPlacement placement;
    // Limits the upward steps: the size rows stop at what fits here.
    glm::ivec2 display{1920, 1080};
    void SetFullscreen(bool f) override { placement.fullscreen = f; }
    bool IsFullscreen() const override { return placement.fullscreen; }
    // Takes any size without clamping, so the limits seen in the test come from the options page.
    void SetWindowedSize(int w, int h) override {
        placement.width = w;
        placement.height = h;
    }
    platform::WindowPlacement Placement() const override { return placement; }
    glm::ivec2 DisplaySize() const override { return display; }
};

TEST_F(Options, WindowRowsAskTheWindowOrStoreForTheNextRun) {
    frontend::OptionsPanel* o = nullptr;
    engine.BuildScene("Page", [&](platform::Scene&) {
        o = platform::GameObject::Create("Options")->AddComponent<frontend::OptionsPanel>();
    });
    // No window: the choice waits in the store.
    o->NextWindowMode();
    // With no window the steps start from the defaults: windowed becomes fullscreen, and the width
    // goes from 1280 to 1600.
    o->NextWindowSize();
    ASSERT_TRUE(GameSettings::Window());
    EXPECT_TRUE(GameSettings::Window()->fullscreen);
    EXPECT_EQ(GameSettings::Window()->width, 1600);

    FakeWindow window;
    platform::WindowService::SetCurrent(&window);
    // The page now works from the window's own state, not from the stored choice. The store
    // already says fullscreen, so a toggle based on it would give windowed here.
    o->NextWindowMode();
    EXPECT_TRUE(window.placement.fullscreen);
    o->NextWindowMode();
    EXPECT_FALSE(window.placement.fullscreen);
    // One press and the width expected after it. The repeated 1920 and 1024 rows press once more
    // at each end, where the size must stay put and not wrap round.
    struct Step {
        int direction;
        int width;  // after the step
    };
    // 1280 x 720, up to what the 1920 x 1080 display holds, down to the smallest.
    for (const Step s : {Step{+1, 1600}, Step{+1, 1920}, Step{+1, 1920}, Step{-1, 1600}, Step{-1, 1280}, Step{-1, 1024},
                         Step{-1, 1024}}) {
        if (s.direction > 0) o->NextWindowSize();
        else o->PreviousWindowSize();
        EXPECT_EQ(window.placement.width, s.width);
    }
    // The height follows the width at 16:9, so 1024 gives 1024 * 9 / 16 = 576.
    EXPECT_EQ(window.placement.height, 576);
    // The window is a local object, so the service must drop its pointer before the test returns.
    platform::WindowService::SetCurrent(nullptr);
}

// Plays key presses through the input system, one frame at a time, and follows the page from
// waiting for a key to a refused key, an accepted one and a cancelled change.
TEST_F(Options, TheKeyPageTakesTheNextKeyAndRefusesATakenOne) {
    platform::InputState input;
    engine.AddSystem(&input);
    frontend::KeyBindingsPanel* page = nullptr;
    platform::Button* back = nullptr;
    std::vector<platform::Text*> labels;
    engine.BuildScene("Keys", [&](platform::Scene&) {
        auto* go = platform::GameObject::Create("KeyBindings");
        page = go->AddComponent<frontend::KeyBindingsPanel>();
        page->screen = go->AddComponent<platform::NavigationScreen>();
        back = platform::GameObject::Create("Back", go->transform())->AddComponent<platform::Button>();
        page->screen->backButton = back;
        page->message = platform::GameObject::Create("Message", go->transform())->AddComponent<platform::Text>();
        // Labels are added in the order of the Action values, so an action's number is also the
        // index of its label.
        for (int i = 0; i < GameSettings::kActions; ++i) {
            labels.push_back(platform::GameObject::Create("Key" + std::to_string(i), go->transform())
                                 ->AddComponent<platform::Text>());
            page->keyLabels.emplace_back(labels.back());
        }
    });
    Frames(1);
    // Holds the key for one frame and releases it for another, so that the next press arrives as a
    // new one.
    auto press = [&](KeyCode k) {
        input.SetKey(k, true);
        Frames(1);
        input.SetKey(k, false);
        Frames(1);
    };
    const size_t jump = static_cast<size_t>(Action::Jump);
    EXPECT_EQ(labels[jump]->text, "J");

    page->Listen(Action::Jump);
    EXPECT_FALSE(page->screen->backButton) << "Backspace must not leave the page while a key is awaited";
    press(KeyCode::G);
    EXPECT_TRUE(page->listening()) << "a taken key leaves the page waiting";
    // The message names the action that holds the key.
    EXPECT_NE(page->message->text.find("Catch / throw"), std::string::npos) << page->message->text;
    EXPECT_EQ(GameSettings::Binding(Action::Jump), KeyCode::J);
    // Listen is not called again: the page must still be waiting after the refusal for this key to
    // be taken.
    press(KeyCode::Alpha1);
    EXPECT_FALSE(page->listening());
    EXPECT_EQ(GameSettings::Binding(Action::Jump), KeyCode::Alpha1);
    EXPECT_EQ(labels[jump]->text, "1");
    // The very same button is put back, so Backspace works on the page again.
    EXPECT_EQ(page->screen->backButton.Get(), back);

    page->Listen(Action::Jump);
    press(KeyCode::Backspace);
    EXPECT_FALSE(page->listening());
    EXPECT_EQ(GameSettings::Binding(Action::Jump), KeyCode::Alpha1) << "Backspace keeps the old key";
    EXPECT_EQ(page->screen->backButton.Get(), back);
    // The input state is a local object and must leave the engine before it is destroyed.
    engine.RemoveSystem(&input);
}

TEST_F(Options, APurchaseSaysWhatItCostAndWhatIsLeft) {
    // Set before OpenMenu, which builds one vehicle per price. After the second vehicle is paid
    // for, 700 is left, too little for the third.
    prices = {0, 500, 2000};
    OpenMenu();
    // Beside the garage, in the menu scene.
    auto* go = platform::GameObject::Create("Receipt");
    auto* receipt = go->AddComponent<frontend::PurchaseReceipt>();
    receipt->garage = garage;
    // Indexed like the vehicles, so vehicle 1 appears on the receipt as COACH.
    receipt->names = {"BUS", "COACH", "DOUBLE-DECKER"};
    platform::GameObject* panel = platform::GameObject::CreateInactive("Panel", go->transform());
    receipt->panel = panel;
    receipt->text = platform::GameObject::Create("Text", panel->transform())->AddComponent<platform::Text>();
    receipt->quote = platform::GameObject::Create("Quote", go->transform())->AddComponent<platform::Text>();
    frontend::PlayerPrefz::AddIntoTotalCash(1200);
    garage->gameObject()->SetActive(true);
    garage->buyBtnClick(1);
    Frames(1);
    EXPECT_EQ(receipt->quote->text, "You have 1200 $. 700 $ will be left.");
    // Before and After must enclose the purchase, so that the receipt can tell a sale from a
    // refused one and show the price and what remains.
    receipt->Before();
    garage->buyYesClick();
    receipt->After();
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(receipt->text->text, "COACH IS YOURS\nPaid 500 $, 700 $ left");

    // Not enough cash: no purchase, no receipt.
    receipt->Close();
    // The price is 2000 and the wallet holds 700, so the garage refuses and the cash checked at
    // the end is unchanged.
    garage->buyBtnClick(2);
    receipt->Before();
    garage->buyYesClick();
    receipt->After();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(frontend::PlayerPrefz::GetTotalCash(), 700);
}

}  // namespace

namespace {

TEST_F(Options, APurchaseTheWalletCannotPaySaysWhatIsMissingAndOffersAVideo) {
    // The last price has a fraction, to test how a whole-number wallet is compared with it and how
    // the difference is written.
    prices = {0, 750, 120.5f};
    // The manager must be there before the video is asked for, because Reward runs the callback
    // stored in it.
    AddAdsManager();
    OpenMenu();
    auto* go = platform::GameObject::Create("Receipt");
    auto* receipt = go->AddComponent<frontend::PurchaseReceipt>();
    receipt->garage = garage;
    receipt->quote = platform::GameObject::Create("Quote", go->transform())->AddComponent<platform::Text>();
    receipt->confirm = platform::GameObject::Create("Yes", go->transform())->AddComponent<platform::Button>();
    receipt->videoOffer = platform::GameObject::CreateInactive("Video", go->transform());
    receipt->videoLabels.emplace_back(receipt->videoOffer->AddComponent<platform::Text>());
    garage->gameObject()->SetActive(true);
    receipt->OnEnable();  // the receipt lives on the garage's panel in the scene
    EXPECT_EQ(receipt->videoLabels[0]->text, "WATCH VIDEO +50 $") << "the offer says what a video pays";

    struct Case {
        int cash;
        int vehicle;
        const char* quote;
        bool canBuy;
    };
    // The first three rows go from an empty wallet to just short and then to exactly enough, and
    // equality is enough to buy. In the last two the difference is half a dollar either way, and
    // the text shows it as 1.
    const Case cases[] = {
        {0, 1, "You have 0 $. 750 $ more needed.", false},
        {700, 1, "You have 700 $. 50 $ more needed.", false},
        {750, 1, "You have 750 $. 0 $ will be left.", true},
        // The garage compares the price as it is: 120.5 is more than 120.
        {120, 2, "You have 120 $. 1 $ more needed.", false},
        {121, 2, "You have 121 $. 1 $ will be left.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quote);
        // Taking out the whole balance and then adding sets an exact sum, whatever the previous
        // row left.
        frontend::PlayerPrefz::deductTotalCash(frontend::PlayerPrefz::GetTotalCash());
        frontend::PlayerPrefz::AddIntoTotalCash(c.cash);
        garage->buyBtnClick(c.vehicle);
        Frames(1);
        EXPECT_EQ(receipt->quote->text, c.quote);
        EXPECT_EQ(receipt->confirm->interactable, c.canBuy);
        // The offer and the confirm button exclude each other: a video is offered exactly when the
        // purchase can't be made.
        EXPECT_EQ(receipt->videoOffer->activeSelf(), !c.canBuy);
        // Closed so that the next row opens its own confirmation.
        garage->closeUnlockPanel();
    }

    // A watched video pays into the open confirmation, which says so.
    frontend::PlayerPrefz::deductTotalCash(frontend::PlayerPrefz::GetTotalCash());
    frontend::PlayerPrefz::AddIntoTotalCash(700);
    // 50 short on purpose, the amount one video pays, so the reward brings the wallet to exactly
    // 750.
    garage->buyBtnClick(1);
    Frames(1);
    // Has to come before Reward, since it is this request that stores the callback Reward runs.
    garage->wathcVideo();
    Reward("incentivized_result_complete");
    Frames(1);
    EXPECT_EQ(receipt->quote->text, "You have 750 $. 0 $ will be left.");
    EXPECT_TRUE(receipt->confirm->interactable);
    EXPECT_FALSE(receipt->videoOffer->activeSelf());
}

}  // namespace
