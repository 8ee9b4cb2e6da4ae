#pragma once
// Cycles the traffic lights red, yellow, green by recolouring three shared
// lamp materials on a timer: every light that uses the materials shows the
// same phase.
#include <memory>

#include "gameplay/SignalInfo.h"
#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/render/render.h"

namespace gameplay {

class SignalController : public platform::Behaviour {
public:
    using SignalLightType = SignalInfo::SignalLightType;

    std::shared_ptr<platform::Material> redMat, yellowMat, greenMat;
    /// Emission colours of each lamp when lit and when dark.
    platform::Color redMatColorOn, redMatColorOff, yellowMatColorOn, yellowMatColorOff, greenMatColorOn,
        greenMatColorOff;
    /// Seconds of each phase; 0 or less changes the phase every frame.
    float redLightTime = 20;
    float yellowLightTime = 2;
    float greenLightTime = 10;
    /// Seconds left in the current phase.
    float tmpTime = 0;
    SignalLightType activeLight = SignalLightType::RED;

    /// Darkens the three lamps, then lights the one of `cLType`.
    void changeLightState(SignalLightType cLType);
    /// Moves activeLight to the next phase; timer and lamps untouched.
    void changeLightVar();

    void Start() override;
    void Update() override;

private:
    static SignalLightType Next(SignalLightType t);
    float PhaseTime(SignalLightType t) const;
};

}  // namespace gameplay
