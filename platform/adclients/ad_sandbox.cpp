/*
 * Simulates loads, full-screen ads and banners for four ad networks, by rules taken from a JSON
 * file or from the defaults. SandboxConfig::Parse turns the text into one rule per network and
 * format, and Configure keeps the result process-wide, so it can be set before a sandbox exists.
 * Current creates the sandbox object of the running engine on first use. Load and Show look up
 * their rule and answer through Post, whose timers Update runs in a later frame, so no handler
 * runs inside the caller's own call. The running ad and the banners are plain data, and
 * RefreshView brings the widgets in line with them.
 */
#include "platform/adclients/ad_sandbox.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio.h"
#include "platform/core/debug.h"
#include "platform/core/engine.h"
#include "platform/core/regular_file.h"
#include "platform/core/scene.h"
#include "platform/json/findings.h"
#include "platform/json/json.h"
#include "platform/ui/navigation.h"
#include "platform/ui/ui.h"

namespace platform::adclients {
namespace {

constexpr int kSortingOrder = 1000;  // above every game canvas
// Upper limit of every duration in a sandbox file. The message in ReadSeconds spells the number
// out, so the two change together.
constexpr double kMaxSeconds = 3600;

// State that outlives a single sandbox. The sandbox reference counts only while engineSerial
// equals the serial of the current engine; Find checks that before it reads the reference.
struct Process {
    SandboxConfig config;
    Ref<AdSandbox> sandbox;
    std::uint64_t engineSerial = 0;
};

// A function-local static is built on first use, so Configure works however early it is called.
Process& State() {
    static Process p;
    return p;
}

// ---- Sandbox file ------------------------------------------------------------

constexpr std::array<AdNetwork, kAdNetworkCount> kNetworks{AdNetwork::AdMob, AdNetwork::UnityAds,
                                                          AdNetwork::AudienceNetwork, AdNetwork::IronSource};
constexpr std::array<AdFormat, kAdFormatCount> kFormats{AdFormat::Banner, AdFormat::Interstitial, AdFormat::Rewarded};

// ApplyRule passes over keys it does not know, so this list is what gets a misspelt member
// reported. A new rule member needs an entry here as well as a branch there.
bool IsRuleKey(std::string_view key) {
    static constexpr const char* kKeys[] = {"fill", "loadSeconds", "loadError", "outcome",
                                            "showSeconds", "closeAfter", "showError"};
    return std::any_of(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return key == k; });
}

// The faults of one sandbox file: the first is the log line's; every one
// goes to the findings, when they are wanted. Each names its member as the
// log line does ("AdMob.rewarded.fill") and as a pointer.
class Faults {
public:
    explicit Faults(Findings* findings) : findings_(findings) {}

