/*
 * Assembles the settings page and its key bindings sub-page from ui_builder widgets, and wires
 * them to two objects. SettingExitController, supplied by the caller, handles mute, privacy and
 * closing; OptionsPanel, created here on the page, handles the remaining settings. Clicks travel
 * from a button to a method of one of these, and the text widgets are stored in their fields so
 * that the values can be shown. The layout is a two-column grid of equal rows measured down from
 * the top, and the key bindings page reuses it.
 */
#include "scenes/options_builder.h"

#include <string>

#include "frontend/GameSettings.h"
#include "frontend/KeyBindingsPanel.h"
#include "frontend/OptionsPanel.h"
#include "platform/ui/navigation.h"
#include "scenes/menu_builder.h"
#include "scenes/palette.h"
#include "scenes/ui_builder.h"

namespace scenes::options {
namespace {

using platform::Color;
using platform::GameObject;
using platform::Text;
using ui::Placement;

// Buttons on a row are 48 high, which leaves 4 above and below; the -4 in the offsets of buttons
// placed straight on the page comes from this.
constexpr float kRowHeight = 56;
constexpr float kRowStep = kRowHeight + 8;
// The first row's top, below the banner's strip and the title.
constexpr float kFirstRow = ui::kBannerStrip + 78;
constexpr float kRowWidth = 560;
// With rows 560 wide, the left column spans -590 to -30 and the right one 30 to 590, so widening a
// row means moving these centres too.
constexpr float kLeft = -310, kRight = 310;  // column centres from the middle

using ui::Call;

// A row: its label on the left, its controls on the right.
GameObject* Row(GameObject* page, const std::string& name, const std::string& label, float column, int index) {
    // Offsets are negative because y grows upwards from the top edge. Index 2 puts a row 128 below
    // the first.
    platform::Image* row = ui::MakeImage(page, name, Placement::At(ui::kTop, {column, -kFirstRow - index * kRowStep},
                                                                   {kRowWidth, kRowHeight}),
                                         palette::kSettingsRow);
    ui::MakeText(row->gameObject(), "Label", label, Placement::At(ui::kLeft, {16, 0}, {250, kRowHeight}), 24,
                 Text::Align::MiddleLeft, palette::kLabel);
    return row->gameObject();
}

// The defaults fit the gap between a stepper's two buttons: measured from the row's right edge,
// the text covers -228 to -78, while the buttons end at -238 and start again at -66. The text
// starts empty.
Text* Value(GameObject* row, float width = 150, float right = -78) {
    return ui::MakeText(row, "Value", "", Placement::At(ui::kRight, {right, 0}, {width, kRowHeight}), 24);
}

// - value + on a row.
Text* Stepper(GameObject* row, const std::string& down, std::function<void()> onDown, const std::string& up,
              std::function<void()> onUp, const char* less = "-", const char* more = "+") {
    // Both buttons exist before the loop body runs, so each callback is moved exactly once. The
    // loop then only enlarges their signs.
    for (platform::Button* b : {ui::MakeButton(row, "Down", less, Placement::At(ui::kRight, {-238, 0}, {56, 48}), down,
                                               std::move(onDown), palette::kCancel),
                                ui::MakeButton(row, "Up", more, Placement::At(ui::kRight, {-10, 0}, {56, 48}), up,
                                               std::move(onUp), palette::kCancel)})
        b->transform()->Find("Label")->gameObject()->GetComponent<Text>()->fontSize = 30;
    return Value(row);
}

// One wide button on a row that cycles its value; the button's label is the value.
Text* Cycler(GameObject* row, const std::string& name, std::function<void()> onClick) {
    // 284 wide, so that it covers the same stretch as a whole stepper, -294 to -10. That starts
    // where the row's label ends, at 16 + 250 = 266 from the left.
    platform::Button* b = ui::MakeButton(row, "Value", "", Placement::At(ui::kRight, {-10, 0}, {284, 48}), name,
                                         std::move(onClick), palette::kCancel);
    Text* label = b->transform()->Find("Label")->gameObject()->GetComponent<Text>();
    label->fontSize = 24;
    return label;
}

// Needs the OptionsPanel to exist already, since the BACK button calls it and the finished page is
// stored in it.
void BuildKeyBindings(GameObject* page, frontend::OptionsPanel* options) {
    GameObject* keys = ui::MakePanel(page, "KeyBindings", Placement::Stretch(), palette::kBackground, false);
    ui::MakeTitle(keys, "KEY BINDINGS", 48);
    auto* panel = keys->AddComponent<frontend::KeyBindingsPanel>();
    using Action = frontend::GameSettings::Action;
    // Remembers the first action's button for MakeScreen below; it stays null if there are no
    // actions.
    platform::Button* first = nullptr;
    for (int i = 0; i < frontend::GameSettings::kActions; ++i) {
        const auto action = static_cast<Action>(i);
        const auto& info = frontend::GameSettings::Info(action);
        // Six actions to a column: action 7 goes to the right column, row 1. The grid holds
        // twelve; a thirteenth would land on top of the seventh, so more actions need a new
        // layout.
        GameObject* row = Row(keys, std::string(info.name) + "Row", info.label, i < 6 ? kLeft : kRight, i % 6);
        platform::Button* b = ui::MakeButton(
            row, "Key", "", Placement::At(ui::kRight, {-10, 0}, {230, 48}),
            "KeyBindingsPanel.Listen(" + std::to_string(i) + ")",
            [p = platform::Ref<frontend::KeyBindingsPanel>(panel), action] {
                // The Ref check makes a click harmless after the panel has been destroyed.
                if (p) p->Listen(action);
            },
            palette::kCancel);
        Text* label = b->transform()->Find("Label")->gameObject()->GetComponent<Text>();
        label->fontSize = 24;
        // Appended in action order, so the label at index i belongs to the action with value i.
        // Keep the loop in that order.
        panel->keyLabels.emplace_back(label);
        if (!first) first = b;
    }
    panel->message = ui::MakeText(keys, "Message", "", Placement::At(ui::kBottom, {0, 130}, {1100, 34}), 24);
    ui::MakeText(keys, "Fixed", "The arrows also drive; Escape pauses, F11 switches fullscreen.",
                 Placement::At(ui::kBottom, {0, 100}, {1100, 26}), 20, Text::Align::MiddleCenter, palette::kLabel);
    ui::MakeButton(keys, "ResetButton", "RESET ALL", Placement::Corner(ui::kBottomRight, {240, 70}),
                   "KeyBindingsPanel.ResetAll()", Call<&frontend::KeyBindingsPanel::ResetAll>(panel), palette::kCancel);
    platform::Button* back = ui::MakeButton(keys, "BackButton", "BACK", Placement::Corner(ui::kBottomLeft),
                                            "OptionsPanel.CloseKeyBindings()",
                                            Call<&frontend::OptionsPanel::CloseKeyBindings>(options), palette::kCancel);
    panel->screen = ui::MakeScreen(keys, first, back);
    options->keyBindings = keys;
}

}  // namespace

// The controller must not be null: its fields are filled in throughout. Its settingPanel is set
// last, when the whole page stands.
void BuildOptions(GameObject* canvas, frontend::SettingExitController* s) {
    GameObject* panel = ui::MakePanel(canvas, "SettingPanel", Placement::Stretch(), palette::kBackground, false);
    // The page's content in its box, where the settings popup had its own.
    GameObject* page = ui::MakeGroup(panel, "Box", Placement::Stretch());
    ui::MakeTitle(page, "SETTINGS", 48);
    auto* o = page->AddComponent<frontend::OptionsPanel>();

    // The two mute switches, as the settings controller shows them: the
    // picture is the state, the label says it in words.
    s->musicOn = menu::SolidSprite(palette::kOn, "MusicOn");
    s->musicOff = menu::SolidSprite(palette::kOff, "MusicOff");
    s->soundOn = menu::SolidSprite(palette::kOn, "SoundOn");
    s->soundOff = menu::SolidSprite(palette::kOff, "SoundOff");
    // The two switches share the left column's first slot, which is why the rows under them start
    // at index 1. Two widths of 276 with a gap of 8 add up to the 560 of a row.
    platform::Button* music = ui::MakeButton(page, "MusicButton", "MUSIC", Placement::At(ui::kTop, {kLeft - 142, -kFirstRow - 4}, {276, 48}),
                                             "SettingExitController.musicBtnClick()",
                                             Call<&frontend::SettingExitController::musicBtnClick>(s));
    platform::Button* sound = ui::MakeButton(page, "SoundButton", "SOUND", Placement::At(ui::kTop, {kLeft + 142, -kFirstRow - 4}, {276, 48}),
                                             "SettingExitController.soundBtnClick()",
                                             Call<&frontend::SettingExitController::soundBtnClick>(s));
    for (platform::Button* b : {music, sound}) {
        auto* image = b->gameObject()->GetComponent<platform::Image>();
        // Both switches begin with the music sprite; the sound one has the same colour, as both
        // are made from kOff. The white tint lets the sprite's own colour through.
        image->sprite = s->musicOff;
        image->color = Color::White();
        b->transform()->Find("Label")->gameObject()->GetComponent<Text>()->fontSize = 24;
    }
    s->musicImg = music->gameObject();
    s->soundImg = sound->gameObject();
    // The controller gets the button objects, whose picture shows the state, while the options
    // panel gets their labels, which put it in words.
    o->musicSwitch = music->transform()->Find("Label")->gameObject()->GetComponent<Text>();
    o->soundSwitch = sound->transform()->Find("Label")->gameObject()->GetComponent<Text>();

    using frontend::OptionsPanel;
    // Each stepper or cycler returns its value text, and that pointer is the panel's only link to
    // the widget made here.
    o->masterValue = Stepper(Row(page, "MasterRow", "Master volume", kLeft, 1), "OptionsPanel.MasterDown()",
                             Call<&OptionsPanel::MasterDown>(o), "OptionsPanel.MasterUp()", Call<&OptionsPanel::MasterUp>(o));
    o->musicValue = Stepper(Row(page, "MusicRow", "Music volume", kLeft, 2), "OptionsPanel.MusicDown()",
                            Call<&OptionsPanel::MusicDown>(o), "OptionsPanel.MusicUp()", Call<&OptionsPanel::MusicUp>(o));
    o->effectsValue = Stepper(Row(page, "EffectsRow", "Effects volume", kLeft, 3), "OptionsPanel.EffectsDown()",
                              Call<&OptionsPanel::EffectsDown>(o), "OptionsPanel.EffectsUp()",
                              Call<&OptionsPanel::EffectsUp>(o));
    // The value is the button's own label here, not a separate text as on the stepper rows, but
    // the panel stores it the same way.
    o->windowModeValue = Cycler(Row(page, "WindowRow", "Window (F11)", kLeft, 4), "OptionsPanel.NextWindowMode()",
                                Call<&OptionsPanel::NextWindowMode>(o));
    o->windowSizeValue = Stepper(Row(page, "SizeRow", "Window size", kLeft, 5), "OptionsPanel.PreviousWindowSize()",
                                 Call<&OptionsPanel::PreviousWindowSize>(o), "OptionsPanel.NextWindowSize()",
                                 Call<&OptionsPanel::NextWindowSize>(o), "<", ">");

    // The right column is numbered afresh from 0. Slots 3 and 4 are left for the two full-width
    // buttons below, so the usage row takes 5.
    o->onScreenValue = Cycler(Row(page, "ControlsRow", "On-screen controls", kRight, 0),
                              "OptionsPanel.NextOnScreenControls()", Call<&OptionsPanel::NextOnScreenControls>(o));
    o->cameraValue = Stepper(Row(page, "CameraRow", "Camera at start", kRight, 1), "OptionsPanel.PreviousCameraView()",
                             Call<&OptionsPanel::PreviousCameraView>(o), "OptionsPanel.NextCameraView()",
                             Call<&OptionsPanel::NextCameraView>(o), "<", ">");
    o->steeringValue = Cycler(Row(page, "SteeringRow", "Gamepad steering", kRight, 2), "OptionsPanel.ToggleSteering()",
                              Call<&OptionsPanel::ToggleSteering>(o));
    // Its label is longer than the others': it takes the room of a narrower
    // switch.
    GameObject* share = Row(page, "ShareUsageRow", "Share anonymous usage data", kRight, 5);
    // The wider label ends at 16 + 400 = 416, and the 120 wide switch starts at 560 - 130 = 430,
    // so they do not meet. With a cycler's 284 they would overlap.
    share->transform()->Find("Label")->gameObject()->GetComponent<platform::RectTransform>()->sizeDelta.x = 400;
    platform::Button* shareSwitch = ui::MakeButton(share, "Value", "", Placement::At(ui::kRight, {-10, 0}, {120, 48}),
                                                   "OptionsPanel.ToggleShareUsageData()",
                                                   Call<&OptionsPanel::ToggleShareUsageData>(o), palette::kCancel);
    o->shareUsageValue = shareSwitch->transform()->Find("Label")->gameObject()->GetComponent<Text>();
    o->shareUsageValue->fontSize = 24;
    // Placed straight on the page, without a row behind them, so the row step is applied by hand:
    // slot 3 lies 3 * 64 + 4 = 196 below the first row's top.
    for (platform::Button* b :
         {ui::MakeButton(page, "KeysButton", "KEY BINDINGS",
                         Placement::At(ui::kTop, {kRight, -kFirstRow - 4 - 3 * kRowStep}, {kRowWidth, 48}),
                         "OptionsPanel.OpenKeyBindings()", Call<&OptionsPanel::OpenKeyBindings>(o), palette::kCancel),
          ui::MakeButton(page, "PrivacyButton", "PRIVACY",
                         Placement::At(ui::kTop, {kRight, -kFirstRow - 4 - 4 * kRowStep}, {kRowWidth, 48}),
                         "SettingExitController.OpenPrivacy()", Call<&frontend::SettingExitController::OpenPrivacy>(s),
                         palette::kCancel)})
        b->transform()->Find("Label")->gameObject()->GetComponent<Text>()->fontSize = 24;
    platform::Button* back = ui::MakeButton(page, "CloseButton", "BACK", Placement::Corner(ui::kBottomLeft),
                                            "SettingExitController.closeSettings()",
                                            Call<&frontend::SettingExitController::closeSettings>(s), palette::kCancel);
    ui::MakeScreen(panel, music, back);
    // The sub-page is a child of this page's box, so hiding the settings panel hides it too.
    BuildKeyBindings(page, o);
    s->settingPanel = panel;
}

}  // namespace scenes::options
