#include "gameplay/ArrowLookAt.h"

namespace gameplay {

void ArrowLookAt::Awake() { instance = this; }

}  // namespace gameplay
