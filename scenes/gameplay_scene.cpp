#include "scenes/gameplay_scene.h"

#include <memory>
#include <string>

#include "gameplay/ArrowLookAt.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/Level.h"
#include "gameplay/LevelManager.h"
#include "gameplay/ObjConvo.h"
#include "gameplay/SessionManager.h"
#include "gameplay/UIManager.h"
#include "platform/core/debug.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"
#include "scenes/scenes.h"
#include "scenes/ui_builder.h"

#ifndef CITYBUS_ASSETS_DIR
#define CITYBUS_ASSETS_DIR "assets"
#endif

namespace scenes {
namespace {

using gameplay::GamePlayManager;
using gameplay::Level;
using gameplay::LevelManager;
using gameplay::UIManager;
using platform::Color;
using platform::GameObject;
using platform::Ref;
using platform::Transform;
using ui::Placement;

// ---- Level files -------------------------------------------------------------

struct LevelCache {
    std::filesystem::path directory = std::filesystem::path(CITYBUS_ASSETS_DIR) / "levels";
    bool loaded = false;
    std::vector<LevelDef> levels;
};

LevelCache& Cache() {
    static LevelCache cache;
    return cache;
}

// ---- Placeholder geometry ------------------------------------------------------
// Boxes stand in for vehicles, people and markers until the city and the
// vehicle package bring their own.

struct Looks {
    struct Look {
        std::shared_ptr<platform::Mesh> mesh;
        std::shared_ptr<platform::Material> material;
    };
    Look bus{platform::Mesh::Box({2.6f, 3.2f, 11}), platform::Material::Create("Bus", {0.95f, 0.75f, 0.1f, 1})};
    Look car{platform::Mesh::Box({1.8f, 1.5f, 4.3f}), platform::Material::Create("Car", {0.8f, 0.15f, 0.15f, 1})};
    Look bike{platform::Mesh::Box({0.7f, 1.3f, 2}), platform::Material::Create("Bike", {0.2f, 0.2f, 0.25f, 1})};
    Look prop{platform::Mesh::Box({1, 1, 1}), platform::Material::Create("Prop", {0.95f, 0.45f, 0.1f, 1})};
    Look checkpoint{platform::Mesh::Box({10, 4, 0.6f}), platform::Material::Create("Checkpoint", {0.2f, 0.9f, 0.3f, 0.45f})};
    Look parking{platform::Mesh::Box({4, 0.05f, 13}), platform::Material::Create("Parking", {0.2f, 0.55f, 1, 0.5f})};
    Look person{platform::Mesh::Box({0.6f, 1.8f, 0.5f}), platform::Material::Create("Enemy", {0.6f, 0.2f, 0.7f, 1})};
    Look cue{platform::Mesh::Box({1.2f, 1.2f, 1.2f}), platform::Material::Create("Cue", {1, 0.95f, 0.2f, 0.8f})};
    Look stand{platform::Mesh::Box({30, 6, 8}), platform::Material::Create("Stand", {0.55f, 0.55f, 0.6f, 1})};
    Look cutscene{platform::Mesh::Box({2, 2, 2}), platform::Material::Create("Cutscene", {0.9f, 0.9f, 1, 0.6f})};
    Look arrow{platform::Mesh::Box({0.6f, 0.3f, 2.4f}), platform::Material::Create("Arrow", {1, 0.85f, 0, 1})};
    Look ground{platform::Mesh::Box({1500, 0.1f, 1500}), platform::Material::Create("Ground", {0.35f, 0.55f, 0.3f, 1})};
    Look road{platform::Mesh::Box({12, 0.02f, 720}), platform::Material::Create("Road", {0.25f, 0.25f, 0.27f, 1})};

