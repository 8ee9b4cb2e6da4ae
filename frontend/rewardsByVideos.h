#pragma once
// The rewards panel of the cash panel: a one-time free claim and offers that
// pay after a number of watched rewarded videos. Sits on the same object as
// the panel's CashPanelController, whose confirmation shows each grant.
//
// Offers, by index (the cash of each is entry `index` of the registered
// manager's cashRewards_Videos):
//   0  the free claim, no video; "claimer1" stored once taken
//   1  3 videos; "ppVids1" counts the videos still to watch, set to 3 on the
//      panel's first start and refilled to 3 when it pays
//   2  6 videos; "ppVids2", absent reads 0 (so the first video pays), then
//      refilled to 6
// Progress is stored, so it survives restarts. A video that is not watched
// to its end pays nothing and counts nothing. An index outside
// cashRewards_Videos is a configuration error: one error line naming it, no
// video, no grant.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

namespace frontend {

class rewardsByVideos : public platform::Behaviour {
public:
    /// Rebuilt on refresh: 1, the videos offer 1 still needs, 0.
    std::vector<std::int32_t> arrayIntVids;
    /// Offer buttons; entry 0 is the free claim.
    std::vector<platform::Ref<platform::GameObject>> buttons;
    /// Prefix of the per-offer video counters.
    std::string ppVids = "ppVids";
    /// Entry 0: the claim label; entry 1: offer 1's; entry 2, when set: offer 2's.
    std::vector<platform::Ref<platform::Text>> texts_;

    /// Bound to the offer buttons: claims offer 0 at once, or asks for a
    /// rewarded video for offer `i`.
    void functionVideo(std::int32_t i);
    /// The rewarded video for offer `i`.
    void watchVideoTime(std::int32_t i);
    /// Grants one step of offer `i` (a watched video, or the claim).
    void resumeFromVideo(std::int32_t i);
    /// The first-time initialisation: "first_time_198452" and "ppVids1" = 3.
    void oneTimeOnly();
    /// The first-time initialisation, then the counters and labels as stored.
    void refreshOffers();

    /// refreshOffers at every opening, the first one included, so the panel
    /// always shows what is stored.
    void OnEnable() override;

private:
    std::string CounterKey(std::int32_t i) const { return ppVids + std::to_string(i); }
    void SetText(size_t index, const std::string& text);
    void OnRewardedVideo(std::int32_t i, const std::string& adState);
};

}  // namespace frontend
