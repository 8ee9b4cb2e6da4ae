#pragma once
// Marks the parent of a level's own vehicles; no fields, no behaviour.
#include "platform/core/component.h"

namespace gameplay {

class LeveVehicles : public platform::Behaviour {};

}  // namespace gameplay
