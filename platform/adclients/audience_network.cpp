/*
 * Serves Audience Network banners, interstitials and rewarded videos from the ad sandbox,
 * reporting through replaceable callbacks instead of events. Load requests the ad and Deliver
 * passes the result on, unless the ad is disposed or the object it was registered to is gone.
 * Loading displays nothing: a banner or full-screen ad appears when Show is called after a fill,
 * and Show answers at once with true or false. A full-screen show owns the ad's state until it has
 * reported its close.
 */
#include "platform/adclients/audience_network.h"

#include "platform/adclients/ad_sandbox.h"
#include "platform/adclients/client_state.h"

namespace platform::adclients::audience {
namespace {

constexpr const char* kNoFill = "No fill";
constexpr const char* kShowError = "Ad could not be displayed";

struct Started {
    bool initialized = false;
};

// Only a height is needed, since these banners span the screen's width.
float HeightOf(AdSize size) {
    switch (size) {
        case AdSize::BANNER_HEIGHT_50: return 50;
        case AdSize::BANNER_HEIGHT_90: return 90;
        case AdSize::RECTANGLE_HEIGHT_250: return 250;
    }
    // For a value outside the enumerators.
    return 50;
}

}  // namespace

namespace detail {
struct Registered : ClientAdState {
    // Tells an ad that was never registered from one whose object has died. Both have an empty
    // `owner`, but only the second must fall silent.
    bool registered = false;
    Ref<GameObject> owner;
    void Register(GameObject* object) {
        registered = true;
        owner = object;
    }
    /// Callbacks go out until the ad is disposed, while its registered
    /// object lives.
    bool Deliverable() const { return !destroyed && (!registered || owner); }
};
struct AdViewState : Registered {
    AdSize size = AdSize::BANNER_HEIGHT_50;
    // 0 until PlaceBanner has added a sandbox banner.
    int bannerId = 0;
    std::function<void()> didLoad;
    std::function<void(const std::string&)> didFail;
};
// Serves both full-screen kinds; `format` selects the sandbox rule. InterstitialAd exposes no
// `complete`, so there it stays empty and Deliver skips it.
struct FullScreenState : Registered {
    AdFormat format = AdFormat::Interstitial;
    std::function<void()> didLoad;
    std::function<void(const std::string&)> didFail;
    std::function<void()> complete;
    std::function<void()> didClose;
};
}  // namespace detail

namespace {

// A copy of the callback runs, so that it may replace itself or dispose of
// its ad; the state stays alive until it returns.
template <class S, class Pick, class... A>
void Deliver(const std::shared_ptr<S>& s, Pick pick, A... args) {
    if (!s || !s->Deliverable()) return;
    // `pick` returns the std::function by value, and that makes the copy; a pick returning a
    // reference would need `auto` here to stay a copy.
    auto callback = pick(*s);
    if (callback) callback(args...);
}

// A full-screen ad that went on screen is done with; a banner never is.
template <class S>
void Load(const std::shared_ptr<S>& state, AdFormat format) {
    AdSandbox* sandbox = AdSandbox::Current();
    if (!sandbox || state->destroyed || state->shown) return;
    // Tags the request, so that a result which is no longer the current one is dropped before it
    // changes the flags.
    const std::uint64_t ticket = state->BeginLoad();
    sandbox->Load(
        AdNetwork::AudienceNetwork, format,
        [weak = std::weak_ptr<S>(state), ticket](bool filled, const std::string& error) {
            auto s = weak.lock();
            if (!s || !s->Current(ticket)) return;
            // Set before the callback runs, so a didLoad handler can call Show() at once. They are
            // also set when the registered object is gone; only the callback is withheld then.
            s->loading = false;
            s->loaded = filled;
            if (filled) Deliver(s, [](S& x) { return x.didLoad; });
            else Deliver(s, [](S& x) { return x.didFail; }, error);
        },
        kNoFill);
}

}  // namespace

void AudienceNetworkAds::Initialize() {
    if (AdSandbox* s = AdSandbox::Current()) s->ClientState<Started>().initialized = true;
}

bool AudienceNetworkAds::IsInitialized() {
    // Does not create a sandbox just to answer.
    AdSandbox* s = AdSandbox::Find();
    return s && s->ClientState<Started>().initialized;
}

// ---- Banner ------------------------------------------------------------------

AdView::AdView(std::string placementId, AdSize size)
    : state_(std::make_shared<detail::AdViewState>()),
      AdViewDidLoad(state_->didLoad),
      AdViewDidFailWithError(state_->didFail) {
    state_->unit = std::move(placementId);
    state_->size = size;
}

// The banner leaves the screen together with its AdView.
AdView::~AdView() { Dispose(); }

void AdView::Register(GameObject* object) { state_->Register(object); }

// A fill only makes Show() possible, unlike AdMob's BannerView, which appears by itself.
void AdView::LoadAd() { Load(state_, AdFormat::Banner); }

namespace {
// Adds the sandbox banner on the first show and moves that same one on later shows. False, with
// nothing drawn, before a fill, after disposal or without an engine.
bool PlaceBanner(detail::AdViewState& state, glm::vec2 anchor, std::optional<float> topDp) {
    AdSandbox* sandbox = AdSandbox::Current();
    if (!sandbox || state.destroyed || !state.loaded) return false;
    BannerInfo* banner = sandbox->Banner(state.bannerId);
    if (!banner) {
        BannerInfo info;
        info.network = AdNetwork::AudienceNetwork;
        info.unit = state.unit;
        // A width of 0 spans the screen: RECTANGLE_HEIGHT_250 gives {0, 250}, which is 375 canvas
        // units high at 1.5 units per dp.
        info.sizeDp = {0, HeightOf(state.size)};
        state.bannerId = sandbox->AddBanner(info);
        // Fetched by id for use right here; do not keep the pointer, as it refers to an entry of
        // the sandbox's own list.
        banner = sandbox->Banner(state.bannerId);
    }
    // Both are written each time, so Show(position) after Show(y) clears the custom distance from
    // the top.
    banner->anchor = anchor;
    banner->topDp = topDp;
    banner->loaded = true;
    banner->visible = true;
    return true;
}
}  // namespace

bool AdView::Show(AdPosition position) {
    // Whatever is not BOTTOM goes to the top centre.
    return PlaceBanner(*state_, position == AdPosition::BOTTOM ? glm::vec2(0.5f, 0) : glm::vec2(0.5f, 1), std::nullopt);
}

// `y` is a distance from the top in dp: Show(100) sets topDp to 100, or 150 canvas units.
bool AdView::Show(double y) { return PlaceBanner(*state_, {0.5f, 1}, static_cast<float>(y)); }

void AdView::Dispose() { DestroyBanner(*state_, state_->bannerId); }

const std::string& AdView::PlacementId() const { return state_->unit; }

// ---- Interstitial and rewarded video ------------------------------------------------

FullScreenAd::FullScreenAd(std::string placementId, bool rewarded)
    : state_(std::make_shared<detail::FullScreenState>()) {
    state_->unit = std::move(placementId);
    state_->format = rewarded ? AdFormat::Rewarded : AdFormat::Interstitial;
}
// Does not dispose of the ad: the handlers of a running show hold the state, so its callbacks
// still go out after the owner has dropped it.
FullScreenAd::~FullScreenAd() { state_->released = true; }
void FullScreenAd::Register(GameObject* object) { state_->Register(object); }
void FullScreenAd::LoadAd() { Load(state_, state_->format); }
bool FullScreenAd::IsValid() const { return !state_->destroyed && state_->loaded && !state_->shown; }
// Each refusal is told by the return value alone; no callback follows a false.
bool FullScreenAd::Show() {
    using S = detail::FullScreenState;
    AdSandbox* sandbox = AdSandbox::Current();
    if (!sandbox || state_->destroyed || !state_->loaded || state_->shown) return false;
    // A show that fails is refused here, as the network's own call is.
    if (sandbox->OutcomeFor(AdNetwork::AudienceNetwork, state_->format) == ShowOutcome::FailedToShow) return false;
    // The show keeps the ad until it has reported its close.
    AdSandbox::ShowHandlers h;
    // No `failed` handler is set, since a rule that fails the show has already returned false
    // above.
    h.earned = [state = state_] { Deliver(state, [](S& x) { return x.complete; }); };
    // The completed flag is dropped: didClose runs for a full view and an early close alike, and
    // only `complete` tells them apart.
    h.closed = [state = state_](bool) { Deliver(state, [](S& x) { return x.didClose; }); };
    if (!sandbox->Show(AdNetwork::AudienceNetwork, state_->format, state_->unit, std::move(h), kShowError))
        return false;
    // Marked only once the sandbox has accepted, so an ad refused because another is on screen
    // stays valid for a later try. From here on it can be neither shown nor loaded again.
    state_->shown = true;
    state_->loaded = false;
    return true;
}
// Leaves an overlay that is on screen running; its remaining callbacks are held back by
// Deliverable().
void FullScreenAd::Dispose() {
    state_->destroyed = true;
    state_->loaded = false;
}
const std::string& FullScreenAd::PlacementId() const { return state_->unit; }

// The base constructor runs first and creates state_, which is what lets these references bind to
// it.
InterstitialAd::InterstitialAd(std::string placementId)
    : FullScreenAd(std::move(placementId), false),
      InterstitialAdDidLoad(state_->didLoad),
      InterstitialAdDidFailWithError(state_->didFail),
      InterstitialAdDidClose(state_->didClose) {}

RewardedVideoAd::RewardedVideoAd(std::string placementId)
    : FullScreenAd(std::move(placementId), true),
      RewardedVideoAdDidLoad(state_->didLoad),
      RewardedVideoAdDidFailWithError(state_->didFail),
      RewardedVideoAdComplete(state_->complete),
      RewardedVideoAdDidClose(state_->didClose) {}

}  // namespace platform::adclients::audience