    // The log line needs the subject in its text, while a finding carries its place in the
    // pointer. Any() tests whether first_ is empty, so a fault needs some text to count.
    void Add(const std::string& pointer, const std::string& subject, const std::string& rest) {
        if (first_.empty()) first_ = subject.empty() ? rest : subject + " " + rest;
        if (findings_) findings_->Add(pointer, rest + "; the game ignores the whole file and uses the default sandbox");
    }
    bool Any() const { return !first_.empty(); }
    const std::string& First() const { return first_; }
    bool Collecting() const { return findings_ != nullptr; }

private:
    Findings* findings_;
    std::string first_;
};

struct Where {
    std::string dotted;   // "AdMob.rewarded"
    std::string pointer;  // "/AdMob/rewarded"
    // Extends both spellings by one step. At the top level the dotted name is still empty, so the
    // key stands alone without a leading dot.
    Where Key(std::string_view key) const {
        return {dotted.empty() ? std::string(key) : dotted + "." + std::string(key), PointerChild(pointer, key)};
    }
};

// Leaves `out` as it was on a fault, so the value of the weaker layer stays. The finite test is
// needed because NaN would pass each of the range comparisons.
void ReadSeconds(const JsonValue& v, const Where& at, bool zeroAllowed, double& out, Faults& faults) {
    if (!v.IsNumber() || !std::isfinite(v.AsFloat()) || v.AsFloat() < 0 || (!zeroAllowed && v.AsFloat() == 0) ||
        v.AsFloat() > kMaxSeconds) {
        faults.Add(at.pointer, at.dotted,
                   std::string("must be a number of seconds ") + (zeroAllowed ? "from 0" : "above 0") + " to 3600");
        return;
    }
    out = v.AsFloat();
}

// Applies the rule members of `object` (others are the caller's) on `rule`.
// Stops at the first fault unless every fault is wanted.
void ApplyRule(const JsonValue& object, const Where& where, SandboxRule& rule, Faults& faults) {
    for (const auto& [key, value] : object.Members()) {
        if (faults.Any() && !faults.Collecting()) return;
        const Where at = where.Key(key);
        if (key == "fill") {
            if (value.IsString() && value.Text() == "always") {
                rule.fill = SandboxRule::Fill::Always;
            } else if (value.IsString() && value.Text() == "never") {
                rule.fill = SandboxRule::Fill::Never;
            } else if (value.IsNumber() && value.AsFloat() >= 0 && value.AsFloat() <= 1) {
                // Both ends are allowed: Load draws from 0 up to but not including 1 and fills
                // when the draw is below the chance, so 0 never fills and 1 does. A chance of 0.25
                // fills about one load in four.
                rule.fill = SandboxRule::Fill::Chance;
                rule.chance = value.AsFloat();
            } else {
                faults.Add(at.pointer, at.dotted, "must be \"always\", \"never\" or a probability from 0 to 1");
            }
        } else if (key == "loadSeconds") {
            ReadSeconds(value, at, true, rule.loadSeconds, faults);
        } else if (key == "showSeconds") {
            ReadSeconds(value, at, false, rule.showSeconds, faults);
        } else if (key == "closeAfter") {
            ReadSeconds(value, at, true, rule.closeAfter, faults);
        } else if (key == "loadError" || key == "showError") {
            if (!value.IsString()) {
                faults.Add(at.pointer, at.dotted, "must be a text");
                continue;
            }
            (key == "loadError" ? rule.loadError : rule.showError) = value.Text();
        } else if (key == "outcome") {
            static constexpr std::pair<const char*, ShowOutcome> kOutcomes[] = {
                {"completed", ShowOutcome::Completed},
                {"skipped", ShowOutcome::Skipped},
                {"failedToShow", ShowOutcome::FailedToShow},
                {"closedEarly", ShowOutcome::ClosedEarly}};
            // The init-capture gives the lambda an ordinary reference, as a structured binding
            // could not be captured directly before C++20. Text that is not a string matches no
            // entry and ends in the fault below.
            const auto it = std::find_if(std::begin(kOutcomes), std::end(kOutcomes),
                                         [&value = value](const auto& o) { return value.IsString() && value.Text() == o.first; });
            if (it == std::end(kOutcomes)) {
                faults.Add(at.pointer, at.dotted,
                           "must be \"completed\", \"skipped\", \"failedToShow\" or \"closedEarly\"");
                continue;
            }
            rule.outcome = it->second;
        }
    }
}

}  // namespace

// These spellings are the member names Parse accepts, so changing one changes which sandbox files
// are valid. They also name the banner views.
const char* NetworkKey(AdNetwork network) {
    switch (network) {
        case AdNetwork::AdMob: return "AdMob";
        case AdNetwork::UnityAds: return "UnityAds";
        case AdNetwork::AudienceNetwork: return "AudienceNetwork";
        case AdNetwork::IronSource: return "IronSource";
    }
    return "?";
}

// Parse looks up the format sections of a network by these names. The fallback is reached only by
// a value outside the enum.
const char* FormatKey(AdFormat format) {
    switch (format) {
        case AdFormat::Banner: return "banner";
        case AdFormat::Interstitial: return "interstitial";
        case AdFormat::Rewarded: return "rewarded";
    }
    return "?";
}

