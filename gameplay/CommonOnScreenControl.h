#pragma once
// Marks the on-screen controls shared by every level; no fields, no behaviour.
#include "platform/core/component.h"

namespace gameplay {

class CommonOnScreenControl : public platform::Behaviour {};

}  // namespace gameplay
