/*
 * On every enable, raises up to two static events, each gated by its flag and a subscriber check.
 */
#include "gameplay/LevelDetail.h"

namespace gameplay {

void LevelDetail::OnEnable() {
    if (trafficSignals && onTrafficSignalEve.HasSubscribers()) onTrafficSignalEve.Raise();
    if (gameoverWithTraffic && onTrafficGameover.HasSubscribers()) onTrafficGameover.Raise();
}

}  // namespace gameplay
