#pragma once
// Clears AI traffic and pedestrians that are far from the player and out of
// every camera's view, and tells the traffic manager (which tops the streets
// up again). Nothing is cleared in its first 4 seconds.
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/render/render.h"
#include "platform/vehicles/traffic.h"

namespace gameplay {

class DestroyGameObject : public platform::Behaviour {
public:
    /// Metres from the player beyond which the object may go.
    float clearDistance = 150;
    /// What is removed.
    platform::Ref<platform::GameObject> myRoot;
    /// Whose visibility is tested.
    platform::Ref<platform::MeshRenderer> myBody;
    /// Counts as a live pedestrian / vehicle of the traffic manager.
    bool human = false;
    bool vehicle = false;
    /// Set 4 seconds (scaled) after the first frame.
    bool WaitonStart = false;
    /// The traffic manager; found once before the first frame when not set.
    platform::Ref<platform::vehicles::TrafficManager> traffic;

    void Start() override;
    void Update() override;

private:
    platform::Routine WaitBeforeClearing();
    bool removed_ = false;
};

}  // namespace gameplay
