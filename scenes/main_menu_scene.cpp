// The "MainMenu" scene: every front-end panel at once under one canvas,
// switched by activation. Paths scripts use:
//   MainMenu/MainPanel/{PlayButton,GarageButton,ModesButton,HelpButton,SettingsButton,ExitButton}
//   MainMenu/VehicalSelection/Vehicles/Vehicle<i>/{BuyButton,SelectButton,SelectedBadge}
//   MainMenu/VehicalSelection/Busses/<vehicle name>[/Locked]
//   MainMenu/LevelSelection/leftPanel/LevelsGrid/Level01 .. Level20
//   MainMenu/MainPanel/HelpPanel/Box/CloseButton
//   MainMenu/ExitPanel/Box/{YesButton,NoButton}
//   MainMenu/VehicalSelection/ReceiptPanel/Box/OkButton
//   MainMenu/SettingPanel/Box/... and MainMenu/SettingPanel/Box/KeyBindings/... (see options_builder.h)
// Every panel is a navigation screen: the keyboard and a gamepad move a
// focus over its buttons, Backspace and B go back one screen.
//   MainMenu/MainPanel/{RateUsButton,MoreGamesButton}
//   MainMenu/{RateUsPanel,MoreGamesPanel}/Box/{YesButton,NoButton}
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "frontend/ControlText.h"
#include "frontend/GameModesController.h"
#include "frontend/LevelSelection.h"
#include "frontend/MainMenuController.h"
#include "frontend/PlayerPrefz.h"
#include "frontend/RUMGController.h"
#include "frontend/SettingExitController.h"
#include "frontend/SharedContent.h"
#include "frontend/TrackSelectionController.h"
#include "frontend/VehicalSelectionController.h"
#include "frontend/fps3.h"
#include "frontend/scriptToClose.h"
#include "frontend/LevelStrip.h"
#include "frontend/PurchaseReceipt.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "platform/ui/navigation.h"
#include "scenes/cash_panel_builder.h"
#include "scenes/icons.h"
#include "scenes/menu_builder.h"
#include "scenes/options_builder.h"
#include "scenes/palette.h"
#include "scenes/scenes.h"
#include "scenes/ui_builder.h"
#include "scenes/vehicle_catalog.h"

