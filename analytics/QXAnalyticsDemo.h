#pragma once
// A demonstration screen's handler of the maker's layer: a test button sends
// an event named after itself. The game places none; a demo screen binds it
// to its buttons.
#include "platform/core/component.h"

namespace platform {
class Button;
}

namespace analytics {

class QXAnalyticsDemo : public platform::Behaviour {
public:
    /// Sends an event named after `button`'s scene object through the
    /// analytics manager, when there is one. Without a button: one error
    /// line, nothing sent.
    void FlurryEventsBtnClick(platform::Button* button);
};

}  // namespace analytics
