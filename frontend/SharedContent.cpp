#include "frontend/SharedContent.h"

#include <string>

#include "frontend/MainMenuController.h"
#include "platform/core/debug.h"
#include "platform/input/input.h"
#include "platform/ui/navigation.h"

namespace frontend {
namespace {

void ReportUnset(const platform::Component* owner, const char* field) {
    const std::string who = owner ? owner->GetTypeName() + " on '" + owner->gameObject()->name + "'" : "front end";
    platform::Debug::LogError(who + ": " + field + " is not set; panel not switched");
}

}  // namespace

void SetPanelActive(const platform::Component* panel, bool active, const platform::Component* owner, const char* field) {
    if (!panel) {
        ReportUnset(owner, field);
        return;
    }
    panel->gameObject()->SetActive(active);
}

void SetObjectActive(const platform::Ref<platform::GameObject>& object, bool active, const platform::Component* owner,
                     const char* field) {
    if (!object) {
        ReportUnset(owner, field);
        return;
    }
    object->SetActive(active);
}

void SharedContent::Start() { SetPanelActive(mainMenu.Get(), true, this, "mainMenu"); }

void SharedContent::Update() {
    // Not while an overlay (an ad, a dialog, the cash panel) holds the keys:
    // there the back key closes the overlay.
    if (platform::Input::GetKeyDown(platform::KeyCode::Escape) && platform::UiNavigator::KeysFree())
        SetObjectActive(exit, true, this, "exit");
}

}  // namespace frontend
