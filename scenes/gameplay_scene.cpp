#include "scenes/gameplay_scene.h"

#include <memory>
#include <string>

#include "gameplay/AIVehicleHit.h"
#include "gameplay/ArrowLookAt.h"
#include "gameplay/BusSelection.h"
#include "gameplay/CameraViewMemory.h"
#include "gameplay/CommonOnScreenControl.h"
#include "gameplay/DestroyGameObject.h"
#include "gameplay/DisableCOl.h"
#include "gameplay/DontDestroyCar.h"
#include "gameplay/DriverBot.h"
#include "gameplay/GameControl.h"
#include "gameplay/GameControlKeys.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/GuidanceMarker.h"
#include "gameplay/ClosingScreen.h"
#include "gameplay/HudControls.h"
#include "gameplay/LeveVehicles.h"
#include "gameplay/Level.h"
#include "gameplay/LevelDetail.h"
#include "gameplay/LevelManager.h"
#include "gameplay/LevelManagerm.h"
#include "gameplay/ObjConvo.h"
#include "gameplay/PlayerSensor.h"
#include "gameplay/PlayerThings.h"
#include "gameplay/PublicReaction.h"
#include "gameplay/SessionManager.h"
#include "gameplay/SignalController.h"
#include "gameplay/SignalNetworkLink.h"
#include "gameplay/UIManager.h"
#include "platform/core/debug.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/vehicles/vehicles.h"
#include "platform/vehicles/vehicle_models.h"
#include "frontend/ControlNames.h"
#include "frontend/ControlText.h"
#include "frontend/PlayerPrefz.h"
#include "platform/ui/navigation.h"
#include "scenes/hud_builder.h"
#include "scenes/icons.h"
#include "scenes/palette.h"
#include "scenes/cash_panel_builder.h"
#include "scenes/scenes.h"
#include "scenes/ui_builder.h"
#include "scenes/vehicle_catalog.h"

#ifndef CITYBUS_ASSETS_DIR
#define CITYBUS_ASSETS_DIR "assets"
#endif

