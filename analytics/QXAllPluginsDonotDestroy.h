#pragma once
// Keeps the SDK's root object (ads manager, analytics manager,
// cross-promotion) alive across scene loads.
#include "platform/core/component.h"

namespace analytics {

class QXAllPluginsDonotDestroy : public platform::Behaviour {
public:
    void Start() override;
};

}  // namespace analytics