// Wording for the screen only; sandbox files are matched against NetworkKey instead.
const char* NetworkTitle(AdNetwork network) {
    switch (network) {
        case AdNetwork::AdMob: return "AdMob";
        case AdNetwork::UnityAds: return "Unity Ads";
        case AdNetwork::AudienceNetwork: return "Audience Network";
        case AdNetwork::IronSource: return "ironSource";
    }
    return "?";
}

const char* FormatTitle(AdFormat format) {
    switch (format) {
        case AdFormat::Banner: return "Banner";
        case AdFormat::Interstitial: return "Interstitial";
        case AdFormat::Rewarded: return "Rewarded video";
    }
    return "?";
}

// One fault anywhere rejects the whole text, so a caller never gets a half-applied configuration.
// `error` may be null and receives only the first fault; with `findings` the read goes on past a
// fault to gather the rest.
std::optional<SandboxConfig> SandboxConfig::Parse(std::string_view text, std::string* error, Findings* findings) {
    Faults faults(findings);
    // Without findings the read stops at its first fault.
    auto stop = [&] { return faults.Any() && !faults.Collecting(); };
    // Every exit goes through here, so a config built up before a fault was met is dropped instead
    // of returned.
    auto result = [&](std::optional<SandboxConfig> config) -> std::optional<SandboxConfig> {
        if (!faults.Any()) return config;
        if (error) *error = faults.First();
        return std::nullopt;
    };
    const JsonDocument doc = JsonDocument::Parse(text, findings);
    if (!doc.IsValid()) {
        faults.Add("", "", "not JSON (" + doc.Error() + ")");
        return result(std::nullopt);
    }
    const JsonValue root = doc.Root();
    if (!root.IsObject()) {
        faults.Add("", "", "the top level must be an object");
        return result(std::nullopt);
    }

    SandboxConfig config;
    const Where top;
    // Layers, weakest first: the built-in rule, "default", a network's own
    // members, then its format sections.
    SandboxRule base;
    // Looked up by name ahead of the main loop, because each network starts from a copy of `base`.
    // That way "default" applies to all networks wherever it stands in the file.
    if (const JsonValue d = root["default"]; d.Exists()) {
        const Where at = top.Key("default");
        if (!d.IsObject()) faults.Add(at.pointer, at.dotted, "must be an object");
        for (const auto& [key, value] : d.Members())
            if (!IsRuleKey(key) && !stop()) faults.Add(at.Key(key).pointer, at.Key(key).dotted, "is not a rule member");
        if (!stop()) ApplyRule(d, at, base, faults);
        if (stop()) return result(std::nullopt);
    }
    // Networks the file does not mention keep this rule for all their formats.
    for (auto& formats : config.rules) formats.fill(base);

    for (const auto& [key, value] : root.Members()) {
        if (stop()) break;
        if (key == "default") continue;
        const Where at = top.Key(key);
        if (key == "seed") {
            // The comparison with floor turns away fractions such as 1.5, and NaN too, since NaN
            // is unequal to itself. The range is that of the 32-bit seed, so the cast below cannot
            // overflow.
            if (!value.IsNumber() || value.AsFloat() < 0 || value.AsFloat() > 4294967295.0 ||
                value.AsFloat() != std::floor(value.AsFloat()))
                faults.Add(at.pointer, at.dotted, "must be a whole number from 0 to 4294967295");
            else
                config.seed = static_cast<std::uint32_t>(std::stod(value.Text()));
            continue;
        }
        const auto network = std::find_if(kNetworks.begin(), kNetworks.end(),
                                          [&key = key](AdNetwork n) { return key == NetworkKey(n); });
        if (network == kNetworks.end()) {
            faults.Add(at.pointer, at.dotted,
                       "is not a member of a sandbox file (seed, default, AdMob, UnityAds, AudienceNetwork, IronSource)");
            continue;
        }
        if (!value.IsObject()) {
            faults.Add(at.pointer, at.dotted, "must be an object");
            continue;
        }
        // Each layer is a copy of the weaker one with its own members written over it. With
        // loadSeconds 2 in "default", 1 in AdMob and 0.5 in AdMob.rewarded, rewarded AdMob ads
        // load in 0.5 s, AdMob banners in 1 s and Unity Ads in 2 s.
        SandboxRule networkRule = base;
        for (const auto& [member, v] : value.Members()) {
            // A network object mixes rule members with format sections, so both kinds of name are
            // accepted here. ApplyRule then skips the sections, which the loop over kFormats
            // handles.
            const bool isFormat = std::any_of(kFormats.begin(), kFormats.end(),
                                              [&member = member](AdFormat f) { return member == FormatKey(f); });
            if (!isFormat && !IsRuleKey(member) && !stop())
                faults.Add(at.Key(member).pointer, at.Key(member).dotted,
                           "is neither a format (banner, interstitial, rewarded) nor a rule member");
        }
        if (!stop()) ApplyRule(value, at, networkRule, faults);
        // Walks the known formats rather than the members, so a format without a section still
        // gets the network's rule.
        for (AdFormat format : kFormats) {
            if (stop()) break;
            SandboxRule rule = networkRule;
            const JsonValue section = value[FormatKey(format)];
            if (section.Exists()) {
                const Where where = at.Key(FormatKey(format));
                if (!section.IsObject()) {
                    faults.Add(where.pointer, where.dotted, "must be an object");
                    continue;
                }
                for (const auto& [member, v] : section.Members())
                    if (!IsRuleKey(member) && !stop())
                        faults.Add(where.Key(member).pointer, where.Key(member).dotted, "is not a rule member");
                if (!stop()) ApplyRule(section, where, rule, faults);
            }
            config.Rule(*network, format) = rule;
        }
    }
    return result(config);
}

