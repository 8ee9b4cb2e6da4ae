#pragma once
// Marks a vehicle the traffic cleanup must leave alone; no fields, no behaviour.
#include "platform/core/component.h"

namespace gameplay {

class DontDestroyCar : public platform::Behaviour {};

}  // namespace gameplay
