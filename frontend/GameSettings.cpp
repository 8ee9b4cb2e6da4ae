#include "frontend/GameSettings.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "frontend/GTSoundManager.h"
#include "gameplay/CameraViewMemory.h"
#include "platform/analyticsclients/analytics_clients.h"
#include "platform/audio/audio.h"
#include "platform/prefs/player_prefs.h"

namespace frontend {
namespace {

using platform::KeyCode;
using platform::PlayerPrefs;

constexpr const char* kMaster = "VOLMASTER";
constexpr const char* kMusic = "VOLMUSIC";
constexpr const char* kEffects = "VOLEFFECTS";
constexpr const char* kOnScreen = "ONSCREENCONTROLS";
constexpr const char* kInvert = "PADINVERTSTEER";
constexpr const char* kShareUsage = "SHAREUSAGE";
constexpr const char* kWindowW = "WINDOWW";
constexpr const char* kWindowH = "WINDOWH";
constexpr const char* kWindowX = "WINDOWX";
constexpr const char* kWindowY = "WINDOWY";
constexpr const char* kWindowFull = "WINDOWFULLSCREEN";
// Larger than any display; a bigger stored size is a damaged value.
constexpr int kMaxWindowSide = 16384;

constexpr GameSettings::ActionInfo kActionInfo[] = {
    {"ACCELERATE", "Accelerate / walk", KeyCode::W},
    {"REVERSE", "Reverse / back", KeyCode::S},
    {"STEERLEFT", "Steer left", KeyCode::A},
    {"STEERRIGHT", "Steer right", KeyCode::D},
    {"HANDBRAKE", "Handbrake", KeyCode::Space},
    {"SHIFT", "Change gear", KeyCode::LeftShift},
    {"GETINOUT", "Get in / get out", KeyCode::E},
    {"PUNCH", "Punch", KeyCode::F},
    {"CATCHTHROW", "Catch / throw", KeyCode::G},
    {"HOLD", "Hold", KeyCode::H},
    {"JUMP", "Jump", KeyCode::J},
    {"CAMERA", "Next camera view", KeyCode::C},
};
static_assert(std::size(kActionInfo) == GameSettings::kActions);

// Every setting is read through the store's range check, so a value out of
// its range (a hand-edited or foreign store) reads as the default with one
// warning naming the key.
int Choice(const char* key, int defaultValue, int lo, int hi) {
    return PlayerPrefs::GetIntInRange(key, defaultValue, lo, hi, platform::Outside::Default);
}

int Percent(const char* key) { return Choice(key, 100, 0, 100); }

void SetPercent(const char* key, int percent) { PlayerPrefs::SetInt(key, std::clamp(percent, 0, 100)); }

std::string BindingKey(GameSettings::Action a) { return std::string("KEY") + GameSettings::Info(a).name; }

// A setting the game reads every frame: read from the store again only when
// the store's revision moved (a change here or in another instance).
template <class T>
struct PerRevision {
    std::uint64_t seen = 0;
    T value{};
    template <class Read>
    const T& Get(Read read) {
        if (const std::uint64_t revision = PlayerPrefs::Revision(); revision != seen) {
            value = read();
            seen = revision;
        }
        return value;
    }
};

}  // namespace

int GameSettings::MasterVolume() { return Percent(kMaster); }
int GameSettings::MusicVolume() { return Percent(kMusic); }
int GameSettings::EffectsVolume() { return Percent(kEffects); }
void GameSettings::SetMasterVolume(int percent) { SetPercent(kMaster, percent); }
void GameSettings::SetMusicVolume(int percent) { SetPercent(kMusic, percent); }
void GameSettings::SetEffectsVolume(int percent) { SetPercent(kEffects, percent); }

void GameSettings::ApplyVolumes() {
    platform::AudioListener::SetVolume(static_cast<float>(MasterVolume()) / 100.0f);
    GTSoundManager* sound = GTSoundManager::instance_.Get();
    if (!sound) return;
    const float music = static_cast<float>(MusicVolume()) / 100.0f;
    const float effects = static_cast<float>(EffectsVolume()) / 100.0f;
    if (platform::AudioSource* s = sound->_audioSource.Get(); s && s->volume != music) s->SetVolume(music);
    if (platform::AudioSource* s = sound->audioSource_Sounds.Get(); s && s->volume != effects) s->SetVolume(effects);
}

GameSettings::OnScreenControls GameSettings::onScreenControls() {
    static PerRevision<OnScreenControls> mode;
    return mode.Get([] { return static_cast<OnScreenControls>(Choice(kOnScreen, static_cast<int>(OnScreenControls::Auto), 0, 2)); });
}
void GameSettings::SetOnScreenControls(OnScreenControls mode) { PlayerPrefs::SetInt(kOnScreen, static_cast<int32_t>(mode)); }

bool GameSettings::InvertPadSteering() {
    static PerRevision<bool> invert;
    return invert.Get([] { return Choice(kInvert, 0, 0, 1) == 1; });
}
void GameSettings::SetInvertPadSteering(bool invert) { PlayerPrefs::SetInt(kInvert, invert ? 1 : 0); }

bool GameSettings::ShareUsageData() { return Choice(kShareUsage, 1, 0, 1) == 1; }
void GameSettings::SetShareUsageData(bool on) {
    PlayerPrefs::SetInt(kShareUsage, on ? 1 : 0);
    platform::AnalyticsClients::SetSharing(on);
}

const std::vector<std::string>& GameSettings::CameraViews() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> upper = gameplay::CameraViewMemory::ViewNames();
        for (std::string& n : upper)
            for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return upper;
    }();
    return names;
}
int GameSettings::CameraView() {
    return gameplay::CameraViewMemory::StoredView(static_cast<int>(CameraViews().size()) - 1);
}
void GameSettings::SetCameraView(int view) { gameplay::CameraViewMemory::SetCameraDefault(view); }