    const Look& For(PropKind kind) const {
        switch (kind) {
            case PropKind::Bus: return bus;
            case PropKind::Car: return car;
            case PropKind::Bike: return bike;
            case PropKind::Prop: return prop;
        }
        return prop;
    }
};

void Place(GameObject* go, const Pose& pose) {
    go->transform()->SetPositionAndRotation(pose.position, platform::EulerToQuat(pose.rotation));
}

GameObject* MakeObject(const std::string& name, Transform* parent, const Pose& pose, bool active = true) {
    GameObject* go = active ? GameObject::Create(name, parent) : GameObject::CreateInactive(name, parent);
    Place(go, pose);
    return go;
}

// The pose is the footprint on the ground; the visible box ("Body") stands
// on it.
GameObject* MakeBox(const std::string& name, Transform* parent, const Pose& pose, const Looks::Look& look,
                    bool active = true) {
    GameObject* go = MakeObject(name, parent, pose, active);
    GameObject* body = GameObject::Create("Body", go->transform());
    body->transform()->SetLocalPosition({0, -look.mesh->boundsMin.y, 0});
    auto* renderer = body->AddComponent<platform::MeshRenderer>();
    renderer->mesh = look.mesh;
    renderer->sharedMaterial = look.material;
    return go;
}

// ---- HUD ---------------------------------------------------------------------

constexpr Color kPanelColor{0.05f, 0.07f, 0.12f, 0.85f};
constexpr Color kBoxColor{0.12f, 0.16f, 0.26f, 0.95f};
constexpr Color kRowColor{0.1f, 0.12f, 0.18f, 0.8f};
constexpr Color kGreen{0.2f, 0.7f, 0.3f, 1};
constexpr Color kRed{0.8f, 0.2f, 0.2f, 1};

struct Hud {
    GameObject* root = nullptr;
    UIManager* ui = nullptr;
    platform::Text* pauseText = nullptr;
    platform::Button* punch = nullptr;
    platform::Button* hitcar = nullptr;
    platform::Button* catchnthrow = nullptr;
    platform::Button* jump = nullptr;
    GameObject* parkingBar = nullptr;
    GameObject* userPortrait = nullptr;
    GameObject* bossPortrait = nullptr;
    GameObject* tutorials = nullptr;
};

// A task row: child 0 the target, 1 the count, 2 the caption, 3 the done mark.
GameObject* MakeTaskRow(GameObject* parent, const std::string& name, const std::string& caption, int slot) {
    const Placement at = Placement::At(ui::kTopLeft, {0, -slot * 46.0f}, {260, 40});
    platform::Image* row = ui::MakeImage(parent, name, at, kRowColor, false);
    GameObject* go = row->gameObject();
    platform::Text* target = ui::MakeText(go, "Target", "0", Placement::At(ui::kRight, {-40, 0}, {40, 36}), 24,
                                          platform::Text::Align::MiddleLeft);
    ui::MakeText(target->gameObject(), "Slash", "/", Placement::At(ui::kLeft, {-18, 0}, {16, 36}), 24);
    ui::MakeText(go, "Count", "0", Placement::At(ui::kRight, {-100, 0}, {44, 36}), 24,
                 platform::Text::Align::MiddleRight);
    ui::MakeText(go, "Caption", caption, Placement::At(ui::kLeft, {10, 0}, {140, 36}), 22,
                 platform::Text::Align::MiddleLeft);
    ui::MakeImage(go, "Done", Placement::At(ui::kRight, {-6, 0}, {28, 28}), kGreen, false);
    return go;
}

Hud BuildHud() {
    Hud hud;
    hud.root = ui::MakeCanvas("HUD");
    auto* uim = hud.root->AddComponent<UIManager>();
    hud.ui = uim;
    using platform::Text;

    // In play: countdown (child 0), pause button, task rows, parking bar.
    GameObject* play = ui::MakeGroup(hud.root, "GamePlayPanel", Placement::Stretch());
    platform::Image* timer = ui::MakeImage(play, "TimerDisplay", Placement::At(ui::kTop, {0, -12}, {180, 60}), kBoxColor);
    ui::MakeText(timer->gameObject(), "TimerText", "0", Placement::Stretch(), 40);
    ui::MakeButton(play, "PauseButton", "II", Placement::At(ui::kTopRight, {-16, -16}, {70, 70}),
                   "UIManager.BTNclickGamePause()", ui::Call<&UIManager::BTNclickGamePause>(uim));
    GameObject* rows = ui::MakeGroup(play, "TaskRows", Placement::At(ui::kTopLeft, {16, -16}, {260, 280}));
    uim->TextBusHit = MakeTaskRow(rows, "TextBusHit", "Buses hit", 0);
    uim->TextCarhit = MakeTaskRow(rows, "TextCarhit", "Cars hit", 1);
    uim->TextBikeHit = MakeTaskRow(rows, "TextBikeHit", "Bikes hit", 2);
    uim->TextPunch = MakeTaskRow(rows, "TextPunch", "Punches", 3);
    uim->TextCatch = MakeTaskRow(rows, "TextCatch", "Throws", 4);
    uim->TextSnatch = MakeTaskRow(rows, "TextSnatch", "Vehicles left", 5);
    platform::Image* bar = ui::MakeImage(play, "ParkingBar", Placement::At(ui::kBottom, {0, 150}, {400, 26}), kGreen, false);
    bar->type = platform::Image::Type::Filled;
    bar->fillAmount = 0;
    ui::MakeText(bar->gameObject(), "Caption", "Parking", Placement::At(ui::kTop, {0, 26}, {400, 26}), 20);
    hud.parkingBar = bar->gameObject();
    uim->GamePlayPanel = play;

    // Driving and action controls; the controls bridge binds them.
    GameObject* controls = ui::MakeGroup(hud.root, "ControllerUI", Placement::Stretch());
    const Color pedal{0.25f, 0.25f, 0.3f, 0.8f};
    ui::MakeButton(controls, "SteerLeft", "<", Placement::At(ui::kBottomLeft, {30, 30}, {120, 120}), "", {}, pedal);
    ui::MakeButton(controls, "SteerRight", ">", Placement::At(ui::kBottomLeft, {170, 30}, {120, 120}), "", {}, pedal);
    ui::MakeButton(controls, "Accelerate", "GO", Placement::At(ui::kBottomRight, {-30, 30}, {120, 150}), "", {}, pedal);
    ui::MakeButton(controls, "Reverse", "R", Placement::At(ui::kBottomRight, {-170, 30}, {110, 110}), "", {}, pedal);
    ui::MakeButton(controls, "HandBrake", "P", Placement::At(ui::kBottomRight, {-300, 30}, {90, 90}), "", {}, pedal);
    ui::MakeButton(controls, "CameraSwitch", "CAM", Placement::At(ui::kTopRight, {-100, -16}, {70, 70}), "", {}, pedal);
    ui::MakeButton(controls, "GetInVehicle", "IN", Placement::At(ui::kRight, {-30, 40}, {90, 90}), "", {}, kGreen)
        ->gameObject()
        ->SetActive(false);
    ui::MakeButton(controls, "GetOutVehicle", "OUT", Placement::At(ui::kRight, {-30, -60}, {90, 90}), "", {}, pedal);
    hud.punch = ui::MakeButton(controls, "Punch", "PUNCH", Placement::At(ui::kBottomRight, {-30, 200}, {100, 100}), "", {}, kRed);
    hud.hitcar = ui::MakeButton(controls, "HitCar", "HIT", Placement::At(ui::kBottomRight, {-140, 200}, {100, 100}), "", {}, kRed);
    hud.catchnthrow =
        ui::MakeButton(controls, "CatchnThrow", "CATCH", Placement::At(ui::kBottomRight, {-250, 200}, {100, 100}), "", {}, kRed);
    hud.jump = ui::MakeButton(controls, "Jump", "JUMP", Placement::At(ui::kBottomRight, {-360, 200}, {100, 100}), "", {}, pedal);
    uim->ControllerUI = controls;

    // Tutorial overlays, one per tutorial level, shown by the level.
    hud.tutorials = ui::MakeGroup(hud.root, "Tutorials", Placement::Stretch());

    // Objective: Dialog (child 0) holds the text (its child 0) and portraits.
    GameObject* objective = ui::MakePanel(hud.root, "ObjectivePanel", Placement::Stretch(), {0, 0, 0, 0.55f}, false);
    GameObject* dialog = ui::MakePanel(objective, "Dialog", Placement::At(ui::kCenter, {0, 20}, {820, 300}), kBoxColor);
    ui::MakeText(dialog, "ObjectiveText", "", Placement::At(ui::kCenter, {80, 10}, {600, 240}), 30);
    hud.userPortrait =
        ui::MakeImage(dialog, "UserPortrait", Placement::At(ui::kLeft, {20, 0}, {140, 180}), {0.3f, 0.6f, 0.9f, 1})
            ->gameObject();
    hud.bossPortrait =
        ui::MakeImage(dialog, "BossPortrait", Placement::At(ui::kLeft, {20, 0}, {140, 180}), {0.85f, 0.4f, 0.2f, 1}, false)
            ->gameObject();
    ui::MakeButton(objective, "CloseButton", "OK", Placement::At(ui::kCenter, {0, -190}, {200, 70}),
                   "UIManager.ExitObjectivePanel()", ui::Call<&UIManager::ExitObjectivePanel>(uim), kGreen);
    uim->ObjectivePanel = objective;

    // Pause: Box (child 0) with the title and the current leg's line 0.
    GameObject* pause = ui::MakePanel(hud.root, "PausePanel", Placement::Stretch(), kPanelColor, false);
    GameObject* pauseBox = ui::MakePanel(pause, "Box", Placement::At(ui::kCenter, {0, 80}, {700, 220}), kBoxColor);
    ui::MakeText(pauseBox, "Title", "PAUSED", Placement::At(ui::kTop, {0, -16}, {600, 60}), 44);
    hud.pauseText = ui::MakeText(pauseBox, "PauseText", "", Placement::At(ui::kBottom, {0, 20}, {640, 120}), 26);
    ui::MakeButton(pause, "ResumeButton", "RESUME", Placement::At(ui::kCenter, {0, -90}, {260, 70}),
                   "UIManager.BTNclickResumeGame()", ui::Call<&UIManager::BTNclickResumeGame>(uim), kGreen);
    ui::MakeButton(pause, "RestartButton", "RESTART", Placement::At(ui::kCenter, {-280, -180}, {240, 64}),
                   "UIManager.BTNclickRestartLevel()", ui::Call<&UIManager::BTNclickRestartLevel>(uim));
    ui::MakeButton(pause, "MainMenuButton", "MENU", Placement::At(ui::kCenter, {280, -180}, {240, 64}),
                   "UIManager.BTNclickMainMenu()", ui::Call<&UIManager::BTNclickMainMenu>(uim));
    uim->PausePanel = pause;

    // Level complete: RewardBox (child 0) holds the reward text (its child 0).
    GameObject* complete = ui::MakePanel(hud.root, "LevelCompletePanel", Placement::Stretch(), kPanelColor, false);
    GameObject* rewardBox = ui::MakePanel(complete, "RewardBox", Placement::At(ui::kCenter, {0, 80}, {600, 240}), kBoxColor);
    ui::MakeText(rewardBox, "RewardText", "0", Placement::At(ui::kBottom, {0, 30}, {400, 90}), 64, Text::Align::MiddleCenter,
                 {1, 0.85f, 0.2f, 1});
    ui::MakeText(rewardBox, "Title", "LEVEL COMPLETE", Placement::At(ui::kTop, {0, -16}, {560, 70}), 48);
    ui::MakeButton(complete, "NextButton", "NEXT", Placement::At(ui::kCenter, {0, -110}, {280, 76}),
                   "UIManager.BTNclickNextlevel()", ui::Call<&UIManager::BTNclickNextlevel>(uim), kGreen);
    ui::MakeButton(complete, "RestartButton", "RESTART", Placement::At(ui::kCenter, {-280, -210}, {240, 64}),
                   "UIManager.BTNclickRestartLevel()", ui::Call<&UIManager::BTNclickRestartLevel>(uim));
    ui::MakeButton(complete, "MainMenuButton", "MENU", Placement::At(ui::kCenter, {280, -210}, {240, 64}),
                   "UIManager.BTNclickMainMenu()", ui::Call<&UIManager::BTNclickMainMenu>(uim));
    uim->LevelCompletePanel = complete;

    GameObject* failed = ui::MakePanel(hud.root, "LevelFailedPanel", Placement::Stretch(), kPanelColor, false);
    GameObject* failedBox = ui::MakePanel(failed, "Box", Placement::At(ui::kCenter, {0, 80}, {600, 200}), kBoxColor);
    ui::MakeText(failedBox, "Title", "LEVEL FAILED", Placement::Stretch(), 52, Text::Align::MiddleCenter, kRed);
    ui::MakeButton(failed, "RestartButton", "RESTART", Placement::At(ui::kCenter, {-160, -120}, {260, 76}),
                   "UIManager.BTNclickRestartLevel()", ui::Call<&UIManager::BTNclickRestartLevel>(uim), kGreen);
    ui::MakeButton(failed, "MainMenuButton", "MENU", Placement::At(ui::kCenter, {160, -120}, {260, 76}),
                   "UIManager.BTNclickMainMenu()", ui::Call<&UIManager::BTNclickMainMenu>(uim));
    uim->LevelFailedPanel = failed;

    GameObject* loading = ui::MakePanel(hud.root, "LoadingPanel", Placement::Stretch(), {0.02f, 0.02f, 0.05f, 1}, false);
    ui::MakeText(loading, "LoadingText", "LOADING...", Placement::Stretch(), 48);
    uim->LoadingPanel = loading;

    GameObject* fps = ui::MakePanel(hud.root, "FPSPanel", Placement::At(ui::kBottomLeft, {10, 10}, {140, 36}), kBoxColor, false);
    ui::MakeText(fps, "FPSText", "FPS", Placement::Stretch(), 20);
    uim->FPSPanel = fps;
    return hud;
}

// ---- Levels --------------------------------------------------------------------

std::string TwoDigits(int i) { return (i < 10 ? "0" : "") + std::to_string(i); }

void BuildLeg(const LevelDef& def, size_t index, Transform* levelRoot, const Looks& looks, Level::CarsData& leg) {
    const LegDef& src = def.levelthing[index];
    GameObject* group = GameObject::Create("Leg" + std::to_string(index), levelRoot);
    leg.Name = src.Name;
    leg.Player = MakeBox("Vehicle", group->transform(), src.Player.pose, looks.For(src.Player.kind));
    GameObject* start = MakeObject("StartPoint", group->transform(), src.StartingPoint.pose);
    for (size_t i = 0; i < src.StartingPoint.children.size(); ++i)
        MakeObject("Pose" + std::to_string(i), start->transform(), src.StartingPoint.children[i]);
    leg.StartingPoint = start;
    GameObject* parking = MakeObject("ParkingPoint", group->transform(), src.ParkingPoint);
    parking->tag = "tagParking";
    leg.ParkingPoint = parking;
    if (src.Prntcheckpoints) {
        // The first leg's route is shown from the start; a later leg's when
        // it begins. Only the next checkpoint of a route is visible.
        GameObject* route = MakeObject("Checkpoints", group->transform(), {}, index == 0);
        for (size_t i = 0; i < src.Prntcheckpoints->size(); ++i)
            MakeBox("Checkpoint" + std::to_string(i), route->transform(), (*src.Prntcheckpoints)[i], looks.checkpoint,
                    i == 0)
                ->tag = "tagCheckpoint";
        leg.Prntcheckpoints = route->transform();
    }
    leg.useObjBefore = src.useObjBefore;
    leg.Objectives = src.Objectives;
    leg.useCutscene = src.useCutscene;
    leg.CutsCenetime = src.CutsCenetime;
    leg.playCutscenelast = src.playCutscenelast;
    if (src.Cutscene) leg.Cutscene = MakeBox("Cutscene", group->transform(), *src.Cutscene, looks.cutscene, false)->transform();
    leg.useMoveExtrathings = src.useMoveExtrathings;
    for (size_t i = 0; i < src.extrathings.size(); ++i)
        leg.extrathings.emplace_back(MakeBox("Extra" + std::to_string(i), group->transform(), src.extrathings[i].pose,
                                             looks.For(src.extrathings[i].kind)));
}

LevelManager::levels BuildLevel(const LevelDef& def, int index, const Looks& looks, const Hud& hud) {
    LevelManager::levels record;
    record.Name = def.Name;
    record.useTime = def.useTime;
    record.time = def.time;
    record.useObjective = def.useObjective;
    record.Objective = def.Objective;
    record.HaveCutscene = def.HaveCutscene;
    record.CutsceneTime = def.CutsceneTime;
    record.PlayOnLast = def.PlayOnLast;
    if (!def.loaded) return record;  // reported when the file was read

    GameObject* root = GameObject::CreateInactive("Level_" + TwoDigits(index));
    record.level = root;
    Transform* t = root->transform();
    auto* level = root->AddComponent<Level>();
    level->UseTutorial = def.UseTutorial;
    level->VehicleDriveActive = def.VehicleDriveActive;
    level->jump = def.jump;
    level->CatchPublic = def.CatchPublic;
    level->Carhit = def.Carhit;
    level->punchpublic = def.punchpublic;
    level->usehitBike = def.usehitBike;
    level->usehitCar = def.usehitCar;
    level->usehitBus = def.usehitBus;
    level->usepublicPunch = def.usepublicPunch;
    level->usepublicCatch = def.usepublicCatch;
    level->useSnatchCar = def.useSnatchCar;
    level->bikehits = def.bikehits;
    level->carhits = def.carhits;
    level->bushits = def.bushits;
    level->publicpunch = def.publicpunch;
    level->publicCatch = def.publicCatch;
    level->Snatching = def.Snatching;
    level->_ColorHitCompletion = def._ColorHitCompletion;

    if (def.Tutorial) {
        GameObject* overlay = ui::MakePanel(hud.tutorials, root->name, Placement::At(ui::kTop, {0, -86}, {640, 96}),
                                            {0.05f, 0.1f, 0.2f, 0.75f}, false);
        ui::MakeText(overlay, "TutorialText", *def.Tutorial, Placement::Stretch(8), 24);
        level->Tutorial = overlay;
    }
    const std::pair<const std::optional<Pose>*, Ref<GameObject> Level::*> cues[] = {
        {&def.Indications, &Level::Indications},         {&def.Indications2, &Level::Indications2},
        {&def.IndicationKick, &Level::IndicationKick},   {&def.IndicationCatch, &Level::IndicationCatch},
        {&def.IndicationPunch, &Level::IndicationPunch}, {&def.IndicationSnatch, &Level::IndicationSnatch},
    };
    const char* cueNames[] = {"Indications", "Indications2", "IndicationKick", "IndicationCatch", "IndicationPunch",
                              "IndicationSnatch"};
    for (size_t i = 0; i < std::size(cues); ++i)
        if (*cues[i].first) level->*cues[i].second = MakeBox(cueNames[i], t, **cues[i].first, looks.cue, false);

    level->ParkingSprite = MakeBox("ParkingMarker", t, {}, looks.parking);
    level->levelthing.resize(def.levelthing.size());
    for (size_t i = 0; i < def.levelthing.size(); ++i) BuildLeg(def, i, t, looks, level->levelthing[i]);
    for (int leg : def.CVehicle)
        level->CVehicle.emplace_back(level->levelthing[static_cast<size_t>(leg)].Player->transform());

    level->useUpperStands = def.useUpperStands;
    if (def.UpperStand) level->UpperStand = MakeBox("UpperStand", t, *def.UpperStand, looks.stand);
    level->KillEnemy = def.KillEnemy;
    if (!def.Enemies.empty()) {
        GameObject* enemies = GameObject::Create("Enemies", t);
        for (size_t i = 0; i < def.Enemies.size(); ++i)
            level->Enemies.emplace_back(
                MakeBox("Enemy" + std::to_string(i), enemies->transform(), def.Enemies[i], looks.person)->transform());
    }
    if (def.Cutscene) record.Cutscene = MakeBox("ClosingCutscene", t, *def.Cutscene, looks.cutscene, false);
    return record;
}

void BuildWorld(const Looks& looks, const LevelDef* current) {
    // Roads every 60 m along x and z through the origin, until the city
    // brings its own.
    GameObject* ground = MakeBox("Ground", nullptr, {{0, -0.1f, 0}, {0, 0, 0}}, looks.ground);
    GameObject* roads = GameObject::Create("Roads", ground->transform());
    for (int i = -6; i <= 6; ++i) {
        MakeBox("RoadZ" + std::to_string(i), roads->transform(), {{i * 60.0f, 0, 0}, {0, 0, 0}}, looks.road);
        MakeBox("RoadX" + std::to_string(i), roads->transform(), {{0, 0, i * 60.0f}, {0, 90, 0}}, looks.road);
    }

    GameObject* light = GameObject::Create("Directional Light");
    light->AddComponent<platform::Light>();
    light->transform()->SetEulerAngles({50, -30, 0});

    // Behind and above the first leg's start, facing along it.
    GameObject* camera = GameObject::Create("Main Camera");
    camera->tag = "MainCamera";
    camera->AddComponent<platform::Camera>();
    Pose start;
    if (current && current->loaded && !current->levelthing.empty()) start = current->levelthing.front().StartingPoint.pose;
    const glm::quat facing = platform::EulerToQuat(start.rotation);
    const glm::vec3 forward = facing * glm::vec3(0, 0, 1);
    camera->transform()->SetPosition(start.position - forward * 16.0f + glm::vec3(0, 8, 0));
    camera->transform()->LookAt(start.position + forward * 10.0f);
}

}  // namespace

void SetLevelsDirectory(const std::filesystem::path& directory) {
    Cache().directory = directory;
    Cache().loaded = false;
    Cache().levels.clear();
}

const std::filesystem::path& LevelsDirectory() { return Cache().directory; }

const std::vector<LevelDef>& GameplayLevels() {
    LevelCache& cache = Cache();
    if (!cache.loaded) {
        std::vector<LevelDiagnostic> diagnostics;
        cache.levels = LoadLevelFiles(cache.directory, kLevelCount, diagnostics);
        for (const LevelDiagnostic& d : diagnostics) {
            if (d.error) platform::Debug::LogError(d.message);
            else platform::Debug::LogWarning(d.message);
        }
        cache.loaded = true;
    }
    return cache.levels;
}

void BuildGameplayScene(const std::vector<LevelDef>& levels) {
    // A restart from the pause panel arrives with game time stopped; the new
    // level starts running (its opening objective may pause it again).
    platform::Time::SetTimeScale(1);

    const Looks looks;
    const int current = gameplay::SessionManager::CurrentLevel;
    const LevelDef* currentDef =
        current >= 0 && static_cast<size_t>(current) < levels.size() ? &levels[static_cast<size_t>(current)] : nullptr;
    BuildWorld(looks, currentDef);

    const Hud hud = BuildHud();

    GameObject* managerObject = GameObject::Create("GameManager");
    auto* manager = managerObject->AddComponent<GamePlayManager>();
    manager->mUImanager = hud.ui;
    manager->PauseText = hud.pauseText;
    manager->punch = hud.punch;
    manager->hitcar = hud.hitcar;
    manager->CatchnThrow = hud.catchnthrow;
    manager->Jump = hud.jump;
    manager->ParkingImage = hud.parkingBar;
    auto* convo = managerObject->AddComponent<gameplay::ObjConvo>();
    convo->user = hud.userPortrait;
    convo->boss = hud.bossPortrait;

    GameObject* arrow = MakeBox("GuidanceArrow", nullptr, {{0, 4, 0}, {0, 0, 0}}, looks.arrow);
    arrow->AddComponent<gameplay::ArrowLookAt>();

    GameObject* levelManagerObject = GameObject::Create("LevelManager");
    auto* levelManager = levelManagerObject->AddComponent<LevelManager>();
    manager->mLevelthings = levelManager;
    for (size_t i = 0; i < levels.size(); ++i)
        levelManager->LevelData.push_back(BuildLevel(levels[i], static_cast<int>(i), looks, hud));
}

void RegisterGameplayScene(platform::Engine& engine) {
    engine.RegisterScene(kGameplayScene, [](platform::Scene&) { BuildGameplayScene(GameplayLevels()); });
}

}  // namespace scenes
