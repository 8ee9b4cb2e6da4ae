/*
 * Serves the game's AdMob objects from the ad sandbox. The data and events of an ad sit in a
 * shared state struct, and the ad object's public events are references into it. A load hands the
 * sandbox a callback that holds the state weakly, so a dropped ad hears nothing; a show hands over
 * handlers that own the state, so it reports to its end. Banners place themselves when their load
 * fills, while interstitials and rewarded ads must be loaded and then shown. Without an engine
 * there is no sandbox, and loads and shows do nothing.
 */
#include "platform/adclients/admob.h"

#include "platform/adclients/ad_sandbox.h"
#include "platform/adclients/client_state.h"

namespace platform::adclients::admob {
namespace {

// kNoFill and kShowError are fallbacks: the sandbox reports them when its rule has no error text.
// kAlreadyShowing is raised by RewardedAd::Show itself.
constexpr const char* kNoFill = "No fill.";
constexpr const char* kShowError = "The ad could not be shown.";
constexpr const char* kAlreadyShowing = "An ad is already showing.";

// Kept in the sandbox through ClientState, so it lasts as long as the engine and a new one starts
// uninitialized.
struct Started {
    bool initialized = false;
    std::string appId;
};

// Fractions of the screen with y pointing up, so BottomRight gives {1, 0} and Top gives {0.5, 1}.
glm::vec2 AnchorOf(AdPosition position) {
    switch (position) {
        case AdPosition::Top: return {0.5f, 1};
        case AdPosition::Bottom: return {0.5f, 0};
        case AdPosition::TopLeft: return {0, 1};
        case AdPosition::TopRight: return {1, 1};
        case AdPosition::BottomLeft: return {0, 0};
        case AdPosition::BottomRight: return {1, 0};
        case AdPosition::Center: return {0.5f, 0.5f};
    }
    // Reached only by a value outside the enumerators, which is treated as Top.
    return {0.5f, 1};
}

}  // namespace

namespace detail {
struct BannerState : ClientAdState {
    AdSize size;
    AdPosition position = AdPosition::Top;
    // Remembered here because Hide() may come before there is a sandbox banner to hide; the load
    // result reads it.
    bool hidden = false;
    // 0 means no banner yet: the sandbox counts its ids from 1.
    int bannerId = 0;
    platform::Event<> OnAdLoaded;
    platform::Event<const AdFailedToLoadEventArgs&> OnAdFailedToLoad;
};
struct InterstitialState : ClientAdState {
    platform::Event<> OnAdLoaded;
    platform::Event<const AdFailedToLoadEventArgs&> OnAdFailedToLoad;
    platform::Event<> OnAdOpening;
    platform::Event<> OnAdClosed;
};
struct RewardedState : ClientAdState {
    platform::Event<> OnAdLoaded;
    platform::Event<const AdErrorEventArgs&> OnAdFailedToLoad;
    platform::Event<> OnAdOpening;
    platform::Event<const AdErrorEventArgs&> OnAdFailedToShow;
    platform::Event<const Reward&> OnUserEarnedReward;
    platform::Event<> OnAdClosed;
};
}  // namespace detail

namespace {

// A load result: runs `fn(state)` while the ad object still exists; the
// state (and its events) stays alive until it returns, whatever the
// handlers do to the ad.
template <class S, class Fn>
auto WhileAlive(const std::shared_ptr<S>& state, Fn fn) {
    // The weak pointer keeps a pending load from prolonging the ad's life. `released` is tested as
    // well, because a running show may still own the state of an ad whose owner has dropped it.
    return [weak = std::weak_ptr<S>(state), fn = std::move(fn)](auto&&... args) {
        if (auto s = weak.lock(); s && !s->destroyed && !s->released) fn(*s, args...);
    };
}

// A show's report: the ad stays alive until its show has ended, even when
// its owner drops it meanwhile.
template <class S, class Fn>
auto WhileShowing(const std::shared_ptr<S>& state, Fn fn) {
    // Owns the state and tests only `destroyed`, not `released`: dropping the ad object must not
    // cut off its opening, reward or close events.
    return [state, fn = std::move(fn)](auto&&... args) {
        if (!state->destroyed) fn(*state, args...);
    };
}

// Loads a full-screen ad; a failure is reported with `Args`. A rewarded ad
// that went on screen is done with (an interstitial never is).
template <class Args, class S>
void LoadFullScreen(const std::shared_ptr<S>& state, AdFormat format) {
    AdSandbox* sandbox = AdSandbox::Current();
    if (!sandbox || state->destroyed || state->shown) return;
    // Marks this request. A result whose ticket is no longer the current one is discarded below,
    // before it can change the flags or raise an event.
    const std::uint64_t ticket = state->BeginLoad();
    sandbox->Load(AdNetwork::AdMob, format,
                  WhileAlive(state,
                             [ticket](S& s, bool filled, const std::string& error) {
                                 if (!s.Current(ticket)) return;
                                 // The flags are settled before the event goes out, so a handler
                                 // can call Show() or LoadAd() straight away.
                                 s.loading = false;
                                 s.loaded = filled;
                                 if (filled) s.OnAdLoaded.Raise();
                                 else s.OnAdFailedToLoad.Raise(Args{error});
                             }),
                  kNoFill);
}

}  // namespace

// May create the sandbox. A second call replaces the app id; the loads in this client do not ask
// whether it ran.
void MobileAds::Initialize(const std::string& appId) {
    if (AdSandbox* sandbox = AdSandbox::Current()) {
        auto& s = sandbox->ClientState<Started>();
        s.initialized = true;
        s.appId = appId;
    }
}

bool MobileAds::IsInitialized() {
    // Find rather than Current, so that asking does not create a sandbox.
    AdSandbox* sandbox = AdSandbox::Find();
    return sandbox && sandbox->ClientState<Started>().initialized;
}

const std::string& MobileAds::AppId() {
    // Gives the returned reference something to refer to when there is no sandbox. Otherwise it
    // points into the sandbox's state, so copy the text to keep it beyond the engine.
    static const std::string none;
    AdSandbox* sandbox = AdSandbox::Find();
    return sandbox ? sandbox->ClientState<Started>().appId : none;
}

// ---- Banner ------------------------------------------------------------------

BannerView::BannerView(std::string adUnitId, AdSize size, AdPosition position)
    : state_(std::make_shared<detail::BannerState>()),
      OnAdLoaded(state_->OnAdLoaded),
      OnAdFailedToLoad(state_->OnAdFailedToLoad) {
    // The event references could be bound to state_ above because the class declares state_ before
    // them; keep that order.
    state_->unit = std::move(adUnitId);
    state_->size = size;
    state_->position = position;
}

// A banner goes with its owner, unlike the full-screen ads, whose destructors only mark the state.
BannerView::~BannerView() { Destroy(); }

void BannerView::LoadAd(const AdRequest&) {
    AdSandbox* sandbox = AdSandbox::Current();
    if (!sandbox || state_->destroyed) return;
    const std::uint64_t ticket = state_->BeginLoad();
    sandbox->Load(AdNetwork::AdMob, AdFormat::Banner,
                  WhileAlive(state_,
                             [ticket](detail::BannerState& state, bool filled, const std::string& error) {
                                 if (!state.Current(ticket)) return;
                                 state.loading = false;
                                 // A failed load returns before the sandbox banner is touched, so
                                 // one placed by an earlier load stays as it is.
                                 if (!filled) {
                                     state.OnAdFailedToLoad.Raise(AdFailedToLoadEventArgs{error});
                                     return;
                                 }
                                 state.loaded = true;
                                 AdSandbox* s = AdSandbox::Current();
                                 if (!s) return;
                                 // Only the first fill adds a banner; later fills find it by its
                                 // id and reuse it.
                                 if (!s->Banner(state.bannerId)) {
                                     BannerInfo info;
                                     info.network = AdNetwork::AdMob;
                                     info.unit = state.unit;
                                     // Still in dp: Leaderboard() passes {728, 90}, which is 1092
                                     // x 135 canvas units at 1.5 units per dp, and SmartBanner()
                                     // passes {0, 50} to span the screen.
                                     info.sizeDp = {static_cast<float>(state.size.width),
                                                    static_cast<float>(state.size.height)};
                                     info.anchor = AnchorOf(state.position);
                                     state.bannerId = s->AddBanner(info);
                                 }
                                 if (BannerInfo* b = s->Banner(state.bannerId)) {
                                     b->loaded = true;
                                     // Honours a Hide() made before or during the load.
                                     b->visible = !state.hidden;
                                 }
                                 // Raised last, so a handler finds the banner in place and may
                                 // hide or destroy it.
                                 state.OnAdLoaded.Raise();
                             }),
                  kNoFill);
}

// Before the first fill there is no sandbox banner, so only the flag changes and the load result
// applies it. Afterwards the banner changes at once.
void BannerView::Show() {
    if (state_->destroyed) return;
    state_->hidden = false;
    if (AdSandbox* s = AdSandbox::Find())
        if (BannerInfo* b = s->Banner(state_->bannerId)) b->visible = true;
}

void BannerView::Hide() {
    if (state_->destroyed) return;
    state_->hidden = true;
    if (AdSandbox* s = AdSandbox::Find())
        if (BannerInfo* b = s->Banner(state_->bannerId)) b->visible = false;
}

void BannerView::Destroy() { DestroyBanner(*state_, state_->bannerId); }

const std::string& BannerView::AdUnitId() const { return state_->unit; }
AdSize BannerView::Size() const { return state_->size; }
AdPosition BannerView::Position() const { return state_->position; }
// Answered from the ad's own flags, without asking the sandbox.
bool BannerView::IsVisible() const { return state_->loaded && !state_->hidden && !state_->destroyed; }

// ---- Interstitial ---------------------------------------------------------------

InterstitialAd::InterstitialAd(std::string adUnitId)
    : state_(std::make_shared<detail::InterstitialState>()),
      OnAdLoaded(state_->OnAdLoaded),
      OnAdFailedToLoad(state_->OnAdFailedToLoad),
      OnAdOpening(state_->OnAdOpening),
      OnAdClosed(state_->OnAdClosed) {
    state_->unit = std::move(adUnitId);
}

// Only marks the state: a pending load falls silent, while a running show still owns the state and
// reports its close.
InterstitialAd::~InterstitialAd() { state_->released = true; }

void InterstitialAd::LoadAd(const AdRequest&) {
    LoadFullScreen<AdFailedToLoadEventArgs>(state_, AdFormat::Interstitial);
}

bool InterstitialAd::IsLoaded() const { return state_->loaded && !state_->destroyed; }

void InterstitialAd::Show() {
    AdSandbox* sandbox = AdSandbox::Current();
    if (!sandbox || !IsLoaded()) return;
    AdSandbox::ShowHandlers h;
    // An interstitial has no events for a failed show or a reward, so those two handlers stay
    // empty.
    h.opened = WhileShowing(state_, [](detail::InterstitialState& s) { s.OnAdOpening.Raise(); });
    h.closed = WhileShowing(state_, [](detail::InterstitialState& s, bool) { s.OnAdClosed.Raise(); });
    // The ad is used up only when the sandbox accepts the show. Refused because another ad is on
    // screen, it stays loaded and can be shown later.
    if (sandbox->Show(AdNetwork::AdMob, AdFormat::Interstitial, state_->unit, std::move(h), kShowError))
        state_->loaded = false;
}

// Changes flags only: an overlay already on screen runs on, but its handlers find `destroyed` and
// raise nothing.
void InterstitialAd::Destroy() {
    state_->destroyed = true;
    state_->loaded = false;
}

const std::string& InterstitialAd::AdUnitId() const { return state_->unit; }

// ---- Rewarded ------------------------------------------------------------------

RewardedAd::RewardedAd(std::string adUnitId)
    : state_(std::make_shared<detail::RewardedState>()),
      OnAdLoaded(state_->OnAdLoaded),
      OnAdFailedToLoad(state_->OnAdFailedToLoad),
      OnAdOpening(state_->OnAdOpening),
      OnAdFailedToShow(state_->OnAdFailedToShow),
      OnUserEarnedReward(state_->OnUserEarnedReward),
      OnAdClosed(state_->OnAdClosed) {
    state_->unit = std::move(adUnitId);
}

RewardedAd::~RewardedAd() { state_->released = true; }

void RewardedAd::LoadAd(const AdRequest&) { LoadFullScreen<AdErrorEventArgs>(state_, AdFormat::Rewarded); }

// `shown` matters here because Show() leaves `loaded` set; without it a spent ad would still count
// as loaded.
bool RewardedAd::IsLoaded() const { return state_->loaded && !state_->destroyed && !state_->shown; }

void RewardedAd::Show() {
    AdSandbox* sandbox = AdSandbox::Current();
    if (!sandbox || !IsLoaded()) return;
    AdSandbox::ShowHandlers h;
    h.opened = WhileShowing(state_, [](detail::RewardedState& s) { s.OnAdOpening.Raise(); });
    h.failed = WhileShowing(state_, [](detail::RewardedState& s, const std::string& error) {
        s.OnAdFailedToShow.Raise(AdErrorEventArgs{error});
    });
    // The reward is fixed at 10 "coins". The sandbox reports it before `closed`, and only for a
    // show watched to its end.
    h.earned = WhileShowing(state_, [](detail::RewardedState& s) { s.OnUserEarnedReward.Raise(Reward{"coins", 10}); });
    h.closed = WhileShowing(state_, [](detail::RewardedState& s, bool) { s.OnAdClosed.Raise(); });
    // Set before the sandbox is asked, so the ad is spent even if the show is refused: IsLoaded()
    // turns false and LoadAd() does nothing from here on.
    state_->shown = true;
    // A refused show reports nothing by itself, so the failure is posted, which raises it in a
    // later frame and not inside this call.
    if (!sandbox->Show(AdNetwork::AdMob, AdFormat::Rewarded, state_->unit, std::move(h), kShowError))
        sandbox->Post(WhileShowing(state_, [](detail::RewardedState& s) {
            s.OnAdFailedToShow.Raise(AdErrorEventArgs{kAlreadyShowing});
        }));
}

const std::string& RewardedAd::AdUnitId() const { return state_->unit; }

}  // namespace platform::adclients::admob