// ---- The sandbox -------------------------------------------------------------

void AdSandbox::Configure(const SandboxConfig& config) {
    // Load and Show read the rules at each call, so the change applies from the next one. A live
    // sandbox is reseeded to restart its draws from the new seed; none is created just for this.
    State().config = config;
    if (AdSandbox* sandbox = Find()) sandbox->rng_.seed(config.seed);
}

const SandboxConfig& AdSandbox::Config() { return State().config; }

bool AdSandbox::ConfigureFromFile(const std::string& path) {
    std::string text;
    // An empty `why` means the file was read. Parse writes its own reason into the same string, so
    // one log line serves both kinds of failure.
    std::string why = ReadRegularFile(path, text);
    std::optional<SandboxConfig> config;
    if (why.empty()) config = SandboxConfig::Parse(text, &why);
    if (!config) {
        Debug::LogError("Ad sandbox file " + path + ": " + why + "; using the default sandbox");
        // A failure replaces whatever was configured earlier with the defaults; the previous
        // configuration is not kept.
        Configure(SandboxConfig::Default());
        return false;
    }
    Configure(*config);
    Debug::Log("Ad sandbox: " + path);
    return true;
}

// Looks without creating. The result is null without an engine, and also when the stored sandbox
// belongs to an earlier engine.
AdSandbox* AdSandbox::Find() {
    Engine* engine = Engine::Current();
    Process& p = State();
    if (!engine || p.engineSerial != engine->serial()) return nullptr;
    return p.sandbox.Get();
}

// Returns null only when no engine is running or the new component is gone at once; otherwise it
// reuses or builds the sandbox.
AdSandbox* AdSandbox::Current() {
    if (AdSandbox* sandbox = Find()) return sandbox;
    Engine* engine = Engine::Current();
    if (!engine) return nullptr;
    GameObject* root = GameObject::Create("AdSandbox");
    root->AddComponent<RectTransform>();
    root->AddComponent<Canvas>()->sortingOrder = kSortingOrder;
    Process& p = State();
    p.sandbox = root->AddComponent<AdSandbox>();
    p.engineSerial = engine->serial();
    // Keeps the sandbox through scene changes, so pending callbacks, banners and a running ad are
    // not lost when the game loads another scene.
    DontDestroyOnLoad(root);
    return p.sandbox.Get();
}

void AdSandbox::Awake() {
    // Covers a configuration set before this sandbox existed; Configure reseeds one that is
    // already live.
    rng_.seed(Config().seed);
    BuildView();
}