namespace scenes {
namespace {

using gameplay::GameControl;
using gameplay::GamePlayManager;
using gameplay::Level;
using gameplay::LevelManager;
using gameplay::UIManager;
using platform::Color;
using platform::GameObject;
using platform::Ref;
using platform::Transform;
using ui::Placement;
namespace veh = platform::vehicles;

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

// ---- Looks -----------------------------------------------------------------------
// Markers, cues and props; vehicles, people and the city bring their own.

// The guidance arrow: a flat arrow pointing along +Z, 2.5 m long.
std::shared_ptr<platform::Mesh> ArrowMesh() {
    auto m = std::make_shared<platform::Mesh>();
    m->name = "Arrow";
    // Outline from the tip, clockwise seen from above.
    const std::vector<glm::vec2> outline = {{0, 1.25f}, {0.7f, 0.15f}, {0.25f, 0.15f}, {0.25f, -1.25f},
                                            {-0.25f, -1.25f}, {-0.25f, 0.15f}, {-0.7f, 0.15f}};
    const float half = 0.14f;
    // Faces are kept when their corners turn clockwise seen from outside.
    auto tri = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 n) {
        if (glm::dot(glm::cross(b - a, c - a), n) < 0) std::swap(b, c);
        const auto base = static_cast<uint32_t>(m->vertices.size());
        m->vertices.insert(m->vertices.end(), {a, b, c});
        m->normals.insert(m->normals.end(), {n, n, n});
        m->uvs.insert(m->uvs.end(), {{0, 0}, {0, 0}, {0, 0}});
        m->indices.insert(m->indices.end(), {base, base + 1, base + 2});
    };
    auto at = [&](size_t i, float y) { return glm::vec3(outline[i].x, y, outline[i].y); };
    for (float y : {half, -half}) {
        const glm::vec3 n(0, y > 0 ? 1 : -1, 0);
        tri(at(0, y), at(1, y), at(6, y), n);                                         // head
        tri(at(2, y), at(3, y), at(4, y), n), tri(at(2, y), at(4, y), at(5, y), n);  // shaft
    }
    for (size_t i = 0; i < outline.size(); ++i) {
        const size_t j = (i + 1) % outline.size();
        const glm::vec2 e = outline[j] - outline[i];
        const glm::vec3 n = glm::normalize(glm::vec3(e.y, 0, -e.x));
        tri(at(i, half), at(j, half), at(j, -half), n);
        tri(at(i, half), at(j, -half), at(i, -half), n);
    }
    m->RecalculateBounds();
    return m;
}

std::shared_ptr<platform::Material> Glowing(const std::string& name, Color color, float glow) {
    auto m = platform::Material::Create(name, color);
    m->emissionColor = {color.r * glow, color.g * glow, color.b * glow, 1};
    return m;
}

struct Looks {
    struct Look {
        std::shared_ptr<platform::Mesh> mesh;
        std::shared_ptr<platform::Material> material;
    };
    Look prop{platform::Mesh::Box({1, 1, 1}), platform::Material::Create("Prop", {0.95f, 0.45f, 0.1f, 1})};
    Look checkpoint{platform::Mesh::Box({10, 4, 0.6f}), platform::Material::Create("Checkpoint", {0.2f, 0.9f, 0.3f, 0.45f})};
    Look parking{platform::Mesh::Box({4, 0.05f, 13}), platform::Material::Create("Parking", {0.2f, 0.55f, 1, 0.5f})};
    Look cue{platform::Mesh::Box({1.2f, 1.2f, 1.2f}), platform::Material::Create("Cue", {1, 0.95f, 0.2f, 0.8f})};
    Look zone{platform::Mesh::Box({1, 0.05f, 1}), platform::Material::Create("Zone", {1, 0.95f, 0.2f, 0.35f})};
    Look stand{platform::Mesh::Box({30, 6, 8}), platform::Material::Create("Stand", {0.55f, 0.55f, 0.6f, 1})};
    Look cutscene{platform::Mesh::Box({2, 2, 2}), platform::Material::Create("Cutscene", {0.9f, 0.9f, 1, 0.6f})};
    Look arrow{ArrowMesh(), Glowing("Arrow", {1, 0.8f, 0.05f, 1}, 0.45f)};
};

// The city covers every level: roads every 60 m from -240 to 240 along x and z.
veh::CityDesc CityLayout() {
    veh::CityDesc desc;
    desc.roadsAlongZ = 9;
    desc.roadsAlongX = 9;
    desc.seed = 11;
    return desc;
}

// Parking zone on the marker: a square the player's centre must stand in,
// so that it holds whichever way the marker is turned.
constexpr glm::vec3 kBaySize{4.5f, 3, 4.5f};
// A checkpoint gate across both lanes of one direction.
constexpr glm::vec3 kGateSize{10, 4, 2};
constexpr float kOnFootSideOffset = 3;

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

// A trigger box standing on its object's origin.
void AddTrigger(GameObject* go, glm::vec3 size) {
    auto* box = go->AddComponent<platform::BoxCollider>();
    box->isTrigger = true;
    box->size = size;
    box->center = {0, size.y * 0.5f, 0};
}

// Builds `prefab` into a new object named `name`, as Instantiate would but
// inside the scene being built (woken with it).
GameObject* Build(const platform::Prefab& prefab, const std::string& name, Transform* parent, const Pose& pose,
                  bool active = true) {
    GameObject* go = MakeObject(name, parent, pose, active);
    prefab.build(*go);
    return go;
}

veh::VehicleKind KindOf(PropKind kind) {
    switch (kind) {
        case PropKind::Car: return veh::VehicleKind::Car;
        case PropKind::Bike: return veh::VehicleKind::Bike;
        default: return veh::VehicleKind::Bus;
    }
}

platform::MeshRenderer* RendererOf(GameObject& root, int child) {
    if (root.transform()->childCount() <= child) return nullptr;
    return root.transform()->GetChild(child)->gameObject()->GetComponentInChildren<platform::MeshRenderer>(true);
}

// ---- The world: city, signals, player, traffic ----------------------------------

struct World {
    veh::City city;
    veh::VehicleCamera* camera = nullptr;
    veh::WalkingCharacter* character = nullptr;
    veh::VehicleEntry* entry = nullptr;
    veh::TrafficManager* traffic = nullptr;
    GameObject* hands = nullptr;
};

void BuildSignals(World& w) {
    w.city.signals->cycle = false;
    GameObject* go = GameObject::Create("SignalController", w.city.root->transform());
    auto lamps = [&](gameplay::SignalController* s, const veh::SignalLamps& l) {
        s->redMat = l.red;
        s->yellowMat = l.yellow;
        s->greenMat = l.green;
        s->redMatColorOn = {1, 0.12f, 0.1f, 1};
        s->yellowMatColorOn = {1, 0.85f, 0.1f, 1};
        s->greenMatColorOn = {0.15f, 1, 0.3f, 1};
        s->redMatColorOff = s->yellowMatColorOff = s->greenMatColorOff = Color::Black();
    };
    auto* along = go->AddComponent<gameplay::SignalController>();
    lamps(along, w.city.lamps[0]);
    auto* crossing = go->AddComponent<gameplay::SignalController>();
    lamps(crossing, w.city.lamps[1]);
    crossing->SetEnabled(false);  // shows the crossing group; the link drives it
    auto* link = go->AddComponent<gameplay::SignalNetworkLink>();
    link->controller = along;
    link->crossing = crossing;
    link->network = w.city.network;
    link->group = 0;
    link->crossGroup = 1;
}

// Traffic templates with the game's reactions: strikes count, far traffic
// is cleared.
// The level's mix of traffic: each kind as often as its weight says, in
// a few paints.
std::vector<platform::Prefab> TrafficVehicles(const LevelDef::TrafficMix& mix) {
    constexpr Color kCarPaint[] = {{0.8f, 0.15f, 0.12f, 1}, {0.15f, 0.35f, 0.75f, 1}, {0.9f, 0.9f, 0.88f, 1}};
    constexpr Color kBikePaint[] = {{0.1f, 0.1f, 0.12f, 1}, {0.75f, 0.75f, 0.78f, 1}};
    std::vector<platform::Prefab> out;
    for (int i = 0; i < mix.car; ++i) out.push_back(veh::AiVehiclePrefab(veh::VehicleKind::Car, kCarPaint[i % 3]));
    for (int i = 0; i < mix.bus; ++i) out.push_back(veh::AiVehiclePrefab(veh::VehicleKind::Bus, {0.95f, 0.65f, 0.1f, 1}));
    for (int i = 0; i < mix.bike; ++i) out.push_back(veh::AiVehiclePrefab(veh::VehicleKind::Bike, kBikePaint[i % 2]));
    return out;
}

veh::TrafficPrefabs GameTraffic(const Ref<veh::TrafficManager>& traffic, const LevelDef::TrafficMix& mix) {
    veh::TrafficPrefabs base = veh::DefaultTrafficPrefabs();
    base.vehicles = TrafficVehicles(mix);
    veh::TrafficPrefabs out;
    for (const platform::Prefab& p : base.vehicles)
        out.vehicles.push_back({p.name, [p, traffic](GameObject& root) {
                                    p.build(root);
                                    root.AddComponent<gameplay::AIVehicleHit>();
                                    auto* cleanup = root.AddComponent<gameplay::DestroyGameObject>();
                                    cleanup->myRoot = &root;
                                    cleanup->myBody = RendererOf(root, 0);
                                    cleanup->vehicle = true;
                                    cleanup->traffic = traffic;
                                }});
    for (const platform::Prefab& p : base.pedestrians)
        out.pedestrians.push_back({p.name, [p, traffic](GameObject& root) {
                                       p.build(root);
                                       root.AddComponent<gameplay::PublicReaction>();
                                       auto* cleanup = root.AddComponent<gameplay::DestroyGameObject>();
                                       cleanup->myRoot = &root;
                                       cleanup->myBody = RendererOf(root, 0);
                                       cleanup->human = true;
                                       cleanup->traffic = traffic;
                                   }});
    return out;
}

Pose StartPose(const LevelDef* current) {
    if (current && current->loaded && !current->levelthing.empty()) return current->levelthing.front().StartingPoint.pose;
    return {};
}

World BuildWorld(const LevelDef* current) {
    World w;
    w.city = veh::BuildCity(CityLayout());
    BuildSignals(w);

    GameObject* light = GameObject::Create("Directional Light");
    light->AddComponent<platform::Light>();
    light->transform()->SetEulerAngles({50, -30, 0});

    // The player starts beside the first leg's start point (seated there,
    // unless the level is played on foot).
    const Pose start = StartPose(current);
    const glm::quat facing = platform::EulerToQuat(start.rotation);
    const glm::vec3 forward = facing * glm::vec3(0, 0, 1);
    const glm::vec3 left = facing * glm::vec3(-1, 0, 0);
    GameObject* player = Build(veh::PlayerCharacterPrefab(), "Player", nullptr,
                               {start.position + left * kOnFootSideOffset + glm::vec3(0, 0.05f, 0), start.rotation});
    w.character = player->GetComponent<veh::WalkingCharacter>();
    // The punch and hit zones go off again after a while, whatever switched them on.
    auto* zonesOff = player->AddComponent<gameplay::DisableCOl>();
    for (const char* zone : {"PunchZone", "HitZone"})
        if (Transform* t = player->transform()->Find(zone))
            if (auto* sphere = t->gameObject()->GetComponent<platform::SphereCollider>()) zonesOff->PunchCOllider.emplace_back(sphere);
    // The carried figures, by pedestrian kind, in the hands (the hold zone).
    if (Transform* hold = player->transform()->Find("HoldZone")) {
        w.hands = hold->gameObject();
        for (int kind = 0; kind < 6; ++kind) {
            GameObject* figure = GameObject::CreateInactive("Carried" + std::to_string(kind), hold);
            figure->transform()->SetLocalPosition({0, -0.6f, 0.2f});
            figure->transform()->SetLocalRotation(platform::EulerToQuat({-70, 0, 0}));
            veh::BuildFigure(*figure, kind, false);
        }
    }

    GameObject* camera = GameObject::Create("Main Camera");
    camera->tag = "MainCamera";
    auto* view = camera->AddComponent<platform::Camera>();
    // The far end of the city fades into the haze; beyond the fog nothing is drawn.
    view->fog = true;
    view->fogColor = view->backgroundColor;
    view->farClipPlane = 650;
    w.camera = camera->AddComponent<veh::VehicleCamera>();
    w.camera->target = player->transform();
    camera->AddComponent<gameplay::CameraViewMemory>()->camera = w.camera;
    camera->transform()->SetPosition(start.position - forward * 12.0f + glm::vec3(0, 5, 0));
    camera->transform()->LookAt(start.position + forward * 10.0f);

    // Stays active while the player rides (the character is switched off then).
    GameObject* rig = GameObject::Create("PlayerRig");
    w.entry = rig->AddComponent<veh::VehicleEntry>();
    w.entry->character = w.character;
    w.entry->vehicleCamera = w.camera;
    if (auto* control = player->GetComponent<veh::PlayerCharacterControl>()) control->entry = w.entry;

    GameObject* sensor = GameObject::Create("PlayerSensor", rig->transform());
    auto* body = sensor->AddComponent<platform::Rigidbody>();
    body->isKinematic = true;
    body->useGravity = false;
    auto* sphere = sensor->AddComponent<platform::SphereCollider>();
    sphere->isTrigger = true;
    sphere->radius = 0.5f;
    sensor->AddComponent<gameplay::PlayerSensor>()->player = player->transform();
    sensor->AddComponent<gameplay::PlayerThings>();
    sensor->transform()->SetPosition(player->transform()->position() + glm::vec3(0, 1, 0));

    GameObject* trafficObject = GameObject::Create("Traffic");
    w.traffic = trafficObject->AddComponent<veh::TrafficManager>();
    w.traffic->player = player->transform();
    w.traffic->vehicleCamera = w.camera;
    w.traffic->network = w.city.network;
    const veh::TrafficPrefabs prefabs =
        GameTraffic(w.traffic, current && current->loaded ? current->trafficMix : LevelDef::TrafficMix{});
    w.traffic->vehiclePrefabs = prefabs.vehicles;
    w.traffic->pedestrianPrefabs = prefabs.pedestrians;
    if (current && current->loaded) {
        w.traffic->maxVehicles = current->trafficVehicles;
        w.traffic->maxPedestrians = current->trafficPedestrians;
    }
    // The game clears far traffic itself; spawning stays inside its distance.
    w.traffic->autoDespawn = false;
    w.traffic->spawnMaxDistance = 140;
    w.traffic->spawnsPerRound = 4;
    // Traffic may appear anywhere along a block, not only at its middle: a
    // new vehicle needs the road clear around it, and one spot per block
    // keeps the streets thin.
    for (veh::LaneNode& lane : w.city.network->lanes)
        if (lane.speedLimit >= CityLayout().laneSpeed && !lane.next.empty()) lane.spawnable = true;
    return w;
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
    GameObject* play = nullptr;
    gameplay::HudControls* controls = nullptr;
    GameObject* userPortrait = nullptr;
    GameObject* bossPortrait = nullptr;
    GameObject* tutorials = nullptr;
    gameplay::GameControlKeys* keys = nullptr;
    platform::NavigationScreen* completeScreen = nullptr;
};

// Marks `panel` as a menu screen: the keyboard and the gamepad move a focus
// over its buttons, starting on `first`; Backspace and B press `back`.
platform::NavigationScreen* Screen(GameObject* panel, platform::Button* first, platform::Button* back) {
    auto* screen = panel->AddComponent<platform::NavigationScreen>();
    screen->firstSelected = first;
    screen->backButton = back;
    return screen;
}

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

// A pedal: `down` while held, `up` on release.
platform::Button* MakeHoldButton(GameObject* parent, const std::string& name, const std::string& label,
                                 const Placement& at, const std::string& downName, std::function<void()> down,
                                 const std::string& upName, std::function<void()> up, Color color) {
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
    const Color pedal{0.25f, 0.25f, 0.3f, 0.8f};
    const Ref<GameControl> c = control;
    auto on = [c](auto fn) {
        return [c, fn] {
            if (GameControl* g = c.Get()) fn(*g);
        };
    };
    auto* keys = controls->AddComponent<gameplay::GameControlKeys>();
    hud.keys = keys;
    keys->steerLeft = MakeHoldButton(controls, "SteerLeft", Label(Action::SteerLeft), Placement::At(ui::kBottomLeft, {30, 30}, {120, 120}),
                                     "GameControl.VehicleSteer(-1)", on([](GameControl& g) { g.VehicleSteer(-1); }),
                                     "GameControl.VehicleSteer(0)", on([](GameControl& g) { g.VehicleSteer(0); }), pedal);
    keys->steerRight = MakeHoldButton(controls, "SteerRight", Label(Action::SteerRight), Placement::At(ui::kBottomLeft, {170, 30}, {120, 120}),
                                      "GameControl.VehicleSteer(1)", on([](GameControl& g) { g.VehicleSteer(1); }),
                                      "GameControl.VehicleSteer(0)", on([](GameControl& g) { g.VehicleSteer(0); }), pedal);
    // Laid out on the 1280 x 720 reference so that no two controls (nor the
    // displays of the in-play panel) overlap; a larger or wider window only
    // moves the corners apart.
    keys->accelerate =
        MakeHoldButton(controls, "Accelerate", Label(Action::Accelerate), Placement::At(ui::kBottomRight, {-30, 30}, {120, 150}),
                       "GameControl.VehicleAccelForward(1)", on([](GameControl& g) { g.VehicleAccelForward(1); }),
                       "GameControl.VehicleAccelForward(0)", on([](GameControl& g) { g.VehicleAccelForward(0); }), pedal);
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
    keys->cameraSwitch = ui::MakeButton(controls, "CameraSwitch", Label(Action::Camera), Placement::At(ui::kTopRight, {-100, -16}, {70, 70}),
                                        "GameControl.CameraSwitch()", ui::Call<&GameControl::CameraSwitch>(control), pedal);
    platform::Button* getIn =
        ui::MakeButton(controls, "GetInVehicle", Label(Action::GetInOut), Placement::At(ui::kBottomRight, {-30, 320}, {100, 90}),
                       "GameControl.GetInVehicle()", ui::Call<&GameControl::GetInVehicle>(control), kGreen);
    getIn->gameObject()->SetActive(false);
    keys->getIn = getIn;
    platform::Button* getOut =
        ui::MakeButton(controls, "GetOutVehicle", frontend::ControlNames::kGetOutLabel, Placement::At(ui::kBottomRight, {-30, 320}, {100, 90}),
                       "GameControl.GetOutVehicle()", ui::Call<&GameControl::GetOutVehicle>(control), pedal);
    getOut->gameObject()->SetActive(false);
    keys->getOut = getOut;
    control->getInVehicle = getIn->gameObject();
    control->getOutVehicle = getOut->gameObject();
    hud.punch = ui::MakeButton(controls, "Punch", Label(Action::Punch), Placement::At(ui::kBottomRight, {-30, 200}, {100, 100}),
                               "GameControl.Punchbtn()", ui::Call<&GameControl::Punchbtn>(control), kRed);
    hud.hitcar = ui::MakeButton(controls, "HitCar", "HIT", Placement::At(ui::kBottomRight, {-140, 200}, {100, 100}),
                                "GameControl.Punchbtn()", ui::Call<&GameControl::Punchbtn>(control), kRed);
    hud.catchnthrow =
        ui::MakeButton(controls, "CatchnThrow", Label(Action::CatchThrow), Placement::At(ui::kBottomRight, {-250, 200}, {100, 100}),
                       "GameControl.CatchingBTN()", ui::Call<&GameControl::CatchingBTN>(control), kRed);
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
    const std::pair<platform::Button*, When> roles[] = {
        {keys->steerLeft.Get(), When::Always},  {keys->steerRight.Get(), When::Always},
        {keys->accelerate.Get(), When::Always}, {keys->reverse.Get(), When::Always},
        {keys->cameraSwitch.Get(), When::Always}, {keys->handBrake.Get(), When::Driving},
        {keys->shift.Get(), When::Driving},     {getOut, When::Driving},
        {getIn, When::OnFoot},                  {hud.punch, When::OnFoot},
        {hud.hitcar, When::OnFoot},             {hud.catchnthrow, When::OnFoot},
        {hud.jump, When::OnFoot},               {hold, When::OnFoot},
    };
    for (const auto& [button, when] : roles) shown->controls.push_back({button, when, nullptr});
    // Holding is half of catching: it shows with the catch button.
    shown->controls.back().follows = hud.catchnthrow;
    hud.controls = shown;
}

Hud BuildHud(GameControl* control) {
    Hud hud;
    hud.root = ui::MakeCanvas("HUD");
    auto* uim = hud.root->AddComponent<UIManager>();
    hud.root->AddComponent<platform::UiNavigator>();
    hud.ui = uim;
    using platform::Text;

    // In play: countdown (child 0), pause button, task rows, parking bar.
    GameObject* play = ui::MakeGroup(hud.root, "GamePlayPanel", Placement::Stretch());
    platform::Image* timer = ui::MakeImage(play, "TimerDisplay", Placement::At(ui::kTop, {0, -ui::kBannerStrip}, {180, 60}), kBoxColor);
    ui::MakeText(timer->gameObject(), "TimerText", "0", Placement::Stretch(), 40);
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
    platform::Image* bar = ui::MakeImage(play, "ParkingBar", Placement::At(ui::kBottom, {-245, 22}, {200, 22}), kGreen, false);
    bar->type = platform::Image::Type::Filled;
    bar->fillAmount = 0;
    ui::MakeText(bar->gameObject(), "Caption", "Parking", Placement::At(ui::kTop, {0, 26}, {200, 26}), 20);
    hud.parkingBar = bar->gameObject();
    uim->GamePlayPanel = play;
    hud.play = play;

    BuildControls(hud, control);
    hud.keys->pause = pauseButton;

    // Tutorial overlays, one per tutorial level, shown by the level.
    hud.tutorials = ui::MakeGroup(hud.root, "Tutorials", Placement::Stretch());

    // Objective: Dialog (child 0) holds the text (its child 0) and portraits.
    // Dialogs keep their buttons inside their boxes, the confirming one on
    // the right (the buttons stay direct children of the panels, where the
    // driver bot and scripts find them).
    GameObject* objective = ui::MakePanel(hud.root, "ObjectivePanel", Placement::Stretch(), {0, 0, 0, 0.55f}, false);
    GameObject* dialog = ui::MakePanel(objective, "Dialog", Placement::At(ui::kCenter, {0, 0}, {860, 400}), kBoxColor);
    ui::MakeText(dialog, "ObjectiveText", "", Placement::At(ui::kCenter, {80, 40}, {600, 240}), 30);
    platform::Image* user = ui::MakeImage(dialog, "UserPortrait", Placement::At(ui::kLeft, {20, 40}, {140, 180}), Color::White());
    user->sprite = icons::Portrait(icons::Speaker::Driver);
    user->preserveAspect = true;
    hud.userPortrait = user->gameObject();
    platform::Image* boss =
        ui::MakeImage(dialog, "BossPortrait", Placement::At(ui::kLeft, {20, 40}, {140, 180}), Color::White(), false);
    boss->sprite = icons::Portrait(icons::Speaker::Boss);
    boss->preserveAspect = true;
    hud.bossPortrait = boss->gameObject();
    platform::Button* ok = ui::MakeButton(objective, "CloseButton", "OK", Placement::At(ui::kCenter, {310, -150}, {200, 70}),
                                          "UIManager.ExitObjectivePanel()", ui::Call<&UIManager::ExitObjectivePanel>(uim),
                                          palette::kConfirm);
    Screen(objective, ok, ok);
    uim->ObjectivePanel = objective;

    // Pause: Box (child 0) with the title and the current leg's line 0.
    GameObject* pause = ui::MakePanel(hud.root, "PausePanel", Placement::Stretch(), kPanelColor, false);
    GameObject* pauseBox = ui::MakePanel(pause, "Box", Placement::At(ui::kCenter, {0, 0}, {800, 420}), kBoxColor);
    ui::MakeText(pauseBox, "Title", "PAUSED", Placement::At(ui::kTop, {0, -16}, {600, 60}), 44, platform::Text::Align::MiddleCenter,
                 palette::kTitle);
    hud.pauseText = ui::MakeText(pauseBox, "PauseText", "", Placement::At(ui::kCenter, {0, 30}, {700, 140}), 26);
    hud.keys->resume = ui::MakeButton(pause, "ResumeButton", "RESUME", Placement::At(ui::kCenter, {250, -150}, {220, 70}),
                                      "UIManager.BTNclickResumeGame()", ui::Call<&UIManager::BTNclickResumeGame>(uim),
                                      palette::kConfirm);
    ui::MakeButton(pause, "RestartButton", "RESTART", Placement::At(ui::kCenter, {0, -150}, {220, 70}),
                   "UIManager.BTNclickRestartLevel()", ui::Call<&UIManager::BTNclickRestartLevel>(uim), palette::kCancel);
    ui::MakeButton(pause, "MainMenuButton", "MENU", Placement::At(ui::kCenter, {-250, -150}, {220, 70}),
                   "UIManager.BTNclickMainMenu()", ui::Call<&UIManager::BTNclickMainMenu>(uim), palette::kCancel);
    Screen(pause, hud.keys->resume.Get(), hud.keys->resume.Get());
    uim->PausePanel = pause;

    // Level complete: RewardBox (child 0) holds the reward text (its child 0).
    GameObject* complete = ui::MakePanel(hud.root, "LevelCompletePanel", Placement::Stretch(), kPanelColor, false);
    GameObject* rewardBox = ui::MakePanel(complete, "RewardBox", Placement::At(ui::kCenter, {0, 0}, {800, 440}), kBoxColor);
    ui::MakeText(rewardBox, "RewardText", "0", Placement::At(ui::kCenter, {0, 40}, {400, 90}), 64, Text::Align::MiddleCenter,
                 {1, 0.85f, 0.2f, 1});
    ui::MakeText(rewardBox, "Title", "LEVEL COMPLETE", Placement::At(ui::kTop, {0, -16}, {560, 70}), 48,
                 Text::Align::MiddleCenter, palette::kTitle);
    ui::MakeText(rewardBox, "RewardCaption", "CASH REWARD", Placement::At(ui::kCenter, {0, 108}, {400, 34}), 24);
    platform::Button* next = ui::MakeButton(complete, "NextButton", "NEXT", Placement::At(ui::kCenter, {250, -150}, {220, 70}),
                                            "UIManager.BTNclickNextlevel()", ui::Call<&UIManager::BTNclickNextlevel>(uim),
                                            palette::kConfirm);
    ui::MakeButton(complete, "RestartButton", "RESTART", Placement::At(ui::kCenter, {0, -150}, {220, 70}),
                   "UIManager.BTNclickRestartLevel()", ui::Call<&UIManager::BTNclickRestartLevel>(uim), palette::kCancel);
    platform::Button* completeMenu =
        ui::MakeButton(complete, "MainMenuButton", "MENU", Placement::At(ui::kCenter, {-250, -150}, {220, 70}),
                       "UIManager.BTNclickMainMenu()", ui::Call<&UIManager::BTNclickMainMenu>(uim), palette::kCancel);
    hud.completeScreen = Screen(complete, next, completeMenu);
    uim->LevelCompletePanel = complete;

    GameObject* failed = ui::MakePanel(hud.root, "LevelFailedPanel", Placement::Stretch(), kPanelColor, false);
    GameObject* failedBox = ui::MakePanel(failed, "Box", Placement::At(ui::kCenter, {0, 0}, {700, 320}), kBoxColor);
    ui::MakeText(failedBox, "Title", "LEVEL FAILED", Placement::At(ui::kTop, {0, -30}, {640, 90}), 52, Text::Align::MiddleCenter,
                 kRed);
    // What ended it.
    uim->LevelFailedReason = ui::MakeText(failedBox, "Reason", "", Placement::At(ui::kCenter, {0, 10}, {640, 50}), 32);
    platform::Button* retry =
        ui::MakeButton(failed, "RestartButton", "RESTART", Placement::At(ui::kCenter, {150, -100}, {220, 70}),
                       "UIManager.BTNclickRestartLevel()", ui::Call<&UIManager::BTNclickRestartLevel>(uim), palette::kConfirm);
    platform::Button* failedMenu =
        ui::MakeButton(failed, "MainMenuButton", "MENU", Placement::At(ui::kCenter, {-150, -100}, {220, 70}),
                       "UIManager.BTNclickMainMenu()", ui::Call<&UIManager::BTNclickMainMenu>(uim), palette::kCancel);
    Screen(failed, retry, failedMenu);
    uim->LevelFailedPanel = failed;

    GameObject* loading = ui::MakePanel(hud.root, "LoadingPanel", Placement::Stretch(), {0.02f, 0.02f, 0.05f, 1}, false);
    ui::MakeText(loading, "LoadingText", "LOADING...", Placement::Stretch(), 48);
    uim->LoadingPanel = loading;

    GameObject* fps = ui::MakePanel(hud.root, "FPSPanel", Placement::At(ui::kTopLeft, {16, -300}, {140, 30}), kBoxColor, false);
    ui::MakeText(fps, "FPSText", "FPS", Placement::Stretch(), 20);
    uim->FPSPanel = fps;
    cash::AddHudCashDisplays(*uim);
    return hud;
}

// ---- Levels --------------------------------------------------------------------

std::string TwoDigits(int i) { return (i < 10 ? "0" : "") + std::to_string(i); }

constexpr Color kLegPaint[3] = {{0.95f, 0.75f, 0.1f, 1}, {0.2f, 0.55f, 0.3f, 1}, {0.55f, 0.25f, 0.65f, 1}};

// The shop's models of the bus on a bus leg; the selected one is shown in
// place of the package's own body, around the simulated wheels.
void AddBusModels(GameObject* vehicle) {
    const std::vector<GarageVehicle>& catalog = VehicleCatalog();
    auto* v = vehicle->GetComponent<veh::Vehicle>();
    if (catalog.empty() || !v) return;
    GameObject* models = GameObject::Create("Models", vehicle->transform());
    auto* selection = models->AddComponent<gameplay::BusSelection>();
    std::vector<float> axles;
    for (const veh::WheelDesc& w : v->desc.wheels)
        if (std::find(axles.begin(), axles.end(), w.position.z) == axles.end()) axles.push_back(w.position.z);
    const float frontAxle = axles.empty() ? 0 : *std::max_element(axles.begin(), axles.end());
    std::vector<std::vector<float>> extraAxles;
    for (const GarageVehicle& entry : catalog) {
        veh::ModelDesc desc;
        desc.style = veh::BusStyleNamed(entry.name);
        desc.size = entry.size;
        desc.paint = entry.color;
        desc.front = frontAxle + 2.3f;
        desc.axles = axles;
        desc.wheelRadius = v->desc.wheelRadius;
        const veh::VehicleModel model = veh::MakeVehicleModel(desc);
        GameObject* built = veh::BuildVehicleModel(model, models->transform(), entry.name);
        built->SetActive(false);
        extraAxles.push_back(model.extraAxles);
    }
    const int chosenIndex = frontend::PlayerPrefz::GetSelectedVehicleAmong(static_cast<int>(extraAxles.size()));
    if (GameObject* chosen = selection->ChangeVehicle()) {
        chosen->SetActive(true);
        for (int part : {0, 1})
            if (vehicle->transform()->childCount() > part) vehicle->transform()->GetChild(part)->gameObject()->SetActive(false);
        // A long model's trailing axle: wheels of its own that turn with the rest.
        if (chosenIndex >= 0 && static_cast<size_t>(chosenIndex) < extraAxles.size() && !v->desc.wheels.empty()) {
            Transform* wheels = vehicle->transform()->Find("Wheels");
            const veh::WheelDesc& last = v->desc.wheels.back();
            const veh::WheelLook look = veh::MakeWheelLook(v->desc.wheelRadius, 0.3f);
            const float halfWidth = catalog[static_cast<size_t>(chosenIndex)].size.x * 0.5f;
            int index = static_cast<int>(v->desc.wheels.size());
            for (float z : extraAxles[static_cast<size_t>(chosenIndex)])
                for (float side : {-1.0f, 1.0f}) {
                    const glm::vec3 at(side * std::abs(last.position.x), last.position.y - v->desc.suspensionRestLength, z);
                    if (wheels) v->wheelVisuals.emplace_back(veh::BuildWheel(look, wheels, index++, at, 0.3f, halfWidth)->transform());
                }
        }
    }
}

GameObject* BuildVehicle(const std::string& name, Transform* parent, const VehicleDef& def, Color paint) {
    GameObject* go = Build(veh::PlayerVehiclePrefab(KindOf(def.kind), paint), name, parent, def.pose);
    if (def.kind == PropKind::Bus) AddBusModels(go);
    return go;
}

GameObject* BuildExtra(const std::string& name, Transform* parent, const VehicleDef& def, const Looks& looks) {
    if (def.kind != PropKind::Prop) return BuildVehicle(name, parent, def, {0.6f, 0.6f, 0.65f, 1});
    GameObject* prop = MakeBox(name, parent, def.pose, looks.prop);
    auto* box = prop->AddComponent<platform::BoxCollider>();
    box->center = {0, 0.5f, 0};
    return prop;
}

void BuildLeg(const LevelDef& def, size_t index, Transform* levelRoot, const Looks& looks, Level::CarsData& leg) {
    const LegDef& src = def.levelthing[index];
    GameObject* group = GameObject::Create("Leg" + std::to_string(index), levelRoot);
    group->AddComponent<gameplay::LeveVehicles>();
    static_cast<gameplay::LegSettings&>(leg) = src;
    leg.Player = BuildVehicle("Vehicle", group->transform(), src.Player, kLegPaint[index % 3]);
    leg.Player->AddComponent<gameplay::DontDestroyCar>();
    GameObject* start = MakeObject("StartPoint", group->transform(), src.StartingPoint.pose);
    for (size_t i = 0; i < src.StartingPoint.children.size(); ++i)
        MakeObject("Pose" + std::to_string(i), start->transform(), src.StartingPoint.children[i]);
    leg.StartingPoint = start;
    leg.ParkingPoint = MakeObject("ParkingPoint", group->transform(), src.ParkingPoint);
    if (src.Prntcheckpoints) {
        // The first leg's route is shown from the start; a later leg's when
        // it begins. Only the next checkpoint of a route is visible.
        GameObject* route = MakeObject("Checkpoints", group->transform(), {}, index == 0);
        for (size_t i = 0; i < src.Prntcheckpoints->size(); ++i) {
            GameObject* gate = MakeBox("Checkpoint" + std::to_string(i), route->transform(), (*src.Prntcheckpoints)[i],
                                       looks.checkpoint, i == 0);
            gate->tag = "tagCheckpoint";
            AddTrigger(gate, kGateSize);
        }
        leg.Prntcheckpoints = route->transform();
    }
    if (src.Cutscene) leg.Cutscene = MakeBox("Cutscene", group->transform(), *src.Cutscene, looks.cutscene, false)->transform();
    for (size_t i = 0; i < src.extrathings.size(); ++i)
        leg.extrathings.emplace_back(BuildExtra("Extra" + std::to_string(i), group->transform(), src.extrathings[i], looks));
}

LevelManager::levels BuildLevel(const LevelDef& def, int index, const Looks& looks, const Hud& hud, const World& world) {
    LevelManager::levels record;
    static_cast<gameplay::LevelEntry&>(record) = def;
    if (!def.loaded) return record;  // reported when the file was read

    GameObject* root = GameObject::CreateInactive("Level_" + TwoDigits(index));
    record.level = root;
    Transform* t = root->transform();
    auto* level = root->AddComponent<Level>();
    static_cast<gameplay::LevelSettings&>(*level) = def;

    if (def.Tutorial) {
        GameObject* overlay = ui::MakePanel(hud.tutorials, root->name, Placement::At(ui::kTop, {0, -ui::kBannerStrip - 70}, {640, 96}),
                                            {0.05f, 0.1f, 0.2f, 0.75f}, false);
        platform::Text* text = ui::MakeText(overlay, "TutorialText", *def.Tutorial, Placement::Stretch(8), 24);
        // It names the controls of the device in use.
        text->gameObject()->AddComponent<frontend::ControlText>()->source = *def.Tutorial;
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
    for (size_t i = 0; i < def.zones.size(); ++i) {
        const ZoneDef& z = def.zones[i];
        GameObject* zone = MakeObject("Zone" + std::to_string(i) + " " + z.tag, t, z.pose);
        zone->tag = z.tag;
        AddTrigger(zone, z.size);
        GameObject* mark = GameObject::Create("Mark", zone->transform());
        mark->transform()->SetLocalScale({z.size.x, 1, z.size.z});
        auto* renderer = mark->AddComponent<platform::MeshRenderer>();
        renderer->mesh = looks.zone.mesh;
        renderer->sharedMaterial = looks.zone.material;
    }

    // The parking zone travels with the marker onto the current leg's bay.
    GameObject* marker = MakeBox("ParkingMarker", t, {}, looks.parking);
    marker->tag = "tagParking";
    AddTrigger(marker, kBaySize);
    level->ParkingSprite = marker;
    level->levelthing.resize(def.levelthing.size());
    for (size_t i = 0; i < def.levelthing.size(); ++i) BuildLeg(def, i, t, looks, level->levelthing[i]);
    for (int leg : def.CVehicle)
        level->CVehicle.emplace_back(level->levelthing[static_cast<size_t>(leg)].Player->transform());

    level->useUpperStands = def.useUpperStands;
    if (def.UpperStand) level->UpperStand = MakeBox("UpperStand", t, *def.UpperStand, looks.stand);
    level->KillEnemy = def.KillEnemy;
    if (!def.Enemies.empty()) {
        GameObject* enemies = GameObject::Create("Enemies", t);
        for (size_t i = 0; i < def.Enemies.size(); ++i) {
            GameObject* enemy = Build(veh::PedestrianPrefab(static_cast<int>(i % 6)), "Enemy" + std::to_string(i),
                                      enemies->transform(), def.Enemies[i]);
            enemy->AddComponent<gameplay::PublicReaction>();
            if (auto* ai = enemy->GetComponent<veh::PedestrianAI>()) {
                ai->network = world.city.network;
                ai->seed = 100 + i;
            }
            level->Enemies.emplace_back(enemy->transform());
        }
    }
    if (def.Cutscene) record.Cutscene = MakeBox("ClosingCutscene", t, *def.Cutscene, looks.cutscene, false);

    // The level's route card: from the first leg's start to the last bay.
    auto* detail = root->AddComponent<gameplay::LevelDetail>();
    detail->description = def.Name;
    detail->time = def.time;
    if (!level->levelthing.empty()) {
        detail->busStartPos = level->levelthing.front().StartingPoint->transform();
        detail->destination = level->levelthing.back().ParkingPoint->transform();
    }
    return record;
}

// Thrown-pedestrian templates by throw index: template GameControl::ThrowIndex(k)
// is a pedestrian of kind k.
std::vector<platform::Prefab> ThrownPublic() {
    std::vector<platform::Prefab> all(6);
    for (int kind = 0; kind < 6; ++kind) {
        platform::Prefab base = veh::PedestrianPrefab(kind);
        all[static_cast<size_t>(GameControl::ThrowIndex(kind))] = {
            base.name, [base](GameObject& root) {
                base.build(root);
                root.AddComponent<gameplay::PublicReaction>();
            }};
    }
    return all;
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
    const World world = BuildWorld(currentDef);

    GameObject* controlObject = GameObject::Create("GameControl");
    auto* control = controlObject->AddComponent<GameControl>();
    control->controlMode = gameplay::ControlMode::touch;
    control->vehicleCamera = world.camera;
    control->player = world.character;
    control->vehicleEntry = world.entry;
    control->AllPublic = ThrownPublic();
    if (world.hands) control->ParentObj = world.hands->transform();

    Hud hud = BuildHud(control);
    world.entry->getInButton = control->getInVehicle;
    hud.controls->entry = world.entry;
    // The map covers the street grid with a margin.
    const glm::vec2 margin(20, 20);
    hud::BuildDisplays(hud.play, *world.city.network, glm::vec2(world.city.min.x, world.city.min.z) - margin,
                       glm::vec2(world.city.max.x, world.city.max.z) + margin, world.character->transform(), world.entry);
    // The marker and its distance pass below a tutorial box, never under it.
    if (auto* marker = hud.play->GetComponent<gameplay::GuidanceMarker>()) marker->covers = hud.tutorials->transform();
    hud::BuildClosingScreen(hud.root, hud.ui->LevelCompletePanel.Get(), hud.ui);
    if (auto* closing = hud.root->GetComponent<gameplay::ClosingScreen>()) closing->completeScreen = hud.completeScreen;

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

    // Before the levels, so that a kill level's first enemy overrides the
    // arrow's first checkpoint.
    GameObject* arrow = MakeBox("GuidanceArrow", nullptr, {{0, 4, 0}, {0, 0, 0}}, looks.arrow);
    auto* arrowLook = arrow->AddComponent<gameplay::ArrowLookAt>();
    arrowLook->follow = world.character->transform();
    arrowLook->followOffset = {0, 4.5f, 0};

    GameObject* levelManagerObject = GameObject::Create("LevelManager");
    auto* levelManager = levelManagerObject->AddComponent<LevelManager>();
    manager->mLevelthings = levelManager;
    auto* details = levelManagerObject->AddComponent<gameplay::LevelManagerm>();
    for (size_t i = 0; i < levels.size(); ++i) {
        levelManager->LevelData.push_back(BuildLevel(levels[i], static_cast<int>(i), looks, hud, world));
        const Ref<GameObject>& root = levelManager->LevelData.back().level;
        details->levelsInfo.emplace_back(root ? root->GetComponent<gameplay::LevelDetail>() : nullptr);
    }

    // Seated in the first leg's vehicle, unless the level is played on foot
    // (a tutorial that does not allow driving).
    if (currentDef && currentDef->loaded && !(currentDef->UseTutorial && !currentDef->VehicleDriveActive)) {
        const auto& record = levelManager->LevelData[static_cast<size_t>(current)];
        if (record.level)
            if (auto* level = record.level->GetComponent<Level>(); level && !level->levelthing.empty())
                if (GameObject* vehicle = level->levelthing.front().Player.Get())
                    control->startVehicle = vehicle->GetComponent<veh::Vehicle>();
    }

    // The driver bot, with what a player has: the controls, the screen, the
    // map. It plays only while autoplay is on.
    GameObject* botObject = GameObject::Create("DriverBot");
    auto* bot = botObject->AddComponent<gameplay::DriverBot>();
    bot->control = control;
    bot->hud = hud.ui;
    bot->self = world.character;
    bot->map = world.city.network;
    bot->SetEnabled(AutoplayEnabled());
}

void RegisterGameplayScene(platform::Engine& engine) {
    engine.RegisterScene(kGameplayScene, [](platform::Scene&) { BuildGameplayScene(GameplayLevels()); });
}

}  // namespace scenes
