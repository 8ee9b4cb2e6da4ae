#pragma once
// The ad sandbox: what serves the four ad network clients (admob.h,
// unity_ads.h, audience_network.h, ironsource.h) in place of the networks'
// servers. For each network and format a rule says whether a load fills
// (always, never, or with a seeded probability), how long a load takes, the
// error text of a load that does not fill, how a show ends (completed,
// skipped, failed to show, closed early) and how long it lasts. The rules
// come from a sandbox file (--ad-sandbox FILE, format in README.md) or the
// built-in default: every load fills after 0.5 s and every show completes
// after 2 s.
//
// Time is unscaled frame time: ads load and play while the game is paused.
// Everything the sandbox reports reaches the clients in its Update, on the
// main thread, in a frame after the call that caused it, never inside that
// call.
//
// What a player sees: the sandbox lives on a persistent root object
// "AdSandbox" with a canvas above every game canvas. Banners are drawn at
// their network's position and size ("AdSandbox/Banners/<Network>Banner");
// a full-screen ad is an overlay naming network, format and unit, with a
// countdown and a close control ("AdSandbox/FullScreenAd/CloseButton").
// Headless, the same objects exist, so scripts can wait for them and close
// them. While a full-screen ad shows, the global audio pause is on; it goes
// off again when the ad goes away (an ad's own handlers may end it sooner).
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <map>
#include <memory>
#include <typeindex>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"

namespace platform {
class Findings;
class Text;
}

namespace platform::adclients {

enum class AdNetwork { AdMob, UnityAds, AudienceNetwork, IronSource };
enum class AdFormat { Banner, Interstitial, Rewarded };
inline constexpr int kAdNetworkCount = 4;
inline constexpr int kAdFormatCount = 3;

/// "AdMob", "UnityAds", "AudienceNetwork", "IronSource": the names of the
/// sandbox file and of the banner objects.
const char* NetworkKey(AdNetwork network);
/// "banner", "interstitial", "rewarded".
const char* FormatKey(AdFormat format);
/// What the overlay prints: "AdMob", "Unity Ads", "Audience Network", "ironSource".
const char* NetworkTitle(AdNetwork network);
/// "Banner", "Interstitial", "Rewarded video".
const char* FormatTitle(AdFormat format);

/// How a show ends.
enum class ShowOutcome {
    Completed,     ///< plays `showSeconds`, earns its reward, closes
    Skipped,       ///< the player skips it after `closeAfter` seconds: no reward earned
    FailedToShow,  ///< the show fails at once with `showError`; nothing is drawn
    ClosedEarly,   ///< the player closes it after `closeAfter` seconds: no reward earned
};

/// One network's rule for one format.
struct SandboxRule {
    enum class Fill { Always, Never, Chance };
    Fill fill = Fill::Always;
    /// Probability of a fill when `fill` is Chance (0..1), drawn from the
    /// sandbox's seeded generator at each load.
    double chance = 1.0;
    /// Seconds from a load request to its result.
    double loadSeconds = 0.5;
    /// Error text of a load that does not fill; empty: the network's own.
    std::string loadError;
    ShowOutcome outcome = ShowOutcome::Completed;
    /// Seconds a completed show lasts.
    double showSeconds = 2.0;
    /// Seconds after which a skipped or closed-early show ends.
    double closeAfter = 1.0;
    /// Error text of a show that fails; empty: the network's own.
    std::string showError;
};

struct SandboxConfig {
    std::uint32_t seed = 1;
    /// Every rule starts as a default SandboxRule.
    std::array<std::array<SandboxRule, kAdFormatCount>, kAdNetworkCount> rules;

    SandboxRule& Rule(AdNetwork network, AdFormat format) {
        return rules[static_cast<int>(network)][static_cast<int>(format)];
    }
    const SandboxRule& Rule(AdNetwork network, AdFormat format) const {
        return rules[static_cast<int>(network)][static_cast<int>(format)];
    }

    /// Every load fills after 0.5 s, every show completes after 2 s.
    static SandboxConfig Default() {
        // Neither "return {}" nor "rules{}" above: clang 14, which builds the
        // fuzz targets, crashes on either initialisation of the rule arrays.
        SandboxConfig config;
        return config;
    }
    /// Reads a sandbox file's text. Nothing is half-read: any fault (not
    /// JSON, not an object, an unknown member, a value of the wrong kind or
    /// out of range) gives nullopt and says where in `error` (the first
    /// fault). With `findings`, every fault goes there with its pointer, and
    /// each member an object repeats (read at its last value).
    static std::optional<SandboxConfig> Parse(std::string_view text, std::string* error,
                                              Findings* findings = nullptr);
};

/// A full-screen ad on show, as the overlay presents it.
struct ShowInfo {
    AdNetwork network = AdNetwork::AdMob;
    AdFormat format = AdFormat::Interstitial;
    std::string unit;
    double startedAt = 0;  ///< unscaled seconds
    /// Seconds until the show ends by itself (its rule's outcome).
    double endsAfter = 0;
    /// Seconds a full view takes: closing after that counts as completed.
    double fullLength = 0;
};

/// A banner the sandbox draws.
struct BannerInfo {
    int id = 0;
    AdNetwork network = AdNetwork::AdMob;
    std::string unit;
    /// Size in dp; a width of 0 spans the screen.
    glm::vec2 sizeDp{320, 50};
    /// Where it sits: anchor fractions of the screen ({0.5, 1} top centre,
    /// {0, 0} bottom left) and, for a custom placement, a distance from the
    /// top in dp.
    glm::vec2 anchor{0.5f, 1};
    std::optional<float> topDp;
    bool loaded = false;
    bool visible = false;
};

class AdSandbox final : public Behaviour {
public:
    /// Canvas units per dp: a banner of 320 x 50 dp is 480 x 75 units on the
    /// 1280 x 720 reference canvas.
    static constexpr float kUnitsPerDp = 1.5f;