// Unscaled time keeps ads and their timers going while the game is paused with a time scale of 0.
double AdSandbox::Now() const { return Time::unscaledTime(); }

void AdSandbox::Post(std::function<void()> fn, double delaySeconds) {
    // The frame number holds the callback back until a later frame even with no delay, and the
    // order number settles ties between equal due times. A negative delay counts as 0.
    timers_.push_back({Now() + std::max(0.0, delaySeconds), Time::frameCount(), nextOrder_++, std::move(fn)});
}

// The result is settled now and delivered after loadSeconds, so a Configure in between does not
// alter a load under way. `done` is called without a check and must not be empty.
void AdSandbox::Load(AdNetwork network, AdFormat format,
                     std::function<void(bool filled, const std::string& error)> done, const std::string& defaultError) {
    const SandboxRule& rule = Config().Rule(network, format);
    bool filled = rule.fill == SandboxRule::Fill::Always;
    // Only a chance rule draws a number, so loads with a fixed result do not shift the sequence
    // that the seed produces for the others.
    if (rule.fill == SandboxRule::Fill::Chance) filled = std::uniform_real_distribution<double>(0, 1)(rng_) < rule.chance;
    const std::string error = filled ? std::string() : (rule.loadError.empty() ? defaultError : rule.loadError);
    Post([done = std::move(done), filled, error] { done(filled, error); }, rule.loadSeconds);
}

ShowOutcome AdSandbox::OutcomeFor(AdNetwork network, AdFormat format) const {
    return Config().Rule(network, format).outcome;
}

// False means only that another ad is on screen, and then no handler is called. A configured
// failure still returns true: it arrives through `failed` in a later frame and never occupies the
// screen.
bool AdSandbox::Show(AdNetwork network, AdFormat format, const std::string& unit, ShowHandlers handlers,
                     const std::string& defaultShowError) {
    if (show_) return false;
    const SandboxRule& rule = Config().Rule(network, format);
    if (rule.outcome == ShowOutcome::FailedToShow) {
        const std::string error = rule.showError.empty() ? defaultShowError : rule.showError;
        Post([failed = std::move(handlers.failed), error] {
            if (failed) failed(error);
        });
        return true;
    }
    Running running;
    // An ad that is not to complete ends at closeAfter, but no later than its full length. With
    // showSeconds 30 and closeAfter 5 a skipped ad ends after 5 s; with closeAfter 40 it ends
    // after 30 s. The full length is kept separately for the countdown and for CloseShow.
    running.info = {network, format, unit, Now(),
                    rule.outcome == ShowOutcome::Completed ? rule.showSeconds : std::min(rule.closeAfter, rule.showSeconds),
                    rule.showSeconds};
    running.handlers = std::move(handlers);
    // Remembers whether the pause is the sandbox's own. Sound that the game had already paused
    // then stays paused after the ad.
    if (!AudioListener::pause()) {
        AudioListener::SetPause(true);
        running.pausedAudio = true;
    }
    show_ = std::move(running);
    // The sandbox may be destroyed or the ad closed before this runs, so both are tested again; in
    // either case `opened` is not called.
    Post([self = Ref<AdSandbox>(this)] {
        if (self && self->show_ && self->show_->handlers.opened) self->show_->handlers.opened();
    });
    RefreshView();
    return true;
}

void AdSandbox::CloseShow() {
    if (!show_) return;
    // A press of the close button is judged by time watched, not by the configured outcome:
    // closing a 30 s ad at 12 s counts as not completed. The small margin absorbs rounding in the
    // subtraction.
    EndShow(Now() - show_->info.startedAt >= show_->info.fullLength - 1e-6);
}

// Needs a running ad, since show_ is dereferenced unchecked; both callers test it first. Clearing
// show_ before the refresh hides the overlay and lets the next Show succeed.
void AdSandbox::EndShow(bool completed) {
    Running running = std::move(*show_);
    show_.reset();
    // The ad leaves the screen now; its network reports it in a later frame
    // (when its handlers may already show the next one).
    if (running.pausedAudio) AudioListener::SetPause(false);
    RefreshView();
    // The reward comes before the close, so a `closed` handler can rely on `earned` having run.
    // The ad format is not looked at here: any completed ad with an `earned` handler calls it.
    Post([handlers = std::move(running.handlers), completed] {
        if (completed && handlers.earned) handlers.earned();
        if (handlers.closed) handlers.closed(completed);
    });
}

