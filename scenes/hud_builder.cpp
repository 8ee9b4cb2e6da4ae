/*
 * Builds the HUD's object tree in code and wires each button to a method of GameControl, UIManager
 * or ClosingScreen. BuildHud makes the canvas and its UIManager first, then passes one Hud struct
 * through the panel builders, which read what earlier ones stored and add their own pointers.
 * BuildDisplays then adds the live read-outs to the in-play panel, and BuildClosingScreen extends
 * the level-complete panel, so both need objects that BuildHud has made. Creation order matters
 * throughout: child indices are relied on, and later siblings are drawn over earlier ones.
 */
#include "scenes/hud_builder.h"

#include <functional>
#include <string>
#include <utility>

#include "frontend/ControlNames.h"
#include "gameplay/ClosingScreen.h"
#include "gameplay/CommonOnScreenControl.h"
#include "gameplay/GuidanceMarker.h"
#include "gameplay/KillCounter.h"
#include "gameplay/Minimap.h"
#include "gameplay/Speedometer.h"
#include "platform/ui/navigation.h"
#include "scenes/cash_panel_builder.h"
#include "scenes/hud_sprites.h"
#include "scenes/icons.h"
#include "scenes/palette.h"
#include "scenes/ui_builder.h"

namespace scenes::hud {
namespace {

using gameplay::GameControl;
using gameplay::UIManager;
using platform::Color;
using platform::GameObject;
using platform::Ref;
using platform::Text;
using ui::Placement;

using palette::kDisplay;

// A task row: child 0 the target, 1 the count, 2 the caption, 3 the done mark.
GameObject* MakeTaskRow(GameObject* parent, const std::string& name, const std::string& caption, int slot) {
    // Rows step down by 46 for a height of 40, which leaves a gap of 6. Slot 5, the last in use,
    // starts at -230 and ends at -270, inside the 280 high TaskRows group; a seventh row would not
    // fit.
    const Placement at = Placement::At(ui::kTopLeft, {0, -slot * 46.0f}, {260, 40});
    platform::Image* row = ui::MakeImage(parent, name, at, palette::kTaskRow, false);
    GameObject* go = row->gameObject();
    // The order of the calls on `go` sets the child indices, so a new child belongs after Done.
    platform::Text* target = ui::MakeText(go, "Target", "0", Placement::At(ui::kRight, {-40, 0}, {40, 36}), 24,
                                          platform::Text::Align::MiddleLeft);
    // The slash hangs under Target rather than under the row: as a child of the row it would take
    // index 1 and shift the count, the caption and the done mark.
    ui::MakeText(target->gameObject(), "Slash", "/", Placement::At(ui::kLeft, {-18, 0}, {16, 36}), 24);
    ui::MakeText(go, "Count", "0", Placement::At(ui::kRight, {-100, 0}, {44, 36}), 24,
                 platform::Text::Align::MiddleRight);
    ui::MakeText(go, "Caption", caption, Placement::At(ui::kLeft, {10, 0}, {140, 36}), 22,
                 platform::Text::Align::MiddleLeft);
    ui::MakeImage(go, "Done", Placement::At(ui::kRight, {-6, 0}, {28, 28}), palette::kOn, false);
    return go;
}

// A pedal: `down` while held, `up` on release.
platform::Button* MakeHoldButton(GameObject* parent, const std::string& name, const std::string& label,
                                 const Placement& at, const std::string& downName, std::function<void()> down,
                                 const std::string& upName, std::function<void()> up, Color color) {
    // The click name and click handler stay empty because a pedal acts on press and release, which
    // are bound separately below.
    platform::Button* button = ui::MakeButton(parent, name, label, at, "", {}, color);
    button->AddPointerDown(downName, std::move(down));
    button->AddPointerUp(upName, std::move(up));
    return button;
}

// What the on-screen button of an action says (the texts name it so).
const char* Label(frontend::GameSettings::Action action) { return frontend::ControlNames::ButtonLabel(action); }

// The driving and action controls, bound to the controls bridge.
void BuildControls(Hud& hud, GameControl* control) {
    using Action = frontend::GameSettings::Action;
    GameObject* controls = ui::MakeGroup(hud.root, "ControllerUI", Placement::Stretch());
    controls->AddComponent<gameplay::CommonOnScreenControl>();
    const Color pedal = palette::kPedal;
    // Each binding holds a handle of its own (made, not copied: GCC 12
    // mistakes a copied handle's count for freed memory once inlined here).
    auto on = [control](auto fn) -> std::function<void()> {
        // `fn` and the handle are captured by value, so the closure outlives this function without
        // referring to its locals. When the handle yields null the press is dropped instead of
        // being called on nothing.
        return [c = Ref<GameControl>(control), fn] {
            if (GameControl* g = c.Get()) fn(*g);
        };
    };
    // Stored in the Hud at once, because BuildPause and BuildHud later add the resume and pause
    // buttons to this same component.
    auto* keys = controls->AddComponent<gameplay::GameControlKeys>();
    hud.keys = keys;
    // Steering is signed: left sends -1, right sends 1, and the release of either sends 0. The
    // strings name the calls with their arguments, so text and lambda have to be changed together.
    keys->steerLeft = MakeHoldButton(controls, "SteerLeft", Label(Action::SteerLeft), Placement::Corner(ui::kBottomLeft, {120, 120}),
                                     "GameControl.VehicleSteer(-1)", on([](GameControl& g) { g.VehicleSteer(-1); }),
                                     "GameControl.VehicleSteer(0)", on([](GameControl& g) { g.VehicleSteer(0); }), pedal);
    keys->steerRight = MakeHoldButton(controls, "SteerRight", Label(Action::SteerRight), Placement::At(ui::kBottomLeft, {170, 30}, {120, 120}),
                                      "GameControl.VehicleSteer(1)", on([](GameControl& g) { g.VehicleSteer(1); }),
                                      "GameControl.VehicleSteer(0)", on([](GameControl& g) { g.VehicleSteer(0); }), pedal);
    // Laid out on the 1280 x 720 reference so that no two controls (nor the
    // displays of the in-play panel) overlap; a larger or wider window only
    // moves the corners apart.
    keys->accelerate =
        MakeHoldButton(controls, "Accelerate", Label(Action::Accelerate), Placement::Corner(ui::kBottomRight, {120, 150}),
                       "GameControl.VehicleAccelForward(1)", on([](GameControl& g) { g.VehicleAccelForward(1); }),
                       "GameControl.VehicleAccelForward(0)", on([](GameControl& g) { g.VehicleAccelForward(0); }), pedal);
    // Reverse is signed too, -1 while held and 0 on release, whereas the accelerator sends 1. From
    // the right edge, Reverse spans 170 to 270, HandBrake 290 to 380 and Shift 390 to 480, so
    // widening one means moving those to its left.
    keys->reverse =
        MakeHoldButton(controls, "Reverse", Label(Action::Reverse), Placement::At(ui::kBottomRight, {-170, 30}, {100, 100}),
                       "GameControl.VehicleAccelBack(-1)", on([](GameControl& g) { g.VehicleAccelBack(-1); }),
                       "GameControl.VehicleAccelBack(0)", on([](GameControl& g) { g.VehicleAccelBack(0); }), pedal);
    keys->handBrake =
        MakeHoldButton(controls, "HandBrake", Label(Action::HandBrake), Placement::At(ui::kBottomRight, {-290, 30}, {90, 90}),
                       "GameControl.VehicleHandBrake(true)", on([](GameControl& g) { g.VehicleHandBrake(true); }),
                       "GameControl.VehicleHandBrake(false)", on([](GameControl& g) { g.VehicleHandBrake(false); }), pedal);
    keys->shift = MakeHoldButton(controls, "Shift", Label(Action::Shift), Placement::At(ui::kBottomRight, {-390, 30}, {90, 90}),
                                 "GameControl.VehicleShift(true)", on([](GameControl& g) { g.VehicleShift(true); }),
                                 "GameControl.VehicleShift(false)", on([](GameControl& g) { g.VehicleShift(false); }),
                                 pedal);
    // From here on the buttons act on a single click, so they use MakeButton with a bound method
    // and have no release call.
    keys->cameraSwitch = ui::MakeButton(controls, "CameraSwitch", Label(Action::Camera), Placement::At(ui::kTopRight, {-100, -16}, {70, 70}),
                                        "GameControl.CameraSwitch()", ui::Call<&GameControl::CameraSwitch>(control), pedal);
    platform::Button* getIn =
        ui::MakeButton(controls, "GetInVehicle", Label(Action::GetInOut), Placement::At(ui::kBottomRight, {-30, 320}, {100, 90}),
                       "GameControl.GetInVehicle()", ui::Call<&GameControl::GetInVehicle>(control), palette::kConfirm);
    // GET IN and GET OUT occupy the same rectangle, so both start inactive; two active at once
    // would cover each other.
    getIn->gameObject()->SetActive(false);
    keys->getIn = getIn;
    platform::Button* getOut =
        ui::MakeButton(controls, "GetOutVehicle", frontend::ControlNames::kGetOutLabel, Placement::At(ui::kBottomRight, {-30, 320}, {100, 90}),
                       "GameControl.GetOutVehicle()", ui::Call<&GameControl::GetOutVehicle>(control), pedal);
    getOut->gameObject()->SetActive(false);
    keys->getOut = getOut;
    // GameControl receives the game objects of the two vehicle buttons, while the keys component
    // above receives the buttons themselves.
    control->getInVehicle = getIn->gameObject();
    control->getOutVehicle = getOut->gameObject();
    // The action row sits at height 200 with buttons 100 wide in steps of 110: Punch spans 30 to
    // 130 from the right edge, HitCar 140 to 240, and so on to Hold at 470 to 570.
    hud.punch = ui::MakeButton(controls, "Punch", Label(Action::Punch), Placement::At(ui::kBottomRight, {-30, 200}, {100, 100}),
                               "GameControl.Punchbtn()", ui::Call<&GameControl::Punchbtn>(control), palette::kDanger);
    // HIT runs the same Punchbtn as the punch button. It has no entry in the keys component and is
    // reached through the Hud.
    hud.hitcar = ui::MakeButton(controls, "HitCar", "HIT", Placement::At(ui::kBottomRight, {-140, 200}, {100, 100}),
                                "GameControl.Punchbtn()", ui::Call<&GameControl::Punchbtn>(control), palette::kDanger);
    hud.catchnthrow =
        ui::MakeButton(controls, "CatchnThrow", Label(Action::CatchThrow), Placement::At(ui::kBottomRight, {-250, 200}, {100, 100}),
                       "GameControl.CatchingBTN()", ui::Call<&GameControl::CatchingBTN>(control), palette::kDanger);
    hud.jump = ui::MakeButton(controls, "Jump", Label(Action::Jump), Placement::At(ui::kBottomRight, {-360, 200}, {100, 100}),
                              "GameControl.Jumping()", ui::Call<&GameControl::Jumping>(control), pedal);
    platform::Button* hold =
        ui::MakeButton(controls, "Hold", Label(Action::Hold), Placement::At(ui::kBottomRight, {-470, 200}, {100, 100}),
                       "GameControl.Holdbtn()", ui::Call<&GameControl::Holdbtn>(control), pedal);
    keys->punch = hud.punch;
    keys->catchThrow = hud.catchnthrow;
    keys->jump = hud.jump;
    keys->hold = hold;
    hud.ui->ControllerUI = controls;

    // What shows when: walking and driving share the pedals and the camera.
    auto* shown = controls->AddComponent<gameplay::HudControls>();
    using When = gameplay::HudControls::When;
    // Hold has to remain the last row of this table, because the line after the loop takes back()
    // to be its record. A new control goes above it, and one left out gets no entry in
    // HudControls.
    const std::pair<platform::Button*, When> roles[] = {
        {keys->steerLeft.Get(), When::Always},  {keys->steerRight.Get(), When::Always},
        {keys->accelerate.Get(), When::Always}, {keys->reverse.Get(), When::Always},
        {keys->cameraSwitch.Get(), When::Always}, {keys->handBrake.Get(), When::Driving},
        {keys->shift.Get(), When::Driving},     {getOut, When::Driving},
        {getIn, When::OnFoot},                  {hud.punch, When::OnFoot},
        {hud.hitcar, When::OnFoot},             {hud.catchnthrow, When::OnFoot},
        {hud.jump, When::OnFoot},               {hold, When::OnFoot},
    };
    // `follows` starts as null for each control, meaning no other button is tied to it here.
    for (const auto& [button, when] : roles) shown->controls.push_back({button, when, nullptr});
    // Holding is half of catching: it shows with the catch button.
    shown->controls.back().follows = hud.catchnthrow;
    hud.controls = shown;
}

// In play: countdown (child 0), pause button, task rows, parking bar.
platform::Button* BuildPlayPanel(Hud& hud) {
    UIManager* uim = hud.ui;
    GameObject* play = ui::MakeGroup(hud.root, "GamePlayPanel", Placement::Stretch());
    // Made before anything else on this panel, which is what gives the countdown index 0.
    // BuildMarker counts on it when it moves the marker to index 1.
    platform::Image* timer = ui::MakeImage(play, "TimerDisplay", Placement::At(ui::kTop, {0, -ui::kBannerStrip}, {180, 60}), palette::kBox);
    ui::MakeText(timer->gameObject(), "TimerText", "0", Placement::Stretch(), 40);
    // Returned to BuildHud rather than stored here, since hud.keys is still null until
    // BuildControls has run.
    platform::Button* pauseButton =
        ui::MakeButton(play, "PauseButton", frontend::ControlNames::kPauseLabel, Placement::At(ui::kTopRight, {-16, -16}, {70, 70}),
                       "UIManager.BTNclickGamePause()", ui::Call<&UIManager::BTNclickGamePause>(uim));
    GameObject* rows = ui::MakeGroup(play, "TaskRows", Placement::At(ui::kTopLeft, {16, -16}, {260, 280}));
    uim->TextBusHit = MakeTaskRow(rows, "TextBusHit", "Buses hit", 0);
    uim->TextCarhit = MakeTaskRow(rows, "TextCarhit", "Cars hit", 1);
    uim->TextBikeHit = MakeTaskRow(rows, "TextBikeHit", "Bikes hit", 2);
    uim->TextPunch = MakeTaskRow(rows, "TextPunch", "Punches", 3);
    uim->TextCatch = MakeTaskRow(rows, "TextCatch", "Throws", 4);
    uim->TextSnatch = MakeTaskRow(rows, "TextSnatch", "Vehicles left", 5);
    // Beside the speedometer, on the bottom row: never over the vehicle,
    // which the camera keeps in the middle of the picture.
    platform::Image* bar = ui::MakeImage(play, "ParkingBar", Placement::At(ui::kBottom, {-245, 22}, {200, 22}), palette::kOn, false);
    // A filled image shows the part given by fillAmount, so the bar starts out empty.
    bar->type = platform::Image::Type::Filled;
    bar->fillAmount = 0;
    ui::MakeText(bar->gameObject(), "Caption", "Parking", Placement::At(ui::kTop, {0, 26}, {200, 26}), 20);
    hud.parkingBar = bar->gameObject();
    uim->GamePlayPanel = play;
    hud.play = play;
    return pauseButton;
}

// Dialogs keep their buttons inside their boxes, the confirming one on the
// right (the buttons stay direct children of the panels, where the driver
// bot and scripts find them). `position` is from the middle of the screen.

platform::Button* RestartButton(GameObject* panel, UIManager* uim, glm::vec2 position, Color color) {
    // The caller picks the colour because the role differs: RESTART is the confirming button when
    // a level has failed, but a secondary one on the pause and level-complete popups.
    return ui::MakeButton(panel, "RestartButton", "RESTART", Placement::At(ui::kCenter, position, palette::kButton),
                          "UIManager.BTNclickRestartLevel()", ui::Call<&UIManager::BTNclickRestartLevel>(uim), color);
}

platform::Button* MenuButton(GameObject* panel, UIManager* uim, glm::vec2 position) {
    return ui::MakeButton(panel, "MainMenuButton", "MENU", Placement::At(ui::kCenter, position, palette::kButton),
                          "UIManager.BTNclickMainMenu()", ui::Call<&UIManager::BTNclickMainMenu>(uim), palette::kCancel);
}

// The foot of the pause and level-complete popups: the way on (made first),
// RESTART in the middle and MENU on the left.
struct Foot {
    // Goes to the popup's navigation screen, and for the pause popup to the keys component as
    // well.
    platform::Button* onward;
    // Returned because the level-complete screen names it as its second button; RESTART is not
    // returned, as neither caller needs it.
    platform::Button* menu;
};
// The buttons go on the popup itself and not on its box, and are made in the order onward,
// RESTART, MENU at x = 250, 0 and -250, all 150 below the centre.
Foot MakeFoot(GameObject* popup, UIManager* uim, const std::string& name, const std::string& label,
              const std::string& call, std::function<void()> action) {
    platform::Button* onward = ui::MakeButton(popup, name, label, Placement::At(ui::kCenter, {250, -150}, palette::kButton),
                                              call, std::move(action), palette::kConfirm);
    RestartButton(popup, uim, {0, -150}, palette::kCancel);
    return {onward, MenuButton(popup, uim, {-250, -150})};
}

// Objective: Dialog (child 0) holds the text (its child 0) and portraits.
void BuildObjective(Hud& hud) {
    UIManager* uim = hud.ui;
    GameObject* dialog = nullptr;
    // MakePopup returns the outer panel and writes the inner box to `dialog`, so nothing can be
    // put into the dialog before this call.
    GameObject* objective = ui::MakePopup(hud.root, "ObjectivePanel", {860, 400}, &dialog, palette::kDim, "Dialog");
    // First child of the dialog, as its users expect. Centred at 80 and 600 wide, it spans -220 to
    // 380; the portraits end at -270, so text and picture stay 50 apart.
    ui::MakeText(dialog, "ObjectiveText", "", Placement::At(ui::kCenter, {80, 40}, {600, 240}), 30);
    // The two portraits share one rectangle and differ in sprite and starting state. Both objects
    // go into the Hud so the scene can switch between the speakers.
    platform::Image* user = ui::MakeImage(dialog, "UserPortrait", Placement::At(ui::kLeft, {20, 40}, {140, 180}), Color::White());
    user->sprite = icons::Portrait(icons::Speaker::Driver);
    user->preserveAspect = true;
    hud.userPortrait = user->gameObject();
    platform::Image* boss =
        ui::MakeImage(dialog, "BossPortrait", Placement::At(ui::kLeft, {20, 40}, {140, 180}), Color::White(), false);
    boss->sprite = icons::Portrait(icons::Speaker::Boss);
    boss->preserveAspect = true;
    hud.bossPortrait = boss->gameObject();
    // A child of the panel, so its place must be kept inside the box by hand. The box reaches 430
    // to the right and 200 down; the button's right edge is at 310 + 100 = 410 and its lower edge
    // at -150 - 35 = -185.
    platform::Button* ok = ui::MakeButton(objective, "CloseButton", "OK", Placement::At(ui::kCenter, {310, -150}, {200, 70}),
                                          "UIManager.ExitObjectivePanel()", ui::Call<&UIManager::ExitObjectivePanel>(uim),
                                          palette::kConfirm);
    // The dialog has one button, so it fills both button arguments of the screen.
    ui::MakeScreen(objective, ok, ok);
    uim->ObjectivePanel = objective;
}

// A popup of the level over the veil. The box comes first: the panel's
// maker fills it in.
struct LevelPopup {
    // Members are initialised in the order they are declared. With `panel` declared first, the
    // null initialiser here would run after MakePopup and wipe out the pointer it had just
    // written.
    GameObject* box = nullptr;
    GameObject* panel;
    LevelPopup(Hud& hud, const std::string& name, glm::vec2 size, const std::string& boxName = "Box")
        : panel(ui::MakePopup(hud.root, name, size, &box, palette::kVeil, boxName)) {}
};

// Pause: Box (child 0) with the title and the current leg's line 0.
void BuildPause(Hud& hud) {
    const LevelPopup pause(hud, "PausePanel", {800, 420});
    ui::MakeText(pause.box, "Title", "PAUSED", Placement::At(ui::kTop, {0, -16}, {600, 60}), 44, Text::Align::MiddleCenter,
                 palette::kTitle);
    // Starts empty and is handed out through the Hud, so the level's text can be put in later.
    hud.pauseText = ui::MakeText(pause.box, "PauseText", "", Placement::At(ui::kCenter, {0, 30}, {700, 140}), 26);
    platform::Button* resume = MakeFoot(pause.panel, hud.ui, "ResumeButton", "RESUME", "UIManager.BTNclickResumeGame()",
                                        ui::Call<&UIManager::BTNclickResumeGame>(hud.ui))
                                   .onward;
    // Needs the keys component that BuildControls creates, so this function must run after it.
    hud.keys->resume = resume;
    ui::MakeScreen(pause.panel, resume, resume);
    hud.ui->PausePanel = pause.panel;
}

// Level complete: RewardBox (child 0) holds the reward text (its child 0).
void BuildComplete(Hud& hud) {
    const LevelPopup complete(hud, "LevelCompletePanel", {800, 440}, "RewardBox");
    // Made before the title, although it is placed lower, so that it becomes child 0 of RewardBox.
    ui::MakeText(complete.box, "RewardText", "0", Placement::At(ui::kCenter, {0, 40}, {400, 90}), 64,
                 Text::Align::MiddleCenter, palette::kTitle);
    ui::MakeText(complete.box, "Title", "LEVEL COMPLETE", Placement::At(ui::kTop, {0, -16}, {560, 70}), 48,
                 Text::Align::MiddleCenter, palette::kTitle);
    ui::MakeText(complete.box, "RewardCaption", "CASH REWARD", Placement::At(ui::kCenter, {0, 108}, {400, 34}), 24);
    // The name NextButton is looked up again by BuildClosingScreen, so renaming it here means
    // changing it there too.
    const Foot foot = MakeFoot(complete.panel, hud.ui, "NextButton", "NEXT", "UIManager.BTNclickNextlevel()",
                               ui::Call<&UIManager::BTNclickNextlevel>(hud.ui));
    // The two arguments differ here: NEXT comes first and MENU second. The screen is kept in the
    // Hud, unlike those of the other dialogs.
    hud.completeScreen = ui::MakeScreen(complete.panel, foot.onward, foot.menu);
    hud.ui->LevelCompletePanel = complete.panel;
}

void BuildFailed(Hud& hud) {
    // This popup has no way on, so it does not use MakeFoot: RESTART takes the confirming place on
    // the right at x = 150 and MENU sits at -150.
    const LevelPopup failed(hud, "LevelFailedPanel", {700, 320});
    ui::MakeText(failed.box, "Title", "LEVEL FAILED", Placement::At(ui::kTop, {0, -30}, {640, 90}), 52,
                 Text::Align::MiddleCenter, palette::kDanger);
    // What ended it.
    hud.ui->LevelFailedReason = ui::MakeText(failed.box, "Reason", "", Placement::At(ui::kCenter, {0, 10}, {640, 50}), 32);
    platform::Button* retry = RestartButton(failed.panel, hud.ui, {150, -100}, palette::kConfirm);
    ui::MakeScreen(failed.panel, retry, MenuButton(failed.panel, hud.ui, {-150, -100}));
    hud.ui->LevelFailedPanel = failed.panel;
}

// The component is added to the play panel and merely points at its box, so the box can be hidden
// without disabling the code that updates it. The kill counter and the marker are set up the same
// way.
void BuildSpeedometer(GameObject* play, platform::vehicles::VehicleEntry* entry) {
    // On the 1280 wide reference the box spans 530 to 750. The parking bar spans 295 to 495 and
    // the Shift button begins at 800, so the bottom row has little room for wider boxes.
    platform::Image* box = ui::MakeImage(play, "Speedometer", Placement::At(ui::kBottom, {0, 16}, {220, 70}), kDisplay, false);
    GameObject* go = box->gameObject();
    auto* meter = play->AddComponent<gameplay::Speedometer>();
    meter->entry = entry;
    meter->display = go;
    meter->value = ui::MakeText(go, "Value", "0", Placement::At(ui::kLeft, {10, 6}, {120, 52}), 44, Text::Align::MiddleRight);
    ui::MakeText(go, "Unit", "km/h", Placement::At(ui::kRight, {-12, 6}, {74, 40}), 22, Text::Align::MiddleLeft);
    platform::Image* bar = ui::MakeImage(go, "Bar", Placement::At(ui::kBottom, {0, 6}, {196, 6}), palette::kGoal);
    bar->type = platform::Image::Type::Filled;
    bar->fillAmount = 0;
    meter->bar = bar;
}

void BuildKillCounter(GameObject* play) {
    // Shares the top strip with the countdown: this box spans 340 to 540 on the 1280 wide
    // reference and the countdown 550 to 730, a gap of 10.
    platform::Image* box = ui::MakeImage(play, "KillCounter", Placement::At(ui::kTop, {-200, -ui::kBannerStrip}, {200, 60}), kDisplay, false);
    auto* counter = play->AddComponent<gameplay::KillCounter>();
    counter->display = box->gameObject();
    ui::MakeText(box->gameObject(), "Caption", "ENEMIES", Placement::At(ui::kLeft, {10, 0}, {100, 40}), 18,
                 Text::Align::MiddleLeft, palette::kTitle);
    counter->value = ui::MakeText(box->gameObject(), "Value", "0 / 0", Placement::At(ui::kRight, {-10, 0}, {90, 50}), 30,
                                  Text::Align::MiddleRight);
}

void BuildMinimap(GameObject* play, const platform::vehicles::RoadNetwork& network, glm::vec2 worldMin, glm::vec2 worldMax,
                  platform::Transform* player, platform::vehicles::VehicleEntry* entry) {
    // Reaches from 100 to 300 below the top edge. That clears the pause and camera buttons, which
    // end at 86, and on a 720 high screen ends 10 above the vehicle button, whose top is at 410
    // from the bottom.
    platform::Image* frame = ui::MakeImage(play, "Minimap", Placement::At(ui::kTopRight, {-16, -100}, {200, 200}),
                                           palette::kMapFrame);
    platform::Image* streets = ui::MakeImage(frame->gameObject(), "Streets", Placement::Stretch(4), Color::White());
    streets->sprite = platform::Sprite::Create(gameplay::Minimap::DrawStreets(network, worldMin, worldMax, 256));
    auto* map = frame->gameObject()->AddComponent<gameplay::Minimap>();
    map->map = streets->gameObject()->GetComponent<platform::RectTransform>();
    // These must be the same bounds that were passed to DrawStreets; otherwise the dots and the
    // drawn streets would use different scales.
    map->worldMin = worldMin;
    map->worldMax = worldMax;
    map->player = player;
    map->entry = entry;
    // Dots are children of the street image, so their positions are relative to the map and not to
    // the screen.
    auto dot = [&](const char* name, std::shared_ptr<platform::Sprite> sprite, float size) {
        platform::Image* d = ui::MakeImage(streets->gameObject(), name, Placement::At({0, 0}, {0, 0}, {size, size}), Color::White());
        d->sprite = std::move(sprite);
        d->preserveAspect = true;
        return d->gameObject()->GetComponent<platform::RectTransform>();
    };
    // Later dots are drawn over earlier ones, so the player's arrow stays visible when it stands
    // on the bay or the goal.
    map->bayDot = dot("Bay", sprites::Dot(palette::kBay), 16);
    map->goalDot = dot("Goal", sprites::Dot(palette::kGoal), 16);
    map->playerDot = dot("Player", sprites::Arrow({1, 1, 1, 1}), 26);
    // With the pivot in the middle, a dot's position means its centre. With the pivot at the lower
    // left, a 16 wide dot would appear 8 off and the 26 wide arrow 13 off.
    for (platform::RectTransform* rt : {map->bayDot.Get(), map->goalDot.Get(), map->playerDot.Get()}) rt->pivot = {0.5f, 0.5f};
}

void BuildMarker(GameObject* play, platform::Transform* player, platform::vehicles::VehicleEntry* entry) {
    // Anchored at the lower left corner, so positions count from there; the starting point 640,
    // 360 is the middle of the 1280 x 720 reference.
    GameObject* group = ui::MakeGroup(play, "GuidanceMarker", Placement::At({0, 0}, {640, 360}, {80, 80}), false);
    // Drawn first after the countdown (which stays child 0): under every display.
    group->transform()->SetSiblingIndex(1);
    auto* marker = play->AddComponent<gameplay::GuidanceMarker>();
    marker->marker = group->GetComponent<platform::RectTransform>();
    platform::Image* arrow = ui::MakeImage(group, "Arrow", Placement::Stretch(8), Color::White());
    arrow->sprite = icons::Arrow(0, 96);  // the drawn arrowhead, turned by the marker
    marker->arrow = arrow;
    // A sibling of the arrow and not its child, so turning the arrow leaves the distance text
    // upright.
    platform::Image* back = ui::MakeImage(group, "Distance", Placement::At(ui::kCenter, {0, -48}, {110, 30}), kDisplay);
    marker->label = back->gameObject()->GetComponent<platform::RectTransform>();
    marker->distance =
        ui::MakeText(back->gameObject(), "Text", "", Placement::Stretch(), 22, Text::Align::MiddleCenter, Color::White());
    marker->player = player;
    marker->entry = entry;
}

}  // namespace

// The UIManager must exist before the first panel, since the builders bind buttons to it and store
// their panels in it. The returned Hud holds plain pointers into the scene, so copying it copies
// no objects.
Hud BuildHud(GameControl* control) {
    Hud hud;
    hud.root = ui::MakeCanvas("HUD");
    auto* uim = hud.root->AddComponent<UIManager>();
    hud.root->AddComponent<platform::UiNavigator>();
    hud.ui = uim;

    platform::Button* pauseButton = BuildPlayPanel(hud);
    BuildControls(hud, control);
    // Completes the keys component with the button made one step earlier, before the component
    // existed.
    hud.keys->pause = pauseButton;

    // Tutorial overlays, one per tutorial level, shown by the level.
    hud.tutorials = ui::MakeGroup(hud.root, "Tutorials", Placement::Stretch());

    // The dialogs come after the play panel and the controls, so they are drawn over both when
    // open.
    BuildObjective(hud);
    BuildPause(hud);
    BuildComplete(hud);
    BuildFailed(hud);

    // Made after the dialogs, so the full-screen loading panel covers them as well.
    GameObject* loading = ui::MakePanel(hud.root, "LoadingPanel", Placement::Stretch(), palette::kLoading, false);
    ui::MakeText(loading, "LoadingText", "LOADING...", Placement::Stretch(), 48);
    uim->LoadingPanel = loading;

    // Sits just under the task rows: these end at 16 + 280 = 296 from the top, and this panel
    // starts at 300.
    GameObject* fps = ui::MakePanel(hud.root, "FPSPanel", Placement::At(ui::kTopLeft, {16, -300}, {140, 30}), palette::kBox, false);
    ui::MakeText(fps, "FPSText", "FPS", Placement::Stretch(), 20);
    uim->FPSPanel = fps;
    // Runs once the panels above are stored in the UIManager it is given.
    cash::AddHudCashDisplays(*uim);
    return hud;
}

void BuildDisplays(GameObject* play, const platform::vehicles::RoadNetwork& network, glm::vec2 worldMin, glm::vec2 worldMax,
                   platform::Transform* player, platform::vehicles::VehicleEntry* entry) {
    // The marker first: it passes under the displays, which stay readable.
    BuildMarker(play, player, entry);
    BuildSpeedometer(play, entry);
    BuildKillCounter(play);
    BuildMinimap(play, network, worldMin, worldMax, player, entry);
}

// `complete` must already have its NextButton as a child, so this runs after BuildHud. The
// parameter `ui` does not hide the namespace in calls such as ui::MakePopup, because a name before
// :: is looked up among namespaces and types, not variables.
void BuildClosingScreen(GameObject* root, GameObject* complete, gameplay::UIManager* ui) {
    // Created on `root` before the panel because the FINISH button below binds to it.
    auto* closing = root->AddComponent<gameplay::ClosingScreen>();
    GameObject* box = nullptr;
    GameObject* panel = ui::MakePopup(root, "ClosingPanel", {820, 420}, &box, palette::kClosingVeil);
    ui::MakeText(box, "Title", "THE CITY IS YOURS", Placement::At(ui::kTop, {0, -24}, {760, 80}), 56, Text::Align::MiddleCenter,
                 palette::kTitle);
    closing->summary = ui::MakeText(box, "Summary", "", Placement::At(ui::kCenter, {0, 20}, {720, 140}), 30);
    // Unlike the buttons of the other dialogs, this one is a child of the box, and scripts find it
    // under that path. It runs the same BTNclickNextlevel as NEXT.
    platform::Button* next =
        ui::MakeButton(box, "ContinueButton", "CONTINUE", Placement::Corner(ui::kBottomRight, {260, 76}),
                       "UIManager.BTNclickNextlevel()", ui::Call<&gameplay::UIManager::BTNclickNextlevel>(ui), palette::kConfirm);
    ui::MakeScreen(panel, next, next);
    closing->panel = panel;

    // The result may be null when there is no such child; the two uses below check for that, and
    // FINISH then gets a default placement.
    platform::Transform* nextButton = complete->transform()->Find("NextButton");
    closing->nextButton = nextButton ? nextButton->gameObject() : nullptr;
    // Where NEXT is.
    Placement at;
    if (auto* from = nextButton ? nextButton->gameObject()->GetComponent<platform::RectTransform>() : nullptr) {
        at.anchorMin = from->anchorMin;
        at.anchorMax = from->anchorMax;
        at.pivot = from->pivot;
        at.position = from->anchoredPosition;
        at.size = from->sizeDelta;
    }
    platform::Button* finish = ui::MakeButton(complete, "FinishButton", "FINISH", at, "ClosingScreen.Show()",
                                              ui::Call<&gameplay::ClosingScreen::Show>(closing), palette::kConfirm);
    // FINISH lies exactly over NEXT, so it starts inactive. ClosingScreen holds both objects and
    // can show one in place of the other.
    finish->gameObject()->SetActive(false);
    closing->finishButton = finish->gameObject();
}

}  // namespace scenes::hud
