#include "frontend/ControlText.h"

#include "platform/core/game_object.h"

namespace frontend {

std::string ControlText::TextFor(ControlNames::Device device) const {
    const std::string& variant = device == ControlNames::Device::Gamepad ? gamepad
                                 : device == ControlNames::Device::Touch ? touch
                                                                         : source;
    const std::string& text = variant.empty() ? source : variant;
    return ControlNames::Fill(text == " " ? std::string() : text, device);
}

void ControlText::Refresh() {
    platform::Text* t = label ? label.Get() : gameObject()->GetComponent<platform::Text>();
    const ControlNames::Device device = ControlNames::InUse();
    shown_ = device;
    if (t) t->text = TextFor(device);
}

// The bindings change only on the settings screens, so showing again is
// when to read them.
void ControlText::OnEnable() { Refresh(); }

void ControlText::LateUpdate() {
    if (shown_ != ControlNames::InUse()) Refresh();
}

}  // namespace frontend
