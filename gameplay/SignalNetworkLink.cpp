/*
 * Compares the controller's phase with the last one handed on and, when it differs, sends it to
 * two signal groups and to the crossing controller's lamps.
 */
#include "gameplay/SignalNetworkLink.h"

namespace gameplay {
namespace {

using Light = SignalController::SignalLightType;
using platform::vehicles::SignalColor;

SignalColor ColorOf(Light l) {
    switch (l) {
        case Light::RED: return SignalColor::Red;
        case Light::YELLOW: return SignalColor::Yellow;
        case Light::GREEN: return SignalColor::Green;
    }
    return SignalColor::Red;
}

Light Crossing(Light l) {
    switch (l) {
        case Light::RED: return Light::GREEN;
        case Light::YELLOW: return Light::YELLOW;
        case Light::GREEN: return Light::RED;
    }
    return Light::RED;
}

}  // namespace

void SignalNetworkLink::LateUpdate() {
    SignalController* c = controller.Get();
    if (!c) return;
    const Light now = c->activeLight;
    // applied_ lets the first phase through even when it is RED, the value last_ starts with;
    // without it nothing would be set until the first change.
    if (applied_ && now == last_) return;
    applied_ = true;
    last_ = now;
    if (network) {
        network->SetSignal(group, ColorOf(now));
        network->SetSignal(crossGroup, ColorOf(Crossing(now)));
    }
    if (SignalController* other = crossing.Get()) other->changeLightState(Crossing(now));
}

}  // namespace gameplay
