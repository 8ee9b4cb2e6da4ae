#pragma once
// What every ad object of the clients keeps: its unit and where its load
// and show stand. The ad object owns it; the sandbox's pending callbacks
// hold it weakly, so an ad that is gone hears nothing more, and a callback
// that runs keeps it (and the events it holds) alive until it returns.
#include <cstdint>
#include <string>

namespace platform::adclients {

struct ClientAdState {
    std::string unit;
    bool loading = false;
    bool loaded = false;
    bool shown = false;
    bool destroyed = false;
    /// Each load gets a ticket; a result for an older ticket is ignored.
    std::uint64_t ticket = 0;

    std::uint64_t BeginLoad() {
        loading = true;
        loaded = false;
        return ++ticket;
    }
    bool Current(std::uint64_t t) const { return !destroyed && t == ticket; }
};

}  // namespace platform::adclients
