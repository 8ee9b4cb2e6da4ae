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
    int bannerId = 0;
    bool bannerHidden = false;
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

void Announce(AgentState& state, bool available) {
    state.rewardedAvailable = available;
    if (state.announced == static_cast<int>(available)) return;
    state.announced = static_cast<int>(available);
    IronSourceEvents::onRewardedVideoAvailabilityChangedEvent.Raise(available);
}

// Shows a full-screen ad of `format` when `ready`. A show refused (nothing
// ready, or another ad on screen) reports through `showFailed` in a later
// frame. Whether the ad went on screen.
bool ShowFullScreen(AdSandbox& sandbox, const AgentState& state, AdFormat format, bool ready,
                    platform::Event<const IronSourceError&>& showFailed, AdSandbox::ShowHandlers handlers) {
    auto refuse = [&](const char* why) {
        sandbox.Post([&showFailed, why] { showFailed.Raise(IronSourceError(kShowFailCode, why)); });
        return false;
    };
    if (!ready) return refuse(kNoAds);
    if (!sandbox.Show(AdNetwork::IronSource, format, state.appKey, std::move(handlers), kShowError))
        return refuse("Another ad is already showing");
    return true;
}

// The agent keeps a rewarded video loaded: after the start, after each show
// and, while nothing fills, every few seconds.
void LoadRewarded() {
    AdSandbox* sandbox = AdSandbox::Current();
    AgentState* state = Get();
    if (!sandbox || !state || state->rewardedLoading || state->rewardedAvailable) return;
    state->rewardedLoading = true;
    sandbox->Load(
        AdNetwork::IronSource, AdFormat::Rewarded,
        [](bool filled, const std::string&) {
            AgentState* s = Find();
            AdSandbox* box = AdSandbox::Find();
            if (!s || !box) return;
            s->rewardedLoading = false;
            Announce(*s, filled);
            if (!filled) box->Post(LoadRewarded, IronSource::kRewardedRetrySeconds);
        },
        kNoFill);
}

}  // namespace

IronSource* IronSource::Agent() {
    static IronSource agent;
    return &agent;
}

void IronSource::init(const std::string& appKey) {
    AgentState* s = Get();
    if (!s || s->initialized) return;
    s->initialized = true;
    s->appKey = appKey;
    LoadRewarded();
}

bool IronSource::isInitialized() const {
    AgentState* s = Find();
    return s && s->initialized;
}

const std::string& IronSource::appKey() const {
    static const std::string none;
    AgentState* s = Find();
    return s ? s->appKey : none;
}

void IronSource::loadBanner(IronSourceBannerSize size, IronSourceBannerPosition position) {
    AdSandbox* sandbox = AdSandbox::Current();
    AgentState* s = Get();
    if (!sandbox || !s || !s->initialized) return;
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
            shown.visible = !state->bannerHidden;
            state->bannerId = box->AddBanner(shown);
            IronSourceEvents::onBannerAdLoadedEvent.Raise();
        },
        kNoFill);
}

void IronSource::hideBanner() {
    AgentState* s = Find();
    AdSandbox* box = AdSandbox::Find();
    if (!s || !box) return;
    s->bannerHidden = true;
    if (BannerInfo* b = box->Banner(s->bannerId)) b->visible = false;
}

void IronSource::displayBanner() {
    AgentState* s = Find();
    AdSandbox* box = AdSandbox::Find();
    if (!s || !box) return;
    s->bannerHidden = false;
    if (BannerInfo* b = box->Banner(s->bannerId)) b->visible = true;
}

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
    if (!sandbox || !s || !s->initialized || s->interstitialLoading || s->interstitialReady) return;
    s->interstitialLoading = true;
    sandbox->Load(
        AdNetwork::IronSource, AdFormat::Interstitial,
        [](bool filled, const std::string& error) {
            AgentState* state = Find();
            if (!state) return;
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

void IronSource::showInterstitial() {
    AdSandbox* sandbox = AdSandbox::Current();
    AgentState* s = Get();
    if (!sandbox || !s) return;
    AdSandbox::ShowHandlers h;
    h.opened = [] { IronSourceEvents::onInterstitialAdOpenedEvent.Raise(); };
    h.failed = [](const std::string& error) {
        IronSourceEvents::onInterstitialAdShowFailedEvent.Raise(IronSourceError(kShowFailCode, error));
    };
    h.closed = [](bool) { IronSourceEvents::onInterstitialAdClosedEvent.Raise(); };
    if (ShowFullScreen(*sandbox, *s, AdFormat::Interstitial, s->interstitialReady,
                       IronSourceEvents::onInterstitialAdShowFailedEvent, std::move(h)))
        s->interstitialReady = false;
}

bool IronSource::isRewardedVideoAvailable() const {
    AgentState* s = Find();
    return s && s->rewardedAvailable;
}

void IronSource::showRewardedVideo() {
    AdSandbox* sandbox = AdSandbox::Current();
    AgentState* s = Get();
    if (!sandbox || !s) return;
    AdSandbox::ShowHandlers h;
    h.opened = [] { IronSourceEvents::onRewardedVideoAdOpenedEvent.Raise(); };
    h.failed = [](const std::string& error) {
        IronSourceEvents::onRewardedVideoAdShowFailedEvent.Raise(IronSourceError(kShowFailCode, error));
        LoadRewarded();
    };
    h.earned = [] { IronSourceEvents::onRewardedVideoAdRewardedEvent.Raise(IronSourcePlacement{}); };
    h.closed = [](bool) {
        IronSourceEvents::onRewardedVideoAdClosedEvent.Raise();
        LoadRewarded();
    };
    if (!ShowFullScreen(*sandbox, *s, AdFormat::Rewarded, s->rewardedAvailable,
                        IronSourceEvents::onRewardedVideoAdShowFailedEvent, std::move(h)))
        return;
    s->rewardedAvailable = false;
    sandbox->Post([] {
        if (AgentState* state = Find()) Announce(*state, state->rewardedAvailable);
    });
}

}  // namespace platform::adclients::ironsource
