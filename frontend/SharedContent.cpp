/*
 * Switches the front end's panels and controls on and off, and reports references the scene left
 * unset. The public setters reduce their argument to an object pointer for SetActiveOrReport,
 * which either switches the object or logs one error and returns. SwitchPanels looks up each
 * requested panel in the shared content and takes the same path. The component itself shows the
 * main menu at start and opens the exit confirmation on Escape.
 */
#include "frontend/SharedContent.h"

#include <string>

#include "frontend/LevelSelection.h"
#include "frontend/MainMenuController.h"
#include "frontend/VehicalSelectionController.h"
#include "platform/core/debug.h"
#include "platform/input/input.h"
#include "platform/ui/navigation.h"

namespace frontend {
namespace {

void ReportUnset(const platform::Component* owner, const char* field, const char* outcome) {
    // A null owner is allowed; the line then starts with "front end" instead of a component type
    // and object name.
    const std::string who = owner ? owner->GetTypeName() + " on '" + owner->gameObject()->name + "'" : "front end";
    platform::Debug::LogError(who + ": " + field + " is not set; " + outcome);
}

void SetActiveOrReport(platform::GameObject* object, bool active, const platform::Component* owner, const char* field,
                       const char* outcome) {
    if (!object) {
        ReportUnset(owner, field, outcome);
        return;
    }
    object->SetActive(active);
}

}  // namespace

void SetPanelActive(const platform::Component* panel, bool active, const platform::Component* owner, const char* field) {
    SetActiveOrReport(panel ? panel->gameObject() : nullptr, active, owner, field, "panel not switched");
}

void SetObjectActive(const platform::Ref<platform::GameObject>& object, bool active, const platform::Component* owner,
                     const char* field) {
    SetActiveOrReport(object.Get(), active, owner, field, "panel not switched");
}

void SetControlActive(const platform::Ref<platform::GameObject>& object, bool active, const platform::Component* owner,
                      const char* field) {
    SetActiveOrReport(object.Get(), active, owner, field, "skipped");
}

bool SwitchPanels(const platform::Ref<SharedContent>& shared, const platform::Component* owner, const char* field,
                  std::initializer_list<PanelSwitch> switches) {
    if (!shared) {
        // Passing a null panel is deliberate: it reaches only the error report, which names the
        // shared reference itself, and the true has no effect.
        SetPanelActive(nullptr, true, owner, field);
        return false;
    }
    // An unset panel does not stop the entries after it, so a true result means that the shared
    // content was set, not that every panel switched.
    for (const PanelSwitch& s : switches) {
        const platform::Component* panel = nullptr;
        const char* name = "";
        switch (s.panel) {
            case MenuPanel::MainMenu: panel = shared->mainMenu.Get(), name = "mainMenu"; break;
            case MenuPanel::VehicalSelection: panel = shared->vehicalSelection.Get(), name = "vehicalSelection"; break;
            case MenuPanel::LevelSelection: panel = shared->levelselection.Get(), name = "levelselection"; break;
        }
        // A field "shared" with the level panel is reported as "shared.levelselection". The
        // temporary string lives until the call returns, which keeps the c_str pointer valid.
        SetPanelActive(panel, s.active, owner, (std::string(field) + "." + name).c_str());
    }
    return true;
}

void SharedContent::Start() { SetPanelActive(mainMenu.Get(), true, this, "mainMenu"); }

void SharedContent::Update() {
    // Not while an overlay (an ad, a dialog, the cash panel) holds the keys:
    // there the back key closes the overlay.
    if (platform::Input::GetKeyDown(platform::KeyCode::Escape) && platform::UiNavigator::KeysFree())
        SetObjectActive(exit, true, this, "exit");
}

}  // namespace frontend