const GameSettings::ActionInfo& GameSettings::Info(Action action) {
    const int i = std::clamp(static_cast<int>(action), 0, kActions - 1);
    return kActionInfo[i];
}

bool GameSettings::IsReserved(KeyCode key) {
    switch (key) {
        case KeyCode::None:
        case KeyCode::Count:
        case KeyCode::Escape:
        case KeyCode::Return:
        case KeyCode::Tab:
        case KeyCode::Backspace:
        case KeyCode::F11:
        case KeyCode::UpArrow:
        case KeyCode::DownArrow:
        case KeyCode::LeftArrow:
        case KeyCode::RightArrow: return true;
        default: return false;
    }
}

std::array<KeyCode, GameSettings::kActions> GameSettings::Bindings() {
    static PerRevision<std::array<KeyCode, kActions>> keys;
    return keys.Get(ReadBindings);
}

std::array<KeyCode, GameSettings::kActions> GameSettings::ReadBindings() {
    std::array<KeyCode, kActions> keys{};
    keys.fill(KeyCode::None);
    auto used = [&](KeyCode k, int before) { return std::find(keys.begin(), keys.begin() + before, k) != keys.begin() + before; };
    for (int i = 0; i < kActions; ++i) {
        const auto a = static_cast<Action>(i);
        const KeyCode want = static_cast<KeyCode>(Choice(BindingKey(a).c_str(), static_cast<int>(kActionInfo[i].defaultKey),
                                                         static_cast<int>(KeyCode::None) + 1,
                                                         static_cast<int>(KeyCode::Count) - 1));
        if (!IsReserved(want) && !used(want, i)) keys[static_cast<size_t>(i)] = want;
        else if (!used(kActionInfo[i].defaultKey, i)) keys[static_cast<size_t>(i)] = kActionInfo[i].defaultKey;
    }
    return keys;
}

KeyCode GameSettings::Binding(Action action) {
    const int i = static_cast<int>(action);
    return i >= 0 && i < kActions ? Bindings()[static_cast<size_t>(i)] : KeyCode::None;
}

GameSettings::BindResult GameSettings::Bind(Action action, KeyCode key) {
    if (IsReserved(key)) return {BindOutcome::Reserved};
    const auto keys = Bindings();
    const int self = static_cast<int>(action);
    if (keys[static_cast<size_t>(self)] == key) return {BindOutcome::Unchanged};
    for (int i = 0; i < kActions; ++i)
        if (i != self && keys[static_cast<size_t>(i)] == key) return {BindOutcome::Taken, static_cast<Action>(i)};
    PlayerPrefs::SetInt(BindingKey(action), static_cast<int32_t>(key));
    return {BindOutcome::Bound};
}

void GameSettings::ResetBindings() {
    for (int i = 0; i < kActions; ++i) {
        const std::string k = BindingKey(static_cast<Action>(i));
        if (PlayerPrefs::HasKey(k)) PlayerPrefs::DeleteKey(k);
    }
}

std::optional<platform::WindowPlacement> GameSettings::Window() {
    if (!PlayerPrefs::HasKey(kWindowW) || !PlayerPrefs::HasKey(kWindowH)) return std::nullopt;
    platform::WindowPlacement p;
    p.width = PlayerPrefs::GetIntInRange(kWindowW, p.width, platform::WindowService::kMinWidth, kMaxWindowSide);
    p.height = PlayerPrefs::GetIntInRange(kWindowH, p.height, platform::WindowService::kMinHeight, kMaxWindowSide);
    p.hasPosition = PlayerPrefs::HasKey(kWindowX) && PlayerPrefs::HasKey(kWindowY);
    p.x = PlayerPrefs::GetInt(kWindowX, 0);
    p.y = PlayerPrefs::GetInt(kWindowY, 0);
    p.fullscreen = Choice(kWindowFull, 0, 0, 1) == 1;
    return p;
}

void GameSettings::SetWindow(const platform::WindowPlacement& p) {
    auto put = [](const char* key, int32_t v) {
        if (!PlayerPrefs::HasKey(key) || PlayerPrefs::GetInt(key, 0) != v) PlayerPrefs::SetInt(key, v);
    };
    put(kWindowW, p.width);
    put(kWindowH, p.height);
    if (p.hasPosition) {
        put(kWindowX, p.x);
        put(kWindowY, p.y);
    }
    put(kWindowFull, p.fullscreen ? 1 : 0);
}

}  // namespace frontend