int AdSandbox::AddBanner(const BannerInfo& banner) {
    BannerInfo b = banner;
    // The id in the caller's struct is replaced; the returned one is the handle for Banner and
    // RemoveBanner.
    b.id = nextBannerId_++;
    banners_.push_back(b);
    RefreshView();
    return b.id;
}

// The pointer leads into banners_, so fetch it again after adding or removing a banner. Changes
// made through it reach the screen with the next refresh, at the latest in Update.
BannerInfo* AdSandbox::Banner(int id) {
    for (BannerInfo& b : banners_)
        if (b.id == id) return &b;
    return nullptr;
}

void AdSandbox::RemoveBanner(int id) {
    // An unknown id removes nothing. The widget of a removed banner is destroyed by the refresh
    // that follows.
    std::erase_if(banners_, [id](const BannerInfo& b) { return b.id == id; });
    RefreshView();
}

void AdSandbox::Update() {
    const double now = Now();
    const std::int64_t frame = Time::frameCount();
    // Timers run in due order; ones posted while running wait for a later
    // frame (their frame is this one).
    for (;;) {
        // Picks one timer at a time and searches afresh after each call, because a callback may
        // add timers or clear them. Of timers due at 1.5 and 2.0 the first runs first, even if it
        // was posted later.
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->due > now + 1e-9 || it->frame >= frame) continue;
            if (next == timers_.end() || it->due < next->due || (it->due == next->due && it->order < next->order))
                next = it;
        }
        if (next == timers_.end()) break;
        // Moved out and erased before the call: the callback may change timers_, which could leave
        // `next` dangling.
        std::function<void()> fn = std::move(next->fn);
        timers_.erase(next);
        fn();
    }
    // Comes after the timers, so an ad closed by a callback in this frame is not ended a second
    // time. Reaching endsAfter counts as completed only under the Completed outcome.
    if (show_ && now - show_->info.startedAt >= show_->info.endsAfter - 1e-9) {
        const ShowOutcome outcome = Config().Rule(show_->info.network, show_->info.format).outcome;
        EndShow(outcome == ShowOutcome::Completed);
    }
    // Runs each frame to advance the countdown and to pick up banner fields changed through
    // Banner.
    RefreshView();
}

// Gives the sound back if the ad had paused it, then drops the ad and all pending callbacks; their
// handlers are not told.
void AdSandbox::OnDestroy() {
    if (show_ && show_->pausedAudio) AudioListener::SetPause(false);
    show_.reset();
    timers_.clear();
}

// ---- View --------------------------------------------------------------------

namespace {

// Anchors and pivot share one point, so `position` is the offset between that point of the parent
// and the same point of the widget. The close button, with {1, 1} and {-24, -24}, has its top
// right corner 24 units in from the overlay's.
GameObject* Widget(GameObject* parent, const std::string& name, glm::vec2 anchor, glm::vec2 position, glm::vec2 size,
                   bool active = true) {
    GameObject* go =
        active ? GameObject::Create(name, parent->transform()) : GameObject::CreateInactive(name, parent->transform());
    auto* rt = go->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = rt->pivot = anchor;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return go;
}

Text* Label(GameObject* parent, const std::string& name, const std::string& text, glm::vec2 anchor, glm::vec2 position,
            glm::vec2 size, int fontSize, Color color = Color::White()) {
    auto* t = Widget(parent, name, anchor, position, size)->AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    t->color = color;
    // Lets clicks through to the graphic behind, such as the image of the close button under its
    // "X".
    t->raycastTarget = false;
    return t;
}

constexpr Color kBannerBackground{0.96f, 0.96f, 0.97f, 1};

Color NetworkColor(AdNetwork network) {
    switch (network) {
        case AdNetwork::AdMob: return {0.13f, 0.45f, 0.85f, 1};
        case AdNetwork::UnityAds: return {0.18f, 0.18f, 0.2f, 1};
        case AdNetwork::AudienceNetwork: return {0.23f, 0.35f, 0.6f, 1};
        case AdNetwork::IronSource: return {0.55f, 0.2f, 0.6f, 1};
    }
    return Color::Gray();
}

// Counts towards the full length, not towards the moment the ad will really end, so a skipped ad
// disappears in mid-count. Seconds round up: 4.2 left shows 5. The tiny subtraction keeps a
// rounding error just above 5 from showing 6.
std::string CountdownText(const ShowInfo& show, double now) {
    const double left = std::max(0.0, show.fullLength - (now - show.startedAt));
    const int seconds = static_cast<int>(std::ceil(left - 1e-9));
    if (seconds <= 0) return show.format == AdFormat::Rewarded ? "Reward earned" : "You can close the ad";
    return (show.format == AdFormat::Rewarded ? "Reward in " : "Ad ends in ") + std::to_string(seconds) + " s";
}

}  // namespace

