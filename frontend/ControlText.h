#pragma once
// A label that names controls (ControlNames): its text is `source` with the
// control tokens filled for the device in use, written when it shows and
// again whenever the player turns to another device. `gamepad` and `touch`,
// when not empty, stand in for `source` on those devices (a line that says
// something else there, or nothing: a single space).
#include <optional>
#include <string>

#include "frontend/ControlNames.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"

namespace frontend {

class ControlText : public platform::Behaviour {
public:
    /// Where the text goes: the Text on this object when unset.
    platform::Ref<platform::Text> label;
    std::string source;
    std::string gamepad;
    std::string touch;

    /// The text for `device`.
    std::string TextFor(ControlNames::Device device) const;
    /// Writes it for the device in use now.
    void Refresh();

    void OnEnable() override;
    void LateUpdate() override;

private:
    std::optional<ControlNames::Device> shown_;
};

}  // namespace frontend