namespace scenes {
namespace {

using platform::Color;
using platform::GameObject;
using platform::Text;
using ui::Placement;

// The level strip: one button every kStep units. Its rectangle starts
// kLead units left of the first button, so that the scroll rule (pivot at
// x = -step * (n + 1)) leaves button n near the right edge of the screen
// with the levels before it in view.
constexpr float kStep = frontend::LevelSelection::kScrollStep;
// Counts twice in BuildLevelList, in the strip's width and in the x of its tiles. It pairs with
// kRestX: -1130 + 1180 = 50, so changing one without the other moves the first tile away from its
// resting place.
constexpr float kLead = 1180;
// This is the x at which BuildLevelList places the strip. The negative value pushes the empty
// lead-in off the left side of the screen.
constexpr float kRestX = -1130;  // first button 50 units from the left edge
// Sets how many tiles the loop in BuildLevelList makes and how wide the strip is. Scripts find the
// tiles by name, so with 20 the last one is Level20.
constexpr int kLevelButtons = 20;

using ui::Call;
using ui::MakePopup;
using ui::MakeScreen;
using ui::MakeTitle;

// The two buttons of a dialog, inside its box: the one that goes back on the
// left, the one that confirms on the right.
Placement CancelAt(float y = palette::kMargin) { return Placement::At(ui::kBottom, {-135, y}, palette::kButton); }
// Mirrors CancelAt about the bottom centre, 135 units to the right instead of to the left. Popups
// with a single button (help, receipt, unlocked level) use this place too, so their button stands
// right of the centre. The help popup passes 24 for y instead of the default margin.
Placement ConfirmAt(float y = palette::kMargin) { return Placement::At(ui::kBottom, {135, y}, palette::kButton); }

// Carries the objects that the builders share. BuildMainMenu fills canvas, shared and settings
// before it calls a builder; the three panel pointers stay null until the builder of that panel
// has run. A builder that reads one of them must therefore come after the one that sets it.
struct Panels {
    GameObject* canvas = nullptr;
    frontend::SharedContent* shared = nullptr;
    frontend::SettingExitController* settings = nullptr;
    // Set by BuildMainPanel. BuildPrompts adds buttons to it and WireMainMenuSwitches looks
    // buttons up in it, so both must run later.
    GameObject* mainPanel = nullptr;
    // Set by BuildGarage and null before that, which is why the GARAGE button gets its action in
    // WireMainMenuSwitches.
    GameObject* vehiclePanel = nullptr;
    // Set by BuildGameModes; the MODES button is wired late for the same reason as GARAGE.
    GameObject* modesPanel = nullptr;
};

// ---- Main menu and help ----------------------------------------------------

void BuildHelp(GameObject* mainPanel, frontend::MainMenuController* menu) {
    // MakePopup returns the whole popup and hands back its inner box through this pointer. Content
    // goes into the box, while the screen and the controller are given the popup itself.
    GameObject* box = nullptr;
    GameObject* help = MakePopup(mainPanel, "HelpPanel", {1180, 600}, &box);
    // Below the banner's strip.
    box->GetComponent<platform::RectTransform>()->anchoredPosition = {0, -ui::kBannerStrip / 2};
    ui::MakeText(box, "Title", "HOW TO PLAY", Placement::At(ui::kTop, {0, -16}, {700, 56}), 40, Text::Align::MiddleCenter,
                 palette::kTitle);
    // Each line names the controls of the device in use: the keys as bound
    // (SETTINGS > KEY BINDINGS changes them), the controller's buttons, or
    // the on-screen buttons for touch. A line's text per device: keyboard,
    // controller, touch (empty: the keyboard's, with its tokens filled).
    struct Line {
        // The order is keyboard, controller, touch. The lambda `named` copies the entries by
        // index, so a row with its texts swapped would show the wrong device's controls without
        // any compile error.
        const char* keys[3];
        // Follows the same device order as keys, because one row can mean different things per
        // device: the fourth menu row is "exit the game?" for Escape but "scroll the levels" for
        // the right stick.
        const char* action[3];
    };
    // Names in braces are tokens that ControlText fills in. Text outside the braces is fixed, so
    // the part after the comma in the first two rows stays as it is when a key is rebound.
    const Line drive[] = {
        {{"{ACCELERATE} / {REVERSE}, \xE2\x86\x91 / \xE2\x86\x93", "{ACCELERATE} / {REVERSE}", "{ACCELERATE} / {REVERSE}"},
         {"drive, reverse, walk", "", ""}},
        {{"{STEERLEFT} / {STEERRIGHT}, \xE2\x86\x90 / \xE2\x86\x92", "{STEERLEFT} / {STEERRIGHT}", "{STEERLEFT} / {STEERRIGHT}"},
         {"steer", "", ""}},
        {{"{HANDBRAKE}", "", ""}, {"handbrake", "", ""}},
        {{"{SHIFT}", "", ""}, {"change gear", "", ""}},
        {{"{GETINOUT}", "", ""}, {"get in / get out", "", ""}},
        {{"{PUNCH}", "", ""}, {"punch", "", ""}},
        {{"{CATCHTHROW}", "", ""}, {"catch / throw", "", ""}},
        {{"{JUMP}", "", ""}, {"jump", "", ""}},
        {{"{HOLD}", "", ""}, {"hold", "", ""}},
        {{"{CAMERA}", "", ""}, {"camera view", "", ""}},
        {{"{PAUSE}", "", ""}, {"pause / resume", "", ""}},
    };
    // " ": nothing on that device.
    const Line menus[] = {
        {{"Arrows, Tab", "D-pad or stick", "Tap"}, {"move the focus", "", "press a button"}},
        {{"Enter", "A", "Drag"}, {"press the button", "", "scroll the levels"}},
        {{"Backspace", "B", "BACK"}, {"back one screen", "", "back one screen"}},
        {{"Escape", "Right stick", "Back key"}, {"exit the game?", "scroll the levels", "exit the game?"}},
        {{"F11", "Escape key", " "}, {"fullscreen", "exit the game?", " "}},
        {{"Mouse", " ", " "}, {"point and click", " ", " "}},
        {{"Wheel or drag", " ", " "}, {"scroll the levels", " ", " "}},
        {{"Gamepad", " ", " "}, {"d-pad or stick, A, B", " ", " "}},
    };
    // Puts a ControlText on the text's own object and gives it the three variants. The parameter
    // is a reference to an array of exactly three, so a list of another length does not compile.
    auto named = [](platform::Text* text, const char* const (&variants)[3]) {
        auto* names = text->gameObject()->AddComponent<frontend::ControlText>();
        names->source = variants[0];
        names->gamepad = variants[1];
        names->touch = variants[2];
    };
    // Builds one titled column of rows. `rows` is a generic reference rather than a pointer so
    // that std::size still sees the array's length; the two tables have different lengths. Rows
    // are 40 units apart below the heading: the eleventh, i = 10, starts at -440 and is 38 high,
    // ending at -478 within the group's 480. A twelfth would run out of the group.
    auto column = [&](const char* name, const char* title, float x, const auto& rows) {
        GameObject* group = ui::MakeGroup(box, name, Placement::At(ui::kTop, {x, -84}, {540, 480}));
        ui::MakeText(group, "Heading", title, Placement::At(ui::kTop, {0, 0}, {540, 36}), 26, Text::Align::MiddleLeft, palette::kTitle);
        for (size_t i = 0; i < std::size(rows); ++i) {
            // The row's object is named by its index, Key0, Key1 and so on, so inserting a row in
            // a table renames the rows after it.
            GameObject* row = ui::MakeGroup(group, "Key" + std::to_string(i),
                                            Placement::At(ui::kTop, {0, -40 - static_cast<float>(i) * 40}, {540, 38}));
            // The text is created with the keyboard variant, tokens still unfilled, and `named`
            // then attaches the component that holds the variants for the other devices.
            named(ui::MakeText(row, "Key", rows[i].keys[0], Placement::At(ui::kLeft, {0, 0}, {250, 38}), 22,
                               Text::Align::MiddleLeft, palette::kCaption),
                  rows[i].keys);
            // The action goes through ControlText as well, although it has no tokens, because its
            // wording can change with the device. The two texts take 250 and 280 of the row's 540
            // units, which leaves 10 between them.
            named(ui::MakeText(row, "Action", rows[i].action[0], Placement::At(ui::kRight, {0, 0}, {280, 38}), 22,
                               Text::Align::MiddleLeft),
                  rows[i].action);
        }
    };
    // With a width of 540 the columns at -290 and 290 span -560 to -20 and 20 to 560. That leaves
    // 40 units between them and keeps both inside the box, which reaches from -590 to 590.
    column("Keys", "IN A LEVEL", -290, drive);
    column("MenuKeys", "IN THE MENUS", 290, menus);
    platform::Button* close =
        ui::MakeButton(box, "CloseButton", "CLOSE", ConfirmAt(24), "MainMenuController.closeTuttorialPanel()",
                       Call<&frontend::MainMenuController::closeTuttorialPanel>(menu), palette::kConfirm);
    // CLOSE is both the first focus and the button that going back stands for, so the keyboard and
    // a gamepad can leave the popup either way.
    MakeScreen(help, close, close);
    // The HELP and CLOSE buttons call the controller and know nothing of the popup. This link is
    // what gives the controller the object to open and close.
    menu->tuttorialPanel = help;
}

// Builds the first screen and publishes it in p.mainPanel. It needs p.shared and p.settings, since
// the SETTINGS and EXIT buttons are bound to the settings controller as they are made.
void BuildMainPanel(Panels& p) {
    // Made without the trailing false that the other full screens pass, as this is the screen the
    // menu begins with.
    GameObject* panel = ui::MakePanel(p.canvas, "MainPanel", Placement::Stretch(), palette::kBackground);
    auto* menu = panel->AddComponent<frontend::MainMenuController>();
    menu->sharedContent = p.shared;
    p.mainPanel = panel;
    // The link runs both ways: the controller knows the shared content, and through the shared
    // content the controllers of other screens can find this one. The other builders register
    // theirs in the same manner.
    p.shared->mainMenu = menu;
    MakeTitle(panel, "CITY BUS");

    platform::Button* play = ui::MakeButton(panel, "PlayButton", "PLAY", Placement::At(ui::kCenter, {0, 90}, {360, 100}),
                                            "MainMenuController.openVehicalSelection()",
                                            Call<&frontend::MainMenuController::openVehicalSelection>(menu), palette::kConfirm);
    // The first screen has none before it: Backspace does nothing here.
    MakeScreen(panel, play, nullptr);
    // Garage and modes are opened the way a designer wires a panel switch
    // (see WireMainMenuSwitches).
    ui::MakeButton(panel, "GarageButton", "GARAGE", Placement::At(ui::kCenter, {-190, -40}, {340, 80}), "", {});
    // Has no action yet, as GARAGE has none: p.vehiclePanel and p.modesPanel are still null here.
    // WireMainMenuSwitches finds both buttons by name later, so renaming one means changing it
    // there too.
    ui::MakeButton(panel, "ModesButton", "MODES", Placement::At(ui::kCenter, {190, -40}, {340, 80}), "", {});
    ui::MakeButton(panel, "HelpButton", "HELP", Placement::At(ui::kCenter, {-190, -150}, {340, 80}),
                   "MainMenuController.openTuttorialPanel()",
                   Call<&frontend::MainMenuController::openTuttorialPanel>(menu));
    ui::MakeButton(panel, "SettingsButton", "SETTINGS", Placement::At(ui::kCenter, {190, -150}, {340, 80}),
                   "SettingExitController.openSettings()", Call<&frontend::SettingExitController::openSettings>(p.settings));
    ui::MakeButton(panel, "ExitButton", "EXIT", Placement::Corner(ui::kBottomRight, {180, 64}),
                   "SettingExitController.openExit()", Call<&frontend::SettingExitController::openExit>(p.settings), palette::kDanger);
    // The help popup becomes a child of the main panel, so siblings added afterwards, such as the
    // RATE US button, would draw over it. BuildMainMenu moves it back to the end once those exist.
    BuildHelp(panel, menu);
}

// Panel switches on the main menu that no controller operation makes.
void WireMainMenuSwitches(const Panels& p) {
    // The result of Find is used directly, so BuildMainPanel must have run and the name must match
    // the one it gave the button.
    auto* garage = p.mainPanel->transform()->Find("GarageButton")->gameObject()->GetComponent<platform::Button>();
    // One click both shows the target panel and hides the main one. Leaving out either half would
    // give two screens at once or none.
    menu::AddSetActive(garage, p.vehiclePanel, true);
    menu::AddSetActive(garage, p.mainPanel, false);
    auto* modes = p.mainPanel->transform()->Find("ModesButton")->gameObject()->GetComponent<platform::Button>();
    // Same pair of switches for the modes screen; p.modesPanel must already be set by
    // BuildGameModes.
    menu::AddSetActive(modes, p.modesPanel, true);
    menu::AddSetActive(modes, p.mainPanel, false);
}

// ---- Game modes ---------------------------------------------------------------

void BuildGameModes(Panels& p) {
    // Builds the screen that chooses between free ride and challenge. Its controller gets the
    // images of the two buttons and a sprite for the selected state, so the choice can be shown by
    // changing sprites rather than button colours.
    GameObject* panel = ui::MakePanel(p.canvas, "GameModes", Placement::Stretch(), palette::kBackground, false);
    auto* modes = panel->AddComponent<frontend::GameModesController>();
    modes->sharedContent = p.shared;
    p.shared->gameModes = modes;
    // Kept for WireMainMenuSwitches, which opens this panel from the MODES button.
    p.modesPanel = panel;
    MakeTitle(panel, "GAME MODE");

    // Plain one-colour sprites. The colour sits in the sprite, and the loop below sets the image's
    // own colour to white so that it does not tint it.
    const auto normal = menu::SolidSprite(palette::kIdle, "ModeNormal");
    const auto selected = menu::SolidSprite(palette::kOn, "ModeSelected");
    // The click needs an argument, so it is a lambda here and not the Call helper used for
    // operations without one. It holds a Ref and tests it, and a click does nothing once the
    // controller is gone.
    platform::Button* free = ui::MakeButton(panel, "FreeModeButton", "FREE RIDE", Placement::At(ui::kCenter, {-220, 40}, {380, 200}),
                                            "GameModesController.selectGameMode(0)",
                                            [m = platform::Ref<frontend::GameModesController>(modes)] {
                                                // Mode 0 is free ride and mode 1, below, is
                                                // challenge. The number in the listener's name has
                                                // to be kept in step by hand.
                                                if (m) m->selectGameMode(0);
                                            });
    platform::Button* challenge =
        ui::MakeButton(panel, "ChallengeModeButton", "CHALLENGE", Placement::At(ui::kCenter, {220, 40}, {380, 200}),
                       "GameModesController.selectGameMode(1)", [m = platform::Ref<frontend::GameModesController>(modes)] {
                           if (m) m->selectGameMode(1);
                       });
    // Both buttons start with the normal sprite, so neither looks selected as far as this builder
    // is concerned.
    for (platform::Button* b : {free, challenge}) {
        auto* image = b->gameObject()->GetComponent<platform::Image>();
        image->sprite = normal;
        image->color = Color::White();
    }
    // The controller works on the Image components directly. Exchanging these two assignments
    // would mark the wrong button as selected.
    modes->freeModeImg = free->gameObject()->GetComponent<platform::Image>();
    modes->chellangeModeImg = challenge->gameObject()->GetComponent<platform::Image>();
    // Both modes share one selected sprite, though the controller has a separate field for each.
    // The normal sprite is not handed over; it is present only on the two images.
    modes->freeModeSpriteSelected = selected;
    modes->chellangeModeSpriteSelected = selected;

    ui::MakeButton(panel, "NextButton", "NEXT", Placement::Corner(ui::kBottomRight),
                   "GameModesController.openVehicalSelections()",
                   Call<&frontend::GameModesController::openVehicalSelections>(modes), palette::kConfirm);
    platform::Button* back =
        ui::MakeButton(panel, "BackButton", "BACK", Placement::Corner(ui::kBottomLeft),
                       "GameModesController.openMainMenu()", Call<&frontend::GameModesController::openMainMenu>(modes));
    // Focus starts on FREE RIDE, and going back acts as the BACK button, which returns to the main
    // menu.
    MakeScreen(panel, free, back);
}

// ---- Garage -------------------------------------------------------------------

// The < and > buttons of a turntable of models (the garage's, the track
// panel's): `controller`'s backBtnClick and nextBtnClick, its backBtn and
// nextBtn; `type` names it in the listeners.
template <class Controller>
void AddTurnButtons(GameObject* panel, Controller* controller, const std::string& type) {
    // Works for any controller class that has backBtn, nextBtn, backBtnClick and nextBtnClick. The
    // object made here takes the name BackButton, so the buttons that leave these panels are named
    // otherwise: MenuButton in the garage and DoneButton on the track panel.
    controller->backBtn = ui::MakeButton(panel, "BackButton", "<", Placement::At(ui::kLeft, {40, 40}, {110, 110}),
                                         type + ".backBtnClick()", Call<&Controller::backBtnClick>(controller))
                              ->gameObject();
    // As with backBtn, the controller stores the game object and not the Button, so it can switch
    // the whole arrow on or off.
    controller->nextBtn = ui::MakeButton(panel, "NextButton", ">", Placement::At(ui::kRight, {-40, 40}, {110, 110}),
                                         type + ".nextBtnClick()", Call<&Controller::nextBtnClick>(controller))
                              ->gameObject();
}

// Takes the string by value and changes its own copy, so the catalogue's titles stay as they are.
// The cast to unsigned char is needed because toupper has undefined behaviour for negative values,
// which a plain char can hold. It works byte by byte.
std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// What a purchase costs and leaves: the garage's buy, watch-video and
// receipt popups.
void BuildPurchase(GameObject* panel, frontend::VehicalSelectionController* garage, const std::vector<GarageVehicle>& catalog) {
    // The receipt sits beside the garage controller on the same panel and works together with it:
    // the controller makes the purchase, while the receipt holds the texts and buttons that tell
    // the player about it.
    auto* receipt = panel->AddComponent<frontend::PurchaseReceipt>();
    receipt->garage = garage;
    // Names are added in catalogue order, the same order in which BuildGarage fills
    // garage->vehicals, so one index fits both lists.
    for (const GarageVehicle& def : catalog) receipt->names.push_back(Upper(def.title));

    // One variable serves three popups in turn. Each MakePopup call overwrites it, so content for
    // a box must be added before the next popup is made.
    GameObject* box = nullptr;
    GameObject* unlock = MakePopup(panel, "UnlockPanel", {640, 420}, &box);
    // Below the screen's title.
    box->GetComponent<platform::RectTransform>()->anchoredPosition = {0, -25};
    ui::MakeText(box, "Question", "BUY THIS VEHICLE FOR", Placement::At(ui::kTop, {0, -24}, {560, 50}), 32);
    // Starts empty, as the price depends on which vehicle is being bought. The controller gets the
    // text object and the box only reserves the space.
    garage->unlockPCashText = ui::MakeText(box, "Price", "", Placement::At(ui::kCenter, {0, 62}, {560, 70}), 48,
                                           Text::Align::MiddleCenter, palette::kTitle);
    receipt->quote = ui::MakeText(box, "Balance", "", Placement::At(ui::kCenter, {0, 8}, {600, 40}), 24);
    // While the wallet cannot pay: YES is disabled and a video is offered.
    platform::Button* earn =
        ui::MakeButton(box, "WatchVideoButton", "WATCH VIDEO", Placement::At(ui::kCenter, {0, -62}, {360, 64}),
                       "VehicalSelectionController.wathcVideo()",
                       Call<&frontend::VehicalSelectionController::wathcVideo>(garage), palette::kVideo);
    // Starts hidden and is handed to the receipt as videoOffer, so that it can be shown when the
    // wallet falls short.
    earn->gameObject()->SetActive(false);
    receipt->videoOffer = earn->gameObject();
    // Collects the label of this button, and further down that of the WATCH VIDEO button in the
    // other popup, so the receipt can reach both. "Label" is the name of the text child inside a
    // button.
    receipt->videoLabels.emplace_back(earn->transform()->Find("Label")->gameObject()->GetComponent<Text>());
    // YES carries three listeners and their order matters: PurchaseReceipt.Before, then the
    // purchase itself, then PurchaseReceipt.After. The receipt thus has a step on either side of
    // the sale, so a new listener must not be put between them carelessly.
    platform::Button* yes = ui::MakeButton(box, "YesButton", "YES", ConfirmAt(), "PurchaseReceipt.Before()",
                                           Call<&frontend::PurchaseReceipt::Before>(receipt), palette::kConfirm);
    yes->AddListener("VehicalSelectionController.buyYesClick()",
                     Call<&frontend::VehicalSelectionController::buyYesClick>(garage));
    yes->AddListener("PurchaseReceipt.After()", Call<&frontend::PurchaseReceipt::After>(receipt));
    platform::Button* no = ui::MakeButton(box, "NoButton", "NO", CancelAt(), "VehicalSelectionController.closeUnlockPanel()",
                                          Call<&frontend::VehicalSelectionController::closeUnlockPanel>(garage),
                                          palette::kCancel);
    // Gives the receipt access to YES, which it needs to disable the button while the price cannot
    // be paid.
    receipt->confirm = yes;
    // Focus begins on YES, and going back counts as NO, so leaving by keyboard or gamepad runs
    // closeUnlockPanel just as a click would.
    MakeScreen(unlock, yes, no);
    garage->unlockPanel = unlock;

    // From here on `box` is the box of this second popup. Text meant for the unlock popup must be
    // made above this line.
    GameObject* watch = MakePopup(panel, "WatchVideoPanel", {640, 340}, &box);
    ui::MakeText(box, "Message", "NOT ENOUGH CASH. PRICE:", Placement::At(ui::kTop, {0, -30}, {560, 50}), 30);
    garage->watchVideoCashText = ui::MakeText(box, "Price", "", Placement::At(ui::kCenter, {0, 30}, {560, 70}), 48,
                                              Text::Align::MiddleCenter, palette::kTitle);
    platform::Button* video =
        ui::MakeButton(box, "WatchVideoButton", "WATCH VIDEO", Placement::At(ui::kBottom, {150, 30}, {270, 70}),
                       "VehicalSelectionController.wathcVideo()",
                       Call<&frontend::VehicalSelectionController::wathcVideo>(garage), palette::kVideo);
    platform::Button* close =
        ui::MakeButton(box, "CloseButton", "CLOSE", CancelAt(), "VehicalSelectionController.closeWatchVideoPanel()",
                       Call<&frontend::VehicalSelectionController::closeWatchVideoPanel>(garage), palette::kCancel);
    // Second entry in videoLabels, after the one from the unlock popup.
    receipt->videoLabels.emplace_back(video->transform()->Find("Label")->gameObject()->GetComponent<Text>());
    MakeScreen(watch, video, close);
    garage->watchVideoPanel = watch;

    // The third popup, which reports how the purchase went. It belongs to PurchaseReceipt and not
    // to the garage controller, so its text, its OK button and the panel itself are all linked to
    // the receipt.
    GameObject* bought = MakePopup(panel, "ReceiptPanel", {640, 320}, &box);
    ui::MakeText(box, "Title", "PURCHASE", Placement::At(ui::kTop, {0, -24}, {560, 50}), 34, Text::Align::MiddleCenter, palette::kTitle);
    receipt->text = ui::MakeText(box, "Text", "", Placement::At(ui::kCenter, {0, 20}, {600, 110}), 30);
    platform::Button* ok = ui::MakeButton(box, "OkButton", "OK", ConfirmAt(), "PurchaseReceipt.Close()",
                                          Call<&frontend::PurchaseReceipt::Close>(receipt), palette::kConfirm);
    // There is nothing to decide here, so OK is the first focus and the way back at once.
    MakeScreen(bought, ok, ok);
    receipt->panel = bought;
}

// Builds the garage in one pass over the catalogue: a model on the stage, its lock sign and its
// three bottom controls per vehicle, joined in one record for the controller. The position in the
// catalogue is the vehicle's index throughout, including in the store of bought vehicles, so
// reordering the catalogue changes which vehicle a saved purchase belongs to.
void BuildGarage(Panels& p, const std::vector<GarageVehicle>& catalog) {
    // No backdrop: the preview models show through from the menu camera.
    GameObject* panel = ui::MakeGroup(p.canvas, "VehicalSelection", Placement::Stretch(), false);
    auto* garage = panel->AddComponent<frontend::VehicalSelectionController>();
    garage->sharedContent = p.shared;
    p.shared->vehicalSelection = garage;
    // WireMainMenuSwitches and the cash displays need this pointer, so both come after this
    // builder.
    p.vehiclePanel = panel;
    MakeTitle(panel, "GARAGE");

    // A plain object and not a UI group, as its children are models seen by the stage camera. It
    // hangs under the panel so that the models belong to this screen.
    GameObject* busses = GameObject::Create("Busses", panel->transform());
    garage->Busses = busses;
    // The groups made in the loop stretch over this one area, so the controls of different
    // vehicles lie on top of one another. The controller has to show those of one vehicle at a
    // time.
    GameObject* buttons = ui::MakeGroup(panel, "Vehicles", Placement::At(ui::kBottom, {0, 140}, {600, 80}));
    for (size_t i = 0; i < catalog.size(); ++i) {
        const GarageVehicle& def = catalog[i];
        // A copy with a fixed width, used for the store lookup and captured by the buy button's
        // lambda.
        const auto index = static_cast<std::int32_t>(i);
        GameObject* model = menu::MakeVehicleModel(def.name, busses->transform(), def.size, def.color, false);
        // Half a turn points +Z at the camera, which BuildStage puts at z = -24. The 35 degrees
        // beyond 180 turn the vehicle so that a side shows as well.
        model->transform()->SetEulerAngles({0, 215, 0});
        // A sign over the roof. It starts as the store says, so that a
        // vehicle bought on an earlier visit does not show it.
        const bool owned = i == 0 || frontend::PlayerPrefz::GetUnlockedVehicle(index) == 1;
        // The first vehicle counts as owned whatever the store holds, so its sign starts off. Any
        // other needs a stored value of exactly 1: index 2 with a stored 0 is not owned and starts
        // with the sign showing.
        GameObject* lock = menu::MakeLockSign("Locked", model->transform(), !owned);
        // The height follows the model: a vehicle 3 units high gets its sign at 3.8.
        lock->transform()->SetLocalPosition({0, def.size.y + 0.8f, 0});

        // Gathers what the controller needs for this vehicle: the model, its controls and its
        // driving values. It is filled over the rest of the loop body and stored near the end.
        frontend::vehicalSelectionInfo info;
        info.vehical = model;
        GameObject* group = ui::MakeGroup(buttons, "Vehicle" + std::to_string(i), Placement::Stretch());
        const std::string title = Upper(def.title);
        platform::Button* select =
            ui::MakeButton(group, "SelectButton", "SELECT " + title, Placement::Stretch(),
                           "VehicalSelectionController.selectVehical()",
                           Call<&frontend::VehicalSelectionController::selectVehical>(garage));
        // An image and not a button, since a vehicle that is already selected offers nothing to
        // click. It covers the same area as SELECT and BUY.
        platform::Image* badge = ui::MakeImage(group, "SelectedBadge", Placement::Stretch(), palette::kOn);
        ui::MakeText(badge->gameObject(), "Label", title + " SELECTED", Placement::Stretch(), 30);
        platform::Button* buy = ui::MakeButton(
            group, "BuyButton", "BUY " + title + "  {##} $", Placement::Stretch(),
            "VehicalSelectionController.buyBtnClick(" + std::to_string(i) + ")",
            [g = platform::Ref<frontend::VehicalSelectionController>(garage), index] {
                // The per-vehicle button passes its index, whereas the panel's own BUY button
                // below calls buyBtnClick without one.
                if (g) g->buyBtnClick(index);
            },
            palette::kBuy);
        info.selectBtn = select->gameObject();
        info.selectedBtn = badge->gameObject();
        info.buyBtn = buy->gameObject();
        // The label is created with {##} standing where the price belongs. This link hands the
        // text over so that the number can be put in; unlockCash supplies the price.
        info.buyText = buy->transform()->Find("Label")->gameObject()->GetComponent<Text>();
        info.locked = lock;
        info.unlockCash = def.unlockCash;
        info.maxSteeringAngle = def.maxSteeringAngle;
        info.clutchInertia = def.clutchInertia;
        info.maxSpeed = def.maxSpeed;
        // Stores a copy, so the record must be complete by now; setting a field of `info` after
        // this line would not reach the controller. The entry's position equals the catalogue
        // index that the BUY button passes.
        garage->vehicals.push_back(info);
        // Brings both buttons to the size of the badge's label, so the text does not jump when one
        // control replaces another.
        for (platform::Button* b : {select, buy}) b->transform()->Find("Label")->gameObject()->GetComponent<Text>()->fontSize = 30;
        // The three start hidden, because which of them fits depends on what is owned and
        // selected, and that is left to the controller.
        for (GameObject* b : {select->gameObject(), badge->gameObject(), buy->gameObject()}) b->SetActive(false);
    }

    AddTurnButtons(panel, garage, "VehicalSelectionController");
    platform::Button* panelBuy = ui::MakeButton(
        panel, "BuyButton", "BUY", Placement::At(ui::kBottom, {0, 230}, {240, 60}), "VehicalSelectionController.buyBtnClick()",
        [g = platform::Ref<frontend::VehicalSelectionController>(garage)] {
            if (g) g->buyBtnClick();
        },
        palette::kBuy);
    // Hidden at first and given to the controller as buyBtn, like the per-vehicle controls.
    panelBuy->gameObject()->SetActive(false);
    garage->buyBtn = panelBuy->gameObject();
    platform::Button* onward =
        ui::MakeButton(panel, "PlayButton", "NEXT", Placement::Corner(ui::kBottomRight),
                       "VehicalSelectionController.openLevelSelection()",
                       Call<&frontend::VehicalSelectionController::openLevelSelection>(garage), palette::kConfirm);
    platform::Button* back =
        ui::MakeButton(panel, "MenuButton", "BACK", Placement::Corner(ui::kBottomLeft),
                       "VehicalSelectionController.openMainMenu()",
                       Call<&frontend::VehicalSelectionController::openMainMenu>(garage));
    // The forward button has the focus, so confirming at once goes on to the levels with the
    // vehicle as it stands.
    MakeScreen(panel, onward, back);
    // Comes last so that the popups are later siblings than the garage's other controls and draw
    // over them.
    BuildPurchase(panel, garage, catalog);
}

// ---- Track panel ----------------------------------------------------------------
// Present as the front end has it; no control opens it.

void BuildTrackPanel(Panels& p, const std::vector<GarageVehicle>& catalog) {
    // Builds a second turntable with its own copies of the catalogue's models, three named places
    // to put them and a choice of season. It shares the arrow buttons' code with the garage but
    // none of its objects.
    GameObject* panel = ui::MakeGroup(p.canvas, "TrackSelection", Placement::Stretch(), false);
    auto* track = panel->AddComponent<frontend::TrackSelectionController>();
    track->sharedContent = p.shared;
    p.shared->trackSelection = track;
    MakeTitle(panel, "TRACK");

    GameObject* spots = GameObject::Create("Positions", panel->transform());
    // The order of this table matters: the places are picked out by index below, 0 for left, 1 for
    // centre and 2 for right.
    const std::pair<const char*, float> places[] = {{"Left", -14}, {"Center", 0}, {"Right", 14}};
    std::vector<platform::Transform*> spot;
    for (const auto& [name, x] : places) {
        GameObject* s = GameObject::Create(name, spots->transform());
        s->transform()->SetLocalPosition({x, 0, 0});
        spot.push_back(s->transform());
    }
    // Relies on spot having been filled in the order of places. A row added in front of the others
    // would shift all three assignments.
    track->leftPos = spot[0];
    track->centerPos = spot[1];
    track->rightPos = spot[2];
    // Holds this panel's models, apart from those the garage keeps under Busses.
    GameObject* vehicles = GameObject::Create("Vehicles", panel->transform());
    for (const GarageVehicle& def : catalog)
        track->vehicals.emplace_back(menu::MakeModel(def.name, vehicles->transform(), def.size, def.color));

    AddTurnButtons(panel, track, "TrackSelectionController");
    track->SelectBtn = ui::MakeButton(panel, "SelectButton", "SELECT", Placement::At(ui::kBottom, {0, 140}, {300, 70}),
                                      "TrackSelectionController.selectVehical()",
                                      Call<&frontend::TrackSelectionController::selectVehical>(track))
                           ->gameObject();
    // Takes the same rectangle as the SELECT button, as the two are alternatives: one offers the
    // vehicle, the other marks it as chosen.
    platform::Image* selected = ui::MakeImage(panel, "SelectedBadge", Placement::At(ui::kBottom, {0, 140}, {300, 70}), palette::kOn);
    ui::MakeText(selected->gameObject(), "Label", "SELECTED", Placement::Stretch(), 30);
    track->SelectedBtn = selected->gameObject();
    const std::pair<const char*, const char*> seasons[] = {{"SummerButton", "SUMMER"}, {"WinterButton", "WINTER"}};
    // The index is the season passed to the controller, 0 for summer and 1 for winter. With a
    // width of 300 and centres at -170 and 170 the buttons span -320 to -20 and 20 to 320, leaving
    // 40 between them.
    for (int s = 0; s < 2; ++s)
        ui::MakeButton(panel, seasons[s].first, seasons[s].second, Placement::At(ui::kBottom, {(s == 0 ? -170.0f : 170.0f), 230}, {300, 64}),
                       "TrackSelectionController.selectSeason(" + std::to_string(s) + ")",
                       [t = platform::Ref<frontend::TrackSelectionController>(track), s] {
                           // `s` is captured by value, so each button keeps its own season after
                           // the loop has moved on.
                           if (t) t->selectSeason(s);
                       });
    platform::Button* done =
        ui::MakeButton(panel, "DoneButton", "BACK", Placement::Corner(ui::kBottomLeft),
                       "TrackSelectionController.openVehicalSelection()",
                       Call<&frontend::TrackSelectionController::openVehicalSelection>(track));
    // SelectBtn was stored as a game object, so its Button has to be fetched again to serve as the
    // first focus.
    MakeScreen(panel, track->SelectBtn->GetComponent<platform::Button>(), done);
}

// ---- Level list -------------------------------------------------------------------

void BuildLevelList(Panels& p) {
    // Builds the level screen as two pages under one panel: the scrolling strip of tiles, and an
    // offer to unlock the next level with a video. BACK and the title belong to the panel itself,
    // so they stay while the pages change.
    GameObject* panel = ui::MakePanel(p.canvas, "LevelSelection", Placement::Stretch(), palette::kBackground, false);
    auto* levels = panel->AddComponent<frontend::LevelSelection>();
    levels->sharedcontent = p.shared;
    // BuildMainMenu reaches this panel through shared->levelselection when it adds the cash
    // displays, so the link must be set before that call.
    p.shared->levelselection = levels;
    MakeTitle(panel, "SELECT LEVEL");

    // Page one: the level strip.
    GameObject* left = ui::MakeGroup(panel, "leftPanel", Placement::Stretch());
    // As wide as the lead-in plus one step per tile. It starts at the resting position, and
    // LevelStrip deals with scrolling.
    Placement strip = Placement::At(ui::kLeft, {kRestX, 0}, {kLead + kStep * kLevelButtons, kStep});
    GameObject* grid = ui::MakeGroup(left, "LevelsGrid", strip);
    // k counts from 0 and is what LevelClicked receives, while names and captions count from 1.
    // The tile with k = 0 is Level01 and shows "1"; clicking it calls LevelClicked(0).
    for (int k = 0; k < kLevelButtons; ++k) {
        // Pads to two digits: k = 8 gives "09" and k = 9 gives "10".
        const std::string number = (k + 1 < 10 ? "0" : "") + std::to_string(k + 1);
        // A tile is 20 units smaller than its step and shifted by 10, so neighbouring tiles are 20
        // apart.
        platform::Button* button = ui::MakeButton(
            grid, "Level" + number, std::to_string(k + 1),
            Placement::At(ui::kLeft, {kLead + kStep * static_cast<float>(k) + 10, 0}, {kStep - 20, kStep - 20}),
            "LevelSelection.LevelClicked(" + std::to_string(k) + ")",
            [l = platform::Ref<frontend::LevelSelection>(levels), k] {
                if (l) l->LevelClicked(k);
            },
            Color::White());
        // Not clickable when built, so a tile must be enabled by the code that knows which levels
        // are open.
        button->interactable = false;
        GameObject* tile = button->gameObject();
        tile->GetComponent<platform::Image>()->sprite = icons::LevelTile(icons::TileState::Open);
        // Raises the number by 14 units to make room for the reward line at the bottom of the
        // tile.
        tile->transform()->Find("Label")->gameObject()->GetComponent<platform::RectTransform>()->anchoredPosition = {0, 14};
        // Covers the whole tile with the locked look. The number, the padlock and the word LOCKED
        // are its children, so switching this one object changes the tile between locked and open.
        platform::Image* lock = ui::MakeImage(tile, "Lock", Placement::Stretch(), Color::White());
        lock->sprite = icons::LevelTile(icons::TileState::Locked);
        // Repeats the level number in the corner, because the overlay covers the tile's own label.
        ui::MakeText(lock->gameObject(), "Number", std::to_string(k + 1), Placement::At(ui::kTopLeft, {12, -6}, {70, 40}), 28,
                     Text::Align::MiddleLeft, palette::kTileNumber);
        platform::Image* padlock = ui::MakeImage(lock->gameObject(), "LockIcon", Placement::At(ui::kCenter, {0, 16}, {56, 56}),
                                                 Color::White());
        padlock->sprite = icons::Lock();
        // Keeps the padlock from catching the pointer itself.
        padlock->raycastTarget = false;
        ui::MakeText(lock->gameObject(), "Label", "LOCKED", Placement::At(ui::kCenter, {0, -28}, {150, 26}), 20);
        // What the tile pays and where the player stands with it.
        ui::MakeText(tile, "Reward", "", Placement::At(ui::kBottom, {0, 8}, {150, 30}), 22, Text::Align::MiddleCenter,
                     frontend::LevelStrip::kRewardOpen);
        // Reward, State and Done are added after Lock, and later siblings draw on top, so they
        // remain readable on a locked tile. Both texts start empty and depend on the player's
        // progress.
        ui::MakeText(tile, "State", "", Placement::At(ui::kTop, {0, -8}, {150, 26}), 20, Text::Align::MiddleCenter,
                     palette::kTileState)
            ->bold = true;
        platform::Image* done = ui::MakeImage(tile, "Done", Placement::At(ui::kTopRight, {-6, -6}, {32, 32}), Color::White(), false);
        done->sprite = icons::Check();
        // Tiles are stored in the order of k, so Levels[k] is the tile that reports
        // LevelClicked(k).
        levels->Levels.emplace_back(tile);
    }
    // Leads to the second page. The < LEVELS button there has the same corner and size, so the
    // page switch stays in one place.
    ui::MakeButton(left, "MoreButton", "UNLOCK >", Placement::Corner(ui::kBottomRight, {240, 70}),
                   "LevelSelection.RightBtn()", Call<&frontend::LevelSelection::RightBtn>(levels), palette::kBuy);
    ui::MakeText(left, "Hint", "Wheel, drag or arrows to scroll", Placement::At(ui::kBottom, {0, 150}, {700, 30}), 20,
                 Text::Align::MiddleCenter, palette::kHint);
    // Together with RightPanel below, this gives the controller the two pages that RightBtn and
    // LeftBtn switch between.
    levels->leftPanel = left;

    // Page two: a video that unlocks the next level.
    GameObject* right = ui::MakeGroup(panel, "RightPanel", Placement::Stretch(), false);
    ui::MakeText(right, "Offer", "WATCH A VIDEO TO UNLOCK THE NEXT LEVEL", Placement::At(ui::kCenter, {0, 80}, {1000, 60}), 36);
    ui::MakeButton(right, "UnlockButton", "WATCH VIDEO", Placement::At(ui::kCenter, {0, -30}, {320, 90}),
                   "LevelSelection.UnlockLevel()", Call<&frontend::LevelSelection::UnlockLevel>(levels), palette::kConfirm);
    ui::MakeButton(right, "LevelsButton", "< LEVELS", Placement::Corner(ui::kBottomRight, {240, 70}),
                   "LevelSelection.LeftBtn()", Call<&frontend::LevelSelection::LeftBtn>(levels));
    levels->RightPanel = right;

    platform::Button* back = ui::MakeButton(panel, "BackButton", "BACK", Placement::Corner(ui::kBottomLeft),
                                            "LevelSelection.BtnBack()", Call<&frontend::LevelSelection::BtnBack>(levels));
    // No first focus is named, as the tiles start disabled and the right one depends on progress.
    // The returned screen is kept for two later uses: its includeDisabled flag and its link to
    // LevelStrip.
    platform::NavigationScreen* screen = MakeScreen(panel, nullptr, back);

    // What a video unlocked.
    GameObject* box = nullptr;
    // Made after both pages, so it draws over whichever one is showing.
    GameObject* unlocked = MakePopup(panel, "UnlockedPanel", {600, 280}, &box);
    ui::MakeText(box, "Title", "UNLOCKED", Placement::At(ui::kTop, {0, -26}, {540, 56}), 40, Text::Align::MiddleCenter, palette::kTitle);
    levels->unlockedText = ui::MakeText(box, "Text", "", Placement::At(ui::kCenter, {0, 20}, {540, 60}), 32);
    platform::Button* ok = ui::MakeButton(box, "OkButton", "OK", ConfirmAt(), "LevelSelection.CloseUnlockedPanel()",
                                          Call<&frontend::LevelSelection::CloseUnlockedPanel>(levels), palette::kConfirm);
    MakeScreen(unlocked, ok, ok);
    levels->unlockedPanel = unlocked;
    // Locked tiles take the focus too, to show what they pay.
    screen->includeDisabled = true;
    // Added once the tiles and the navigation screen exist, as it is given both. Its viewport is
    // the panel's own rectangle, which stretches over the canvas, and not that of the much wider
    // strip.
    auto* scroller = panel->AddComponent<frontend::LevelStrip>();
    scroller->levels = levels;
    scroller->viewport = panel->GetComponent<platform::RectTransform>();
    scroller->screen = screen;
}

// ---- Loading, settings, exit ----------------------------------------------------

void BuildLoading(Panels& p) {
    // Covers the whole canvas while a level loads. It comes after the choosing screens in
    // BuildMainMenu and therefore draws over them.
    GameObject* loading = ui::MakePanel(p.canvas, "LoadingScreen", Placement::Stretch(), palette::kLoading, false);
    ui::MakeText(loading, "LoadingText", "LOADING...", Placement::Stretch(), 56);
    // Restores normal game speed when it appears, and does not outstay a
    // load that never comes.
    loading->AddComponent<frontend::scriptToClose>();
    // Nothing to choose while a level loads; the menu under it rests.
    MakeScreen(loading, nullptr, nullptr);
    // Kept in the shared content and not in a controller, so any screen that starts a load can
    // reach it.
    p.shared->loadingScreen = loading;
}

// Leaves the building to options_builder. The canvas and the settings controller must both exist
// by then.
void BuildSettings(Panels& p) { options::BuildOptions(p.canvas, p.settings); }

// Builds the question asked before leaving the game. The main menu's EXIT button was bound to the
// same settings controller earlier, so the popup only has to be linked here for that button to
// have something to open.
void BuildExit(Panels& p) {
    frontend::SettingExitController* s = p.settings;
    GameObject* box = nullptr;
    GameObject* exit = MakePopup(p.canvas, "ExitPanel", {600, 280}, &box);
    ui::MakeText(box, "Question", "EXIT THE GAME?", Placement::At(ui::kTop, {0, -40}, {540, 70}), 44);
    ui::MakeButton(box, "YesButton", "YES", ConfirmAt(), "SettingExitController.exitOk()",
                   Call<&frontend::SettingExitController::exitOk>(s), palette::kConfirm);
    platform::Button* no = ui::MakeButton(box, "NoButton", "NO", CancelAt(), "SettingExitController.exitCancel()",
                                          Call<&frontend::SettingExitController::exitCancel>(s), palette::kCancel);
    // Staying is the safe choice under the focus.
    MakeScreen(exit, no, no);
    // Linked twice: the settings controller opens and closes the popup, and the shared content
    // makes it known to the other controllers.
    s->exitPanel = exit;
    p.shared->exit = exit;
}

// ---- Rate us and more games -------------------------------------------------------

void BuildPrompts(Panels& p) {
    // The controller sits on the canvas and not on the main panel, so it does not depend on that
    // panel being active. Its two popups are children of the canvas as well.
    auto* prompts = p.canvas->AddComponent<frontend::RUMGController>();
    // These two buttons go onto the main panel after the fact, so BuildMainPanel must have run.
    // They also land behind HelpPanel in the sibling order, which BuildMainMenu corrects.
    ui::MakeButton(p.mainPanel, "RateUsButton", "RATE US", Placement::Corner(ui::kBottomLeft, {200, 64}),
                   "RUMGController.openRateUsPannel()", Call<&frontend::RUMGController::openRateUsPannel>(prompts), palette::kBuy);
    ui::MakeButton(p.mainPanel, "MoreGamesButton", "MORE GAMES", Placement::At(ui::kBottomLeft, {250, 30}, {240, 64}),
                   "RUMGController.openMoreGamesPannel()", Call<&frontend::RUMGController::openMoreGamesPannel>(prompts));

    GameObject* box = nullptr;
    GameObject* rate = MakePopup(p.canvas, "RateUsPanel", {640, 320}, &box);
    ui::MakeText(box, "Question", "ENJOYING CITY BUS?", Placement::At(ui::kTop, {0, -30}, {580, 60}), 40,
                 Text::Align::MiddleCenter, palette::kTitle);
    ui::MakeText(box, "Message", "Rate us in the store. It takes a few seconds!", Placement::At(ui::kCenter, {0, 20}, {580, 50}), 26);
    platform::Button* rateNow = ui::MakeButton(box, "YesButton", "RATE NOW", ConfirmAt(), "RUMGController.rateUsYes()",
                                               Call<&frontend::RUMGController::rateUsYes>(prompts), palette::kConfirm);
    platform::Button* later = ui::MakeButton(box, "NoButton", "LATER", CancelAt(), "RUMGController.rateUsNo()",
                                             Call<&frontend::RUMGController::rateUsNo>(prompts), palette::kCancel);
    // Focus starts on RATE NOW, and going back means LATER, so the popup can be left without
    // rating.
    MakeScreen(rate, rateNow, later);
    prompts->rateUsPannel = rate;

    // `box` now refers to this popup; the rate popup is finished above.
    GameObject* more = MakePopup(p.canvas, "MoreGamesPanel", {640, 320}, &box);
    ui::MakeText(box, "Question", "MORE GAMES", Placement::At(ui::kTop, {0, -30}, {580, 60}), 40, Text::Align::MiddleCenter,
                 palette::kTitle);
    ui::MakeText(box, "Message", "See our other games in the store?", Placement::At(ui::kCenter, {0, 20}, {580, 50}), 26);
    platform::Button* see = ui::MakeButton(box, "YesButton", "YES", ConfirmAt(), "RUMGController.moreGamesYes()",
                                           Call<&frontend::RUMGController::moreGamesYes>(prompts), palette::kConfirm);
    platform::Button* notNow = ui::MakeButton(box, "NoButton", "NO", CancelAt(), "RUMGController.moreGamesNo()",
                                              Call<&frontend::RUMGController::moreGamesNo>(prompts), palette::kCancel);
    MakeScreen(more, see, notNow);
    prompts->moreGamesPannel = more;
}

// ---- World ------------------------------------------------------------------------

void BuildStage() {
    // Sets up what the garage shows behind its controls: a camera, a light and a floor. None of it
    // belongs to the canvas, so it stays in place when panels are switched.
    GameObject* camera = GameObject::Create("Main Camera");
    camera->tag = "MainCamera";
    auto* cam = camera->AddComponent<platform::Camera>();
    cam->backgroundColor = palette::kStageSky;
    camera->transform()->SetPosition({0, 7, -24});
    // Must follow SetPosition, because the direction is worked out from where the camera stands.
    // From a height of 7 it looks down at a point 1.5 above the floor, about the middle of a
    // vehicle.
    camera->transform()->LookAt(glm::vec3{0, 1.5f, 0});
    GameObject* light = GameObject::Create("Directional Light");
    light->AddComponent<platform::Light>();
    light->transform()->SetEulerAngles({50, -30, 0});
    // The slab is 0.2 thick and lowered by 0.2, so its upper face lies at y = 0, the level on
    // which the models stand.
    menu::MakeModel("Stage", nullptr, {40, 0.2f, 40}, palette::kStageFloor)->transform()->SetPosition({0, -0.2f, 0});

    // A frame counter for testing; switched on by activating it.
    GameObject* fps = GameObject::CreateInactive("FPSCounter");
    fps->AddComponent<frontend::fps3>();
}

// Builds the whole menu in dependency order: the canvas with its shared components, then the
// panels, then the links between them, and the stage at the end. The order serves two ends, as
// later siblings draw on top and later builders read pointers that earlier ones have set.
void BuildMainMenu() {
    const std::vector<GarageVehicle>& catalog = VehicleCatalog();
    Panels p;
    // The canvas name is the first part of the paths scripts use, so it must stay "MainMenu".
    p.canvas = ui::MakeCanvas("MainMenu");
    // Has to exist before the builders run, since they both read it and register their controllers
    // in it.
    p.shared = p.canvas->AddComponent<frontend::SharedContent>();
    p.canvas->AddComponent<platform::UiNavigator>();
    // Created ahead of the main panel, whose SETTINGS and EXIT buttons are bound to it at once.
    p.settings = p.canvas->AddComponent<frontend::SettingExitController>();
    p.settings->PrivacyLink = "https://example.org/citybus/privacy";

    // Later siblings draw on top: popups come last.
    BuildMainPanel(p);
    BuildGameModes(p);
    BuildGarage(p, catalog);
    BuildTrackPanel(p, catalog);
    BuildLevelList(p);
    BuildLoading(p);
    BuildSettings(p);
    BuildExit(p);
    // Adds buttons to the main panel, so it needs BuildMainPanel, and makes popups that should lie
    // above the other screens, so it comes last among the builders of the canvas.
    BuildPrompts(p);
    // Possible only now that the garage and modes panels exist; earlier their pointers in p would
    // still be null.
    WireMainMenuSwitches(p);
    // Adds to panels that are already finished, which is why the help popup has to be moved to the
    // end after this call and not before it.
    cash::AddMenuCashDisplays(p.mainPanel, p.vehiclePanel, p.shared->levelselection->gameObject());
    // The help popup over everything the main panel got since.
    if (platform::Transform* help = p.mainPanel->transform()->Find("HelpPanel"))
        help->SetSiblingIndex(static_cast<int>(p.mainPanel->transform()->children().size()) - 1);
    BuildStage();
}

}  // namespace

// Only registers the builder under the scene's name; the menu is made when the engine runs the
// callback. The scene argument is unused, because the objects are created through GameObject and
// the ui helpers.
void RegisterMainMenuScene(platform::Engine& engine) {
    engine.RegisterScene(kMainMenuScene, [](platform::Scene&) { BuildMainMenu(); });
}

}  // namespace scenes