void AdSandbox::BuildView() {
    GameObject* root = gameObject();
    GameObject* banners = GameObject::Create("Banners", root->transform());
    banners->AddComponent<RectTransform>()->SetStretch();
    bannerRoot_ = banners;

    // Starts inactive; RefreshView switches it on once an ad is running.
    GameObject* overlay = GameObject::CreateInactive("FullScreenAd", root->transform());
    overlay->AddComponent<RectTransform>()->SetStretch();
    auto* backdrop = overlay->AddComponent<Image>();
    backdrop->color = {0.06f, 0.06f, 0.08f, 1};
    backdrop->raycastTarget = true;  // the game under it takes no clicks
    Label(overlay, "Title", "TEST AD", {0.5f, 0.5f}, {0, 170}, {1000, 110}, 84, {1, 0.8f, 0.15f, 1})->bold = true;
    // These four labels are kept in members because RefreshView fills in their text while an ad
    // runs.
    overlayNetwork_ = Label(overlay, "Network", "", {0.5f, 0.5f}, {0, 60}, {1100, 60}, 40);
    overlayFormat_ = Label(overlay, "Format", "", {0.5f, 0.5f}, {0, 0}, {1100, 50}, 34);
    overlayUnit_ = Label(overlay, "Unit", "", {0.5f, 0.5f}, {0, -55}, {1100, 44}, 26, {0.75f, 0.78f, 0.85f, 1});
    overlayCountdown_ = Label(overlay, "Countdown", "", {0.5f, 0.5f}, {0, -150}, {900, 60}, 40, {0.6f, 0.9f, 0.6f, 1});
    GameObject* close = Widget(overlay, "CloseButton", {1, 1}, {-24, -24}, {84, 84});
    auto* closeImage = close->AddComponent<Image>();
    closeImage->color = {0.85f, 0.85f, 0.88f, 1};
    auto* button = close->AddComponent<Button>();
    button->targetGraphic = closeImage;
    // The listener holds a Ref instead of a bare `this`, so a press after the sandbox is gone does
    // nothing.
    button->AddListener("AdSandbox.CloseShow()", [self = Ref<AdSandbox>(this)] {
        if (self) self->CloseShow();
    });
    Label(close, "Label", "X", {0.5f, 0.5f}, {0, 0}, {84, 84}, 48, {0.1f, 0.1f, 0.12f, 1})->bold = true;
    // A modal screen of the keyboard navigation: every key and pad button
    // goes to the ad (back and Escape close it), none to the game under it.
    auto* screen = overlay->AddComponent<NavigationScreen>();
    screen->firstSelected = button;
    screen->backButton = button;
    screen->modal = true;
    overlay_ = overlay;
}

