#pragma once
// A front-end panel that returns to its place whenever it is shown and hides
// itself once the vehicle selection it belongs to is gone.
#include <glm/glm.hpp>

#include "gameplay/ConfigReport.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"

namespace gameplay {

class vehicleResetMenu : public platform::Behaviour {
public:
    /// Local position the panel returns to; taken from where the scene put it.
    glm::vec3 startPos{0};
    platform::Ref<platform::GameObject> vehicleSelec;

    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    ConfigReport report_;
};

}  // namespace gameplay
