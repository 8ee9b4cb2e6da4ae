#pragma once
// Which on-screen controls a player sees, on top of what the level and the
// door zones switch on and off (their objects' activity is theirs; this
// never changes it):
// - a control that does not apply now is set aside, unseen and not
//   pressable by anything, keys included: the vehicle's handbrake, gear
//   and get-out while on foot; punch, kick, catch, hold, jump and get-in
//   while seated. A control may follow another (hold goes with catch).
// - the touch buttons as a whole show by the player's choice
//   (GameSettings::onScreenControls): always, never, or automatically while
//   the last input was a touch, or the mouse pointer rests on a control
//   (and for a second after it leaves). Hidden, they let the pointer
//   through and still take their keys.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/ui/ui.h"
#include "platform/vehicles/vehicle_entry.h"

namespace gameplay {

class HudControls : public platform::Behaviour {
public:
    enum class When { Always, Driving, OnFoot };
    struct Control {
        platform::Ref<platform::Button> button;
        When when = When::Always;
        /// Shown only while this button's object is active too; optional.
        platform::Ref<platform::Button> follows;
    };
    std::vector<Control> controls;
    /// Tells whether the player is seated.
    platform::Ref<platform::vehicles::VehicleEntry> entry;
    /// Seconds the buttons stay after the mouse left them.
    float mouseLinger = 1;

    /// Whether the touch buttons show now.
    bool touchShown() const { return touchShown_; }
    /// Whether `button` applies now (false for a control not listed).
    bool Applies(const platform::Button& button) const;

    void Awake() override;
    void Update() override;

private:
    bool Applies(const Control& c, bool seated) const;
    bool MouseOnAControl() const;
    /// The group on control `i`'s button, found once and kept.
    platform::CanvasGroup* GroupOf(size_t i, platform::Button& button);

    platform::Ref<platform::CanvasGroup> group_;
    std::vector<platform::Ref<platform::CanvasGroup>> groups_;  // by control
    bool touchShown_ = false;
    double mouseSeenAt_ = -1e9;
};

}  // namespace gameplay
