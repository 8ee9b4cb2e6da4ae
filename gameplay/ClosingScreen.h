#pragma once
// The end of the game: on the last level the complete panel offers FINISH
// instead of NEXT, and FINISH opens a closing screen (every level driven,
// the cash earned) whose button goes on the way NEXT would, to the level
// list.
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/ui/navigation.h"
#include "platform/ui/ui.h"

namespace gameplay {

class ClosingScreen : public platform::Behaviour {
public:
    /// The complete panel's next-level and finish buttons.
    platform::Ref<platform::GameObject> nextButton;
    platform::Ref<platform::GameObject> finishButton;
    platform::Ref<platform::GameObject> panel;
    platform::Ref<platform::Text> summary;
    /// The complete panel's navigation screen: FINISH takes its first focus.
    platform::Ref<platform::NavigationScreen> completeScreen;

    /// True on the last level.
    static bool IsLastLevel();
    /// Bound to FINISH: hides the complete panel, shows the closing screen.
    void Show();

    void Start() override;
};

}  // namespace gameplay