    /// The rules every sandbox of the process uses from now on; a sandbox
    /// already running takes them at once (and restarts its generator).
    static void Configure(const SandboxConfig& config);
    static const SandboxConfig& Config();
    /// Reads a sandbox file. When it cannot be read or parsed: an error line
    /// naming the file and the fault, the default sandbox, and false.
    static bool ConfigureFromFile(const std::string& path);

    /// The sandbox of the current engine, made on first use on a persistent
    /// "AdSandbox" object; null without an engine.
    static AdSandbox* Current();
    /// The same without making one.
    static AdSandbox* Find();

    // ---- What the clients call ------------------------------------------

    /// Asks for an ad; `done(filled, error)` runs when its load time has
    /// passed (a later frame at the soonest). `error` is the rule's text or
    /// `defaultError` when the load does not fill.
    void Load(AdNetwork network, AdFormat format, std::function<void(bool filled, const std::string& error)> done,
              const std::string& defaultError);
    /// Runs `fn` in the first Update at least `delaySeconds` later, and never
    /// in the current frame.
    void Post(std::function<void()> fn, double delaySeconds = 0);

    struct ShowHandlers {
        std::function<void()> opened;
        std::function<void(const std::string& error)> failed;
        /// The ad was watched to its end (before `closed`).
        std::function<void()> earned;
        std::function<void(bool completed)> closed;
    };
    /// Starts a full-screen show under the rule of `network` and `format`.
    /// False, with nothing drawn or reported, while another one is on screen.
    /// A FailedToShow rule reports `failed` (the rule's text or
    /// `defaultShowError`) in a later frame and draws nothing.
    bool Show(AdNetwork network, AdFormat format, const std::string& unit, ShowHandlers handlers,
              const std::string& defaultShowError);
    /// The outcome a show under this rule would end with (clients whose
    /// show call itself fails ask before showing).
    ShowOutcome OutcomeFor(AdNetwork network, AdFormat format) const;

    /// A banner; drawn once loaded and visible. Returns its id.
    int AddBanner(const BannerInfo& banner);
    /// Null when there is no such banner.
    BannerInfo* Banner(int id);
    void RemoveBanner(int id);
    const std::vector<BannerInfo>& Banners() const { return banners_; }

    /// Per-engine state of one client (Unity Ads' placements, the ironSource
    /// agent): made on first use, gone with the engine.
    template <class T>
    T& ClientState() {
        std::shared_ptr<void>& slot = states_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }
    /// The client state of Current()'s sandbox; null without an engine.
    template <class T>
    static T* CurrentClientState() {
        AdSandbox* sandbox = Current();
        return sandbox ? &sandbox->ClientState<T>() : nullptr;
    }
    /// The same without making a sandbox: null while there is none.
    template <class T>
    static T* FoundClientState() {
        AdSandbox* sandbox = Find();
        return sandbox ? &sandbox->ClientState<T>() : nullptr;
    }

    // ---- What a player, a script or a test sees ---------------------------

    bool IsShowing() const { return show_.has_value(); }
    /// The show on screen, or null.
    const ShowInfo* CurrentShow() const { return show_ ? &show_->info : nullptr; }
    /// The overlay's close control: ends the show now, completed when its
    /// full length has passed, otherwise closed early.
    void CloseShow();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct Timer {
        double due;
        std::int64_t frame;  // not before the frame after this one
        std::uint64_t order;
        std::function<void()> fn;
    };
    struct Running {
        ShowInfo info;
        ShowHandlers handlers;
        bool pausedAudio = false;
    };

    void EndShow(bool completed);
    void BuildView();
    void RefreshView();
    void LayoutBanner(const BannerInfo& banner, GameObject* view);
    double Now() const;

    std::mt19937 rng_;
    std::uint64_t nextOrder_ = 0;
    std::vector<Timer> timers_;
    std::optional<Running> show_;
    std::vector<BannerInfo> banners_;
    int nextBannerId_ = 1;
    std::map<std::type_index, std::shared_ptr<void>> states_;

    Ref<GameObject> bannerRoot_;
    std::map<int, Ref<GameObject>> bannerViews_;
    Ref<GameObject> overlay_;
    Ref<Text> overlayNetwork_, overlayFormat_, overlayUnit_, overlayCountdown_;
};

}  // namespace platform::adclients
