/*
 * Cycles a signal through red, yellow and green on a countdown. Start loads the red phase; Update
 * runs the timer down, then advances activeLight, reloads the timer for the new light and repaints
 * the materials.
 */
#include "gameplay/SignalController.h"

#include "platform/core/engine.h"

namespace gameplay {

SignalController::SignalLightType SignalController::Next(SignalLightType t) {
    switch (t) {
        case SignalLightType::RED: return SignalLightType::YELLOW;
        case SignalLightType::YELLOW: return SignalLightType::GREEN;
        case SignalLightType::GREEN: return SignalLightType::RED;
    }
    return SignalLightType::RED;
}

float SignalController::PhaseTime(SignalLightType t) const {
    switch (t) {
        case SignalLightType::RED: return redLightTime;
        case SignalLightType::YELLOW: return yellowLightTime;
        case SignalLightType::GREEN: return greenLightTime;
    }
    return redLightTime;
}

void SignalController::Start() {
    tmpTime = redLightTime;
    activeLight = SignalLightType::RED;
}

void SignalController::Update() {
    tmpTime -= platform::Time::deltaTime();
    if (tmpTime > 0) return;
    activeLight = Next(activeLight);
    // The full phase time is loaded and any overshoot is dropped, so a phase can last up to a
    // frame longer than set. A long frame still advances just one light.
    tmpTime = PhaseTime(activeLight);
    changeLightState(activeLight);
}

void SignalController::changeLightState(SignalLightType cLType) {
    // All three go to their off colours first, so the method needs no record of which light was
    // on. A missing material is skipped.
    if (redMat) redMat->emissionColor = redMatColorOff;
    if (yellowMat) yellowMat->emissionColor = yellowMatColorOff;
    if (greenMat) greenMat->emissionColor = greenMatColorOff;
    switch (cLType) {
        case SignalLightType::RED:
            if (redMat) redMat->emissionColor = redMatColorOn;
            break;
        case SignalLightType::YELLOW:
            if (yellowMat) yellowMat->emissionColor = yellowMatColorOn;
            break;
        case SignalLightType::GREEN:
            if (greenMat) greenMat->emissionColor = greenMatColorOn;
            break;
    }
}

// Neither the timer nor the materials change here; the next expiry in Update moves on from the
// light chosen here.
void SignalController::changeLightVar() { activeLight = Next(activeLight); }

}  // namespace gameplay