void AdSandbox::LayoutBanner(const BannerInfo& banner, GameObject* view) {
    auto* rt = view->GetComponent<RectTransform>();
    const glm::vec2 size = banner.sizeDp * kUnitsPerDp;
    // A width of 0 or less means full width: the anchors span the parent from 0 to 1, and a width
    // delta of 0 adds nothing to that span.
    if (banner.sizeDp.x <= 0) {
        rt->anchorMin = {0, banner.anchor.y};
        rt->anchorMax = {1, banner.anchor.y};
        rt->sizeDelta = {0, size.y};
    } else {
        rt->anchorMin = rt->anchorMax = banner.anchor;
        rt->sizeDelta = size;
    }
    // With pivot and anchor equal, the banner lies flush with its edge: {0.5, 0} puts its bottom
    // centre on the bottom centre of the parent.
    rt->pivot = banner.anchor;
    rt->anchoredPosition = {0, 0};
    // Overrides the vertical placement alone and must follow the general layout above. A distance
    // of 0 still counts as set. The offset is negative because y grows upwards.
    if (banner.topDp) {
        // A distance from the top: anchored there, pivot at its own top edge.
        rt->anchorMin.y = rt->anchorMax.y = 1;
        rt->pivot.y = 1;
        rt->anchoredPosition.y = -*banner.topDp * kUnitsPerDp;
    }
}

void AdSandbox::RefreshView() {
    if (GameObject* root = bannerRoot_.Get()) {
        // Views of removed banners go first. erase returns the following entry, so the iterator is
        // stepped only when nothing was erased.
        for (auto it = bannerViews_.begin(); it != bannerViews_.end();) {
            if (!Banner(it->first)) {
                if (GameObject* view = it->second.Get()) Object::Destroy(view);
                it = bannerViews_.erase(it);
            } else {
                ++it;
            }
        }
        for (const BannerInfo& b : banners_) {
            // The lookup adds an empty entry for a new banner, and the null it yields leads to
            // building the view. A view destroyed elsewhere is rebuilt the same way.
            GameObject* view = bannerViews_[b.id].Get();
            if (!view) {
                // A test banner as the networks draw theirs: light, with an
                // "Ad" badge and the network named in its colour.
                view = Widget(root, std::string(NetworkKey(b.network)) + "Banner", {0.5f, 1}, {0, 0}, {0, 0}, false);
                auto* image = view->AddComponent<Image>();
                image->color = kBannerBackground;
                image->raycastTarget = true;
                GameObject* badge = Widget(view, "Badge", {0, 0.5f}, {8, 0}, {44, 30});
                auto* badgeImage = badge->AddComponent<Image>();
                badgeImage->color = {1, 0.8f, 0.15f, 1};
                badgeImage->raycastTarget = false;
                Label(badge, "Label", "Ad", {0.5f, 0.5f}, {0, 0}, {44, 30}, 20, {0.1f, 0.1f, 0.12f, 1})->bold = true;
                Text* label = Label(view, "Label", std::string("Test Ad - ") + NetworkTitle(b.network) + " banner",
                                    {0.5f, 0.5f}, {0, 0}, {0, 0}, 22, NetworkColor(b.network));
                label->gameObject()->GetComponent<RectTransform>()->SetStretch(60, 4, 8, 4);
                label->bold = true;
                bannerViews_[b.id] = view;
            }
            // Repeated on each refresh, so a changed anchor or size takes effect, and done before
            // activation, so a new view is placed by the time it appears.
            LayoutBanner(b, view);
            const bool shown = b.loaded && b.visible;
            if (view->activeSelf() != shown) view->SetActive(shown);
        }
    }
    if (GameObject* overlay = overlay_.Get()) {
        if (show_) {
            const ShowInfo& s = show_->info;
            if (overlayNetwork_) overlayNetwork_->text = NetworkTitle(s.network);
            if (overlayFormat_) overlayFormat_->text = FormatTitle(s.format);
            if (overlayUnit_) overlayUnit_->text = "Unit: " + (s.unit.empty() ? std::string("(none)") : s.unit);
            if (overlayCountdown_) overlayCountdown_->text = CountdownText(s, Now());
        }
        // The overlay follows show_ alone. SetActive is called only on a change, so an ad that
        // keeps running does not activate its overlay again each frame.
        if (overlay->activeSelf() != show_.has_value()) overlay->SetActive(show_.has_value());
    }
}

}  // namespace platform::adclients
