#pragma once
// What every ad object of the clients keeps: its unit and where its load
// and show stand. The ad object owns it; a pending load holds it weakly, so
// an ad that goes away while loading hears nothing more. A show holds it
// strongly until it ends: the network keeps an ad on screen, and reports
// its close, whoever still holds the ad object.
#include <cstdint>
#include <string>

#include "platform/adclients/ad_sandbox.h"

namespace platform::adclients {

struct ClientAdState {
    std::string unit;
    bool loading = false;
    bool loaded = false;
    bool shown = false;
    /// Disposed or destroyed by its owner: reports nothing more.
    bool destroyed = false;
    /// The ad object is gone (its show, if any, still reports to its end).
    bool released = false;
    /// Each load gets a ticket; a result for an older ticket is ignored.
    std::uint64_t ticket = 0;

    std::uint64_t BeginLoad() {
        loading = true;
        loaded = false;
        return ++ticket;
    }
    bool Current(std::uint64_t t) const { return !destroyed && !released && t == ticket; }
};

/// Ends a banner ad for good: it reports nothing more, and `bannerId`, its
/// banner on the screen, goes. Twice is once.
inline void DestroyBanner(ClientAdState& state, int bannerId) {
    if (state.destroyed) return;
    state.destroyed = true;
    state.loaded = false;
    if (AdSandbox* sandbox = AdSandbox::Find()) sandbox->RemoveBanner(bannerId);
}

}  // namespace platform::adclients
