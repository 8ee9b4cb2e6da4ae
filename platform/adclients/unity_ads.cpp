/*
 * Keeps a table of named placements and a list of listeners, and turns the sandbox's load and show
 * results into calls on those listeners. Both live in one Service held by the sandbox, which
 * callbacks look up again by way of Find. A placement goes from Load to ready to Show, which uses
 * it up, so it must be loaded again before the next show. Load requires Initialize first;
 * listeners may be added before that.
 */
#include "platform/adclients/unity_ads.h"

#include <algorithm>
#include <map>

#include "platform/adclients/ad_sandbox.h"
#include "platform/core/object.h"

namespace platform::adclients::unityads {
namespace {

struct Listener {
    // Not owned, and compared by address.
    IUnityAdsListener* listener;
    /// Set when the listener is a scene object, so a destroyed one is skipped.
    Ref<Object> object;
    // Needed beside `object`, because an empty reference alone could mean either a destroyed scene
    // object or a listener that never was one.
    bool isObject;
};

struct Placement {
    bool ready = false;
    // Raised by each load that is started. If a placement is loaded twice before the first result,
    // tickets 1 and 2 are out, and only the result for 2 is stored and reported.
    std::uint64_t ticket = 0;
};

struct Service {
    bool initialized = false;
    bool testMode = false;
    std::string gameId;
    std::vector<Listener> listeners;
    std::map<std::string, Placement> placements;
};

Service* Find() { return AdSandbox::FoundClientState<Service>(); }
Service* Get() { return AdSandbox::CurrentClientState<Service>(); }

AdFormat FormatOf(const std::string& placementId) {
    std::string lower = placementId;
    // Lower case makes the match ignore case: "rewardedVideo" becomes "rewardedvideo" and is
    // found. The parameter is unsigned char because tolower is undefined for negative values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find("rewarded") != std::string::npos ? AdFormat::Rewarded : AdFormat::Interstitial;
}

// Calls `fn` on every listener still there, in the order they were added.
template <class Fn>
void Notify(Fn fn) {
    Service* service = Find();
    if (!service) return;
    // Works on a copy, since a listener may add or remove listeners while it is being called. Each
    // entry is then checked against the live list before its pointer is used: if A removes B, B is
    // not called in this round, and a listener added now waits for the next event.
    const std::vector<Listener> listeners = service->listeners;
    for (const Listener& l : listeners) {
        if (l.isObject && !l.object) continue;
        Service* now = Find();
        if (!now) return;
        const bool still = std::any_of(now->listeners.begin(), now->listeners.end(),
                                       [&](const Listener& x) { return x.listener == l.listener; });
        if (still) fn(*l.listener);
    }
}

}  // namespace

const char* ShowResultName(ShowResult result) {
    switch (result) {
        case ShowResult::Failed: return "Failed";
        case ShowResult::Skipped: return "Skipped";
        case ShowResult::Finished: return "Finished";
    }
    return "Failed";
}

void Advertisement::Initialize(const std::string& gameId, bool testMode) {
    Service* s = Get();
    if (!s) return;
    // A repeated call replaces the identifier and the mode but keeps listeners and placements.
    s->initialized = true;
    s->gameId = gameId;
    s->testMode = testMode;
}

bool Advertisement::isInitialized() {
    Service* s = Find();
    return s && s->initialized;
}
bool Advertisement::testMode() {
    Service* s = Find();
    return s && s->testMode;
}
const std::string& Advertisement::gameId() {
    static const std::string none;
    Service* s = Find();
    return s ? s->gameId : none;
}

void Advertisement::AddListener(IUnityAdsListener* listener) {
    Service* s = Get();
    if (!s || !listener) return;
    auto* object = dynamic_cast<Object*>(listener);
    // Duplicates are not filtered: a listener added twice is called twice per event, and one
    // RemoveListener takes out both entries.
    s->listeners.push_back({listener, Ref<Object>(object), object != nullptr});
}

void Advertisement::RemoveListener(IUnityAdsListener* listener) {
    if (Service* s = Find())
        std::erase_if(s->listeners, [listener](const Listener& l) { return l.listener == listener; });
}

void Advertisement::Load(const std::string& placementId) {
    AdSandbox* sandbox = AdSandbox::Current();
    Service* s = Get();
    if (!sandbox || !s) return;
    if (!s->initialized) {
        sandbox->Post([] { Notify([](IUnityAdsListener& l) { l.OnUnityAdsDidError("Unity Ads is not initialized"); }); });
        return;
    }
    Placement& p = s->placements[placementId];
    // An already ready placement is left alone, and its listeners get no second ready call.
    if (p.ready) return;
    const std::uint64_t ticket = ++p.ticket;
    sandbox->Load(
        AdNetwork::UnityAds, FormatOf(placementId),
        [placementId, ticket](bool filled, const std::string& error) {
            Service* now = Find();
            if (!now) return;
            Placement& place = now->placements[placementId];
            if (place.ticket != ticket) return;
            // Set before the listeners are told, so one of them can call Show from inside
            // OnUnityAdsReady.
            place.ready = filled;
            if (filled) Notify([&](IUnityAdsListener& l) { l.OnUnityAdsReady(placementId); });
            else Notify([&](IUnityAdsListener& l) { l.OnUnityAdsDidError(error); });
        },
        "No fill for placement " + placementId);
}

bool Advertisement::IsReady(const std::string& placementId) {
    Service* s = Find();
    if (!s) return false;
    const auto it = s->placements.find(placementId);
    // Uses find, so that asking about an unknown name does not create an entry.
    return it != s->placements.end() && it->second.ready;
}

void Advertisement::Show(const std::string& placementId) {
    AdSandbox* sandbox = AdSandbox::Current();
    Service* s = Get();
    if (!sandbox || !s) return;
    // A failed show makes two rounds: the error to every listener, then a finish with Failed. Code
    // that waits for the finish thus gets one for failures as well.
    auto failed = [placementId](const std::string& message) {
        Notify([&](IUnityAdsListener& l) { l.OnUnityAdsDidError(message); });
        Notify([&](IUnityAdsListener& l) { l.OnUnityAdsDidFinish(placementId, ShowResult::Failed); });
    };
    if (!IsReady(placementId)) {
        sandbox->Post([failed, placementId] { failed("Placement " + placementId + " is not ready"); });
        return;
    }
    AdSandbox::ShowHandlers h;
    h.opened = [placementId] { Notify([&](IUnityAdsListener& l) { l.OnUnityAdsDidStart(placementId); }); };
    h.failed = failed;
    h.closed = [placementId](bool completed) {
        const ShowResult result = completed ? ShowResult::Finished : ShowResult::Skipped;
        Notify([&](IUnityAdsListener& l) { l.OnUnityAdsDidFinish(placementId, result); });
    };
    if (!sandbox->Show(AdNetwork::UnityAds, FormatOf(placementId), placementId + " (game " + s->gameId + ")", std::move(h),
                       "Show failed for placement " + placementId)) {
        sandbox->Post([failed] { failed("Another ad is already showing"); });
        return;
    }
    // Used up only once the sandbox has taken the show; when another ad is in the way, the
    // placement stays ready.
    s->placements[placementId].ready = false;
}

}  // namespace platform::adclients::unityads
