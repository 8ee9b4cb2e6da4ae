/*
 * Runs one ad network's agent on top of the ad sandbox: each request goes to the sandbox, and its
 * outcome is raised as a static event. The state shared by all calls is one AgentState held by the
 * sandbox. Calls that start work fetch it with Get, while delayed callbacks look it up afresh with
 * Find and give up if it is gone, so no callback keeps a pointer across frames. Banner and
 * interstitial loads do nothing before init, which also starts the rewarded video cycle; from then
 * on LoadRewarded and ShowFullScreen keep that cycle going between them.
 */
#include "platform/adclients/ironsource.h"

#include "platform/adclients/ad_sandbox.h"

namespace platform::adclients::ironsource {
namespace {

constexpr int kNoFillCode = 509;
constexpr int kShowFailCode = 520;
constexpr const char* kNoFill = "No Fill";
constexpr const char* kNoAds = "No ads to show";
constexpr const char* kShowError = "Show failed";

struct AgentState {
    bool initialized = false;
    std::string appKey;
    // Zero while no banner is up; set when a load fills.
    int bannerId = 0;
    // Kept apart from the banner itself, so that hiding works before the banner has arrived.
    bool bannerHidden = false;
    // Number of the newest banner request. With two loads in a row, tickets 1 and 2, the result
    // for 1 no longer matches and is dropped, so two banners never end up on screen.
    std::uint64_t bannerTicket = 0;
    bool interstitialReady = false;
    bool interstitialLoading = false;
    bool rewardedAvailable = false;
    bool rewardedLoading = false;
    /// What the last availability event said; none yet before the first.
    int announced = -1;
};

AgentState* Find() { return AdSandbox::FoundClientState<AgentState>(); }
AgentState* Get() { return AdSandbox::CurrentClientState<AgentState>(); }

// Stores the availability but raises the event only on a change. The first result is always told,
// since -1 equals neither 0 nor 1; after a first no-fill, further failed retries stay silent until
// a fill raises true. The new value is stored before the raise, so subscribers that query the
// agent already see it.
void Announce(AgentState& state, bool available) {
    state.rewardedAvailable = available;
    if (state.announced == static_cast<int>(available)) return;
    state.announced = static_cast<int>(available);
    IronSourceEvents::onRewardedVideoAvailabilityChangedEvent.Raise(available);
}

// The agent keeps a rewarded video loaded: after the start, after each show
// and, while nothing fills, every few seconds.
void LoadRewarded() {
    AdSandbox* sandbox = AdSandbox::Current();
    AgentState* state = Get();
    // One load at a time, and none while a video is waiting. This lets init, the retry and the end
    // of a show all call here without checking first.
    if (!sandbox || !state || state->rewardedLoading || state->rewardedAvailable) return;
    state->rewardedLoading = true;
    sandbox->Load(
        AdNetwork::IronSource, AdFormat::Rewarded,
        [](bool filled, const std::string&) {
            AgentState* s = Find();
            AdSandbox* box = AdSandbox::Find();
            if (!s || !box) return;
            // Must be cleared before the retry below, which would otherwise return at once and end
            // the cycle.
            s->rewardedLoading = false;
            Announce(*s, filled);
            if (!filled) box->Post(LoadRewarded, IronSource::kRewardedRetrySeconds);
        },
        kNoFill);
}

// The events of one full-screen format.
struct FullScreenEvents {
    platform::Event<>& opened;
    platform::Event<const IronSourceError&>& showFailed;
    platform::Event<>& closed;
};

// Shows a full-screen ad of `format` when the agent's flag `ready` is set,
// and then clears it.
// A show refused (nothing ready, or another ad on screen) reports through
// `showFailed` in a later frame; `earned` runs when the ad was watched to
// its end, `ended` after a failed show or a close. Whether the ad went on
// screen.
bool ShowFullScreen(AdFormat format, bool AgentState::*ready, const FullScreenEvents& events,
                    std::function<void()> earned, void (*ended)()) {
    AdSandbox* sandbox = AdSandbox::Current();
    AgentState* s = Get();
    if (!sandbox || !s) return false;
    auto refuse = [&](const char* why) {
        // Only the pointer `why` is captured, so it has to outlive this call; the callers pass
        // string literals. The event is captured by reference, which holds because the events are
        // static.
        sandbox->Post([&failed = events.showFailed, why] { failed.Raise(IronSourceError(kShowFailCode, why)); });
        return false;
    };
    if (!(s->*ready)) return refuse(kNoAds);
    AdSandbox::ShowHandlers h;
    // The handlers bind the static events themselves and not `events`, which is gone by the time
    // they run.
    h.opened = [&opened = events.opened] { opened.Raise(); };
    h.failed = [&failed = events.showFailed, ended](const std::string& error) {
        failed.Raise(IronSourceError(kShowFailCode, error));
        if (ended) ended();
    };
    h.earned = std::move(earned);
    // The flag passed on close is ignored: the reward is reported through `earned` alone.
    h.closed = [&closed = events.closed, ended](bool) {
        closed.Raise();
        if (ended) ended();
    };
    if (!sandbox->Show(AdNetwork::IronSource, format, s->appKey, std::move(h), kShowError))
        return refuse("Another ad is already showing");
    // Cleared only after the sandbox accepts the show, so a refusal because of another ad leaves
    // this one ready for a later try. For rewarded videos it must also be clear before `ended`
    // runs, because LoadRewarded does nothing while the flag is set.
    s->*ready = false;
    return true;
}

// Hides or displays the banner, also one still loading.
void SetBannerHidden(bool hidden) {
    AgentState* s = Find();
    AdSandbox* box = AdSandbox::Find();
    if (!s || !box) return;
    s->bannerHidden = hidden;
    if (BannerInfo* b = box->Banner(s->bannerId)) b->visible = !hidden;
}

}  // namespace

IronSource* IronSource::Agent() {
    static IronSource agent;
    return &agent;
}

void IronSource::init(const std::string& appKey) {
    AgentState* s = Get();
    // A second init is ignored and the first key stays in force.
    if (!s || s->initialized) return;
    s->initialized = true;
    s->appKey = appKey;
    LoadRewarded();
}

bool IronSource::isInitialized() const {
    AgentState* s = Find();
    return s && s->initialized;
}

// The reference points into the agent's state, or to a static empty string when there is no state.
const std::string& IronSource::appKey() const {
    static const std::string none;
    AgentState* s = Find();
    return s ? s->appKey : none;
}

void IronSource::loadBanner(IronSourceBannerSize size, IronSourceBannerPosition position) {
    AdSandbox* sandbox = AdSandbox::Current();
    AgentState* s = Get();
    if (!sandbox || !s || !s->initialized) return;
    // The old banner goes at once, not when the new one fills, so nothing is shown in between, and
    // a failed load leaves no banner. An earlier hideBanner is forgotten too.
    sandbox->RemoveBanner(s->bannerId);
    s->bannerId = 0;
    s->bannerHidden = false;
    const std::uint64_t ticket = ++s->bannerTicket;
    BannerInfo info;
    info.network = AdNetwork::IronSource;
    info.unit = s->appKey;
    info.sizeDp = size == IronSourceBannerSize::SMART       ? glm::vec2(0, 50)
                  : size == IronSourceBannerSize::LARGE     ? glm::vec2(320, 90)
                  : size == IronSourceBannerSize::RECTANGLE ? glm::vec2(300, 250)
                                                            : glm::vec2(320, 50);
    info.anchor = position == IronSourceBannerPosition::TOP ? glm::vec2(0.5f, 1) : glm::vec2(0.5f, 0);
    sandbox->Load(
        AdNetwork::IronSource, AdFormat::Banner,
        [info, ticket](bool filled, const std::string& error) {
            AgentState* state = Find();
            AdSandbox* box = AdSandbox::Find();
            if (!state || !box || state->bannerTicket != ticket) return;
            if (!filled) {
                IronSourceEvents::onBannerAdLoadFailedEvent.Raise(IronSourceError(kNoFillCode, error));
                return;
            }
            BannerInfo shown = info;
            shown.loaded = true;
            // Read on arrival and not at the request, so a hideBanner or displayBanner made during
            // the load counts.
            shown.visible = !state->bannerHidden;
            state->bannerId = box->AddBanner(shown);
            IronSourceEvents::onBannerAdLoadedEvent.Raise();
        },
        kNoFill);
}

void IronSource::hideBanner() { SetBannerHidden(true); }

void IronSource::displayBanner() { SetBannerHidden(false); }

void IronSource::destroyBanner() {
    AgentState* s = Find();
    AdSandbox* box = AdSandbox::Find();
    if (!s || !box) return;
    ++s->bannerTicket;  // a load still under way is dropped
    box->RemoveBanner(s->bannerId);
    s->bannerId = 0;
}

void IronSource::loadInterstitial() {
    AdSandbox* sandbox = AdSandbox::Current();
    AgentState* s = Get();
    // A call while one is loading or ready is dropped without an event; the caller hears only of
    // the load that already exists.
    if (!sandbox || !s || !s->initialized || s->interstitialLoading || s->interstitialReady) return;
    s->interstitialLoading = true;
    sandbox->Load(
        AdNetwork::IronSource, AdFormat::Interstitial,
        [](bool filled, const std::string& error) {
            AgentState* state = Find();
            if (!state) return;
            // Both flags are settled before the events, so a subscriber can show the ad or start
            // another load from inside its handler.
            state->interstitialLoading = false;
            state->interstitialReady = filled;
            if (filled) IronSourceEvents::onInterstitialAdReadyEvent.Raise();
            else IronSourceEvents::onInterstitialAdLoadFailedEvent.Raise(IronSourceError(kNoFillCode, error));
        },
        kNoFill);
}

bool IronSource::isInterstitialReady() const {
    AgentState* s = Find();
    return s && s->interstitialReady;
}

// No `ended` is passed, so unlike a rewarded video the next interstitial has to be requested by
// the caller.
void IronSource::showInterstitial() {
    ShowFullScreen(AdFormat::Interstitial, &AgentState::interstitialReady,
                   {IronSourceEvents::onInterstitialAdOpenedEvent, IronSourceEvents::onInterstitialAdShowFailedEvent,
                    IronSourceEvents::onInterstitialAdClosedEvent},
                   nullptr, nullptr);
}

bool IronSource::isRewardedVideoAvailable() const {
    AgentState* s = Find();
    return s && s->rewardedAvailable;
}

void IronSource::showRewardedVideo() {
    // After each show the agent loads the next video by itself.
    const FullScreenEvents events{IronSourceEvents::onRewardedVideoAdOpenedEvent,
                                  IronSourceEvents::onRewardedVideoAdShowFailedEvent,
                                  IronSourceEvents::onRewardedVideoAdClosedEvent};
    auto earned = [] { IronSourceEvents::onRewardedVideoAdRewardedEvent.Raise(IronSourcePlacement{}); };
    if (!ShowFullScreen(AdFormat::Rewarded, &AgentState::rewardedAvailable, events, earned, LoadRewarded)) return;
    // ShowFullScreen clears the flag without an event, so the change is announced here, a frame
    // later. The flag is read when the post runs: if a new video has filled by then, the value
    // still equals the last announced one and nothing is raised.
    AdSandbox::Current()->Post([] {
        if (AgentState* state = Find()) Announce(*state, state->rewardedAvailable);
    });
}

}  // namespace platform::adclients::ironsource
