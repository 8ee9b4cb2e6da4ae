#pragma once
// A sample caller of the native alert, for a test button.
#include "platform/core/component.h"

namespace frontend {

class QXNativePopup_Example : public platform::Behaviour {
public:
    void showPopup();
};

}  // namespace frontend
