#pragma once
// The cross-promotion icon as far as the game reaches it: the registered
// instance and placing or hiding the icon per screen. Icons are not wired
// yet, so these calls show nothing.
#include "ads/ScreeName.h"
#include "platform/core/component.h"
#include "platform/core/object.h"

namespace ads {

class CrossPromoClientController : public platform::Behaviour {
public:
    /// The registered controller; null when there is none.
    static inline platform::Ref<CrossPromoClientController> Instance;

    void HideIcons();
    void ShowIcons(ScreeName screen);

    /// The first controller registers itself.
    void Awake() override;
};

}  // namespace ads
