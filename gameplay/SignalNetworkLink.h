#pragma once
// Lets the traffic follow a SignalController: the controller's phase is the
// light of one signal group of the road network, and the crossing group
// gets the complementary light (green while the first is red, yellow while
// it is yellow, red while it is green), shown on a second controller's lamps.
#include <memory>

#include "gameplay/SignalController.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/vehicles/road_network.h"

namespace gameplay {

class SignalNetworkLink : public platform::Behaviour {
public:
    platform::Ref<SignalController> controller;
    /// Shows the crossing group's lamps; its own timer is not used.
    platform::Ref<SignalController> crossing;
    std::shared_ptr<platform::vehicles::RoadNetwork> network;
    int group = 0;
    int crossGroup = 1;

    /// After the controllers' Update, so a phase change reaches the traffic
    /// in the same frame.
    void LateUpdate() override;

private:
    bool applied_ = false;
    SignalController::SignalLightType last_ = SignalController::SignalLightType::RED;
};

}  // namespace gameplay
