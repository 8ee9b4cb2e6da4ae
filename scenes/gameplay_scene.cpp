/*
 * Builds the whole gameplay scene from level records read from disk: a city with signals, player
 * and traffic, then the HUD, then one object tree for each level that loaded. BuildGameplayScene
 * runs the steps in order, because later ones take pointers from earlier ones: the world hands
 * over camera, character and road network, and the HUD hands over its panels. Level records are
 * cached between scene loads, while the scene objects are made anew each time. The session's
 * current level decides the start pose, the traffic and the vehicle the player sits in.
 */
#include "scenes/gameplay_scene.h"

#include <memory>
#include <string>

#include "gameplay/AIVehicleHit.h"
#include "gameplay/ArrowLookAt.h"
#include "gameplay/BusSelection.h"
#include "gameplay/CameraViewMemory.h"
#include "gameplay/DestroyGameObject.h"
#include "gameplay/DisableCOl.h"
#include "gameplay/DontDestroyCar.h"
#include "gameplay/DriverBot.h"
#include "gameplay/GameControl.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/GuidanceMarker.h"
#include "gameplay/ClosingScreen.h"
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
#include "frontend/ControlText.h"
#include "frontend/PlayerPrefz.h"
#include "scenes/hud_builder.h"
#include "scenes/palette.h"
#include "scenes/scenes.h"
#include "scenes/ui_builder.h"
#include "scenes/vehicle_catalog.h"

#ifndef CITYBUS_ASSETS_DIR
// Fallback when the build does not define the folder; being relative, it is resolved against the
// working directory of the process.
#define CITYBUS_ASSETS_DIR "assets"
#endif

namespace scenes {
namespace {

using gameplay::GameControl;
using gameplay::GamePlayManager;
using gameplay::Level;
using gameplay::LevelManager;
using platform::Color;
using platform::GameObject;
using platform::Ref;
using platform::Transform;
using ui::Placement;
namespace veh = platform::vehicles;

// ---- Level files -------------------------------------------------------------

struct LevelCache {
    // Where the level files are read from until SetLevelsDirectory names another folder.
    std::filesystem::path directory = std::filesystem::path(CITYBUS_ASSETS_DIR) / "levels";
    // Kept apart from `levels`, so that a read that found nothing still counts as done.
    bool loaded = false;
    std::vector<LevelDef> levels;
};

// A function-local static, so it is built on first use and can be called from other static
// initialisers without depending on their order.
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
    // Half the thickness: the arrow reaches from y -0.14 to 0.14.
    const float half = 0.14f;
    // Faces are kept when their corners turn clockwise seen from outside.
    auto tri = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 n) {
        // Callers may give the corners in any order; the winding is made to agree with `n` here.
        // The head on top has b - a = (0.7, 0, -1.1) and c - a = (-0.7, 0, -1.1), whose cross
        // product is y = +1.54, so it stays for n = +Y. The same corners underneath have n = -Y,
        // the dot product is -1.54, and b and c change places.
        if (glm::dot(glm::cross(b - a, c - a), n) < 0) std::swap(b, c);
        // Taken before the corners are added, so it is the index of the first one. Triangles share
        // no vertices, which keeps a separate normal per face and the edges sharp.
        const auto base = static_cast<uint32_t>(m->vertices.size());
        m->vertices.insert(m->vertices.end(), {a, b, c});
        m->normals.insert(m->normals.end(), {n, n, n});
        m->uvs.insert(m->uvs.end(), {{0, 0}, {0, 0}, {0, 0}});
        m->indices.insert(m->indices.end(), {base, base + 1, base + 2});
    };
    auto at = [&](size_t i, float y) { return glm::vec3(outline[i].x, y, outline[i].y); };
    for (float y : {half, -half}) {
        const glm::vec3 n(0, y > 0 ? 1 : -1, 0);
        // The outline is concave, so one fan would spill outside it. Tip and barbs (0, 1, 6) make
        // the head; the shaft is the rectangle 2 to 5 cut into two triangles. Points 2 and 5 lie
        // on the head's rear edge at z = 0.15, so the parts meet without a gap.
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
    // Needed before the mesh goes to MakeBox, which reads boundsMin to stand it on the ground.
    m->RecalculateBounds();
    return m;
}

std::shared_ptr<platform::Material> Glowing(const std::string& name, Color color, float glow) {
    auto m = platform::Material::Create(name, color);
    // The glow is the colour itself scaled: the arrow's (1, 0.8, 0.05) at 0.45 emits (0.45, 0.36,
    // 0.0225). Alpha stays 1 whatever the colour's own is.
    m->emissionColor = {color.r * glow, color.g * glow, color.b * glow, 1};
    return m;
}

// One set of meshes and materials for the props and markers of a scene build, shared by reference
// among the builders, so that repeated gates, cues and zones do not each create their own.
struct Looks {
    struct Look {
        std::shared_ptr<platform::Mesh> mesh;
        std::shared_ptr<platform::Material> material;
    };
    Look prop{platform::Mesh::Box({1, 1, 1}), platform::Material::Create("Prop", {0.95f, 0.45f, 0.1f, 1})};
    // The visible gate is only 0.6 thick; the trigger that detects the player comes from kGateSize
    // and is 2 deep.
    Look checkpoint{platform::Mesh::Box({10, 4, 0.6f}), platform::Material::Create("Checkpoint", {0.2f, 0.9f, 0.3f, 0.45f})};
    // Drawn as a bay of 4 by 13, while the zone that counts is the square kBaySize around its
    // centre.
    Look parking{platform::Mesh::Box({4, 0.05f, 13}), platform::Material::Create("Parking", {0.2f, 0.55f, 1, 0.5f})};
    Look cue{platform::Mesh::Box({1.2f, 1.2f, 1.2f}), platform::Material::Create("Cue", {1, 0.95f, 0.2f, 0.8f})};
    // One unit wide and deep, so that BuildLevel can scale it straight to a zone's footprint.
    Look zone{platform::Mesh::Box({1, 0.05f, 1}), platform::Material::Create("Zone", {1, 0.95f, 0.2f, 0.35f})};
    Look stand{platform::Mesh::Box({30, 6, 8}), platform::Material::Create("Stand", {0.55f, 0.55f, 0.6f, 1})};
    Look cutscene{platform::Mesh::Box({2, 2, 2}), platform::Material::Create("Cutscene", {0.9f, 0.9f, 1, 0.6f})};
    Look arrow{ArrowMesh(), Glowing("Arrow", {1, 0.8f, 0.05f, 1}, 0.45f)};
};

// The city covers every level: roads every 60 m from -240 to 240 along x and z.
veh::CityDesc CityLayout() {
    // Gives the same description on each call. BuildWorld relies on this: it builds the city from
    // one call and compares lane speeds with laneSpeed from another.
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
// How far to the left of the start pose the player stands when the scene opens, clear of the
// vehicle placed there.
constexpr float kOnFootSideOffset = 3;

void Place(GameObject* go, const Pose& pose) {
    // Sets the pose in world space, so positions in level files are world coordinates even for
    // objects nested under a leg or a level. The parent has to be set before this call, as it is
    // in MakeObject.
    go->transform()->SetPositionAndRotation(pose.position, platform::EulerToQuat(pose.rotation));
}

GameObject* MakeObject(const std::string& name, Transform* parent, const Pose& pose, bool active = true) {
    // The inactive variant creates the object already switched off, so components added to it
    // afterwards do not start running while it is still being put together.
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
    // Raises the mesh until its lowest point touches the object's origin. The arrow's lowest point
    // is at -0.14, so its body goes up by 0.14. The offset sits on the child, which leaves the
    // object's own position equal to the pose.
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
    // Centred at half its height, so a gate 4 high covers y 0 to 4 above the ground and not -2 to
    // 2.
    box->center = {0, size.y * 0.5f, 0};
}

// Builds `prefab` into a new object named `name`, as Instantiate would but
// inside the scene being built (woken with it).
GameObject* Build(const platform::Prefab& prefab, const std::string& name, Transform* parent, const Pose& pose,
                  bool active = true) {
    // Placed before the prefab runs, so that build code sees the object where it will stand.
    GameObject* go = MakeObject(name, parent, pose, active);
    prefab.build(*go);
    return go;
}

veh::VehicleKind KindOf(PropKind kind) {
    switch (kind) {
        case PropKind::Car: return veh::VehicleKind::Car;
        case PropKind::Bike: return veh::VehicleKind::Bike;
        // Takes Bus and also Prop. BuildExtra handles props before it gets here, so a Prop arrives
        // only as a leg's own vehicle; it then becomes a bus without the shop's models, since
        // BuildVehicle tests the original kind.
        default: return veh::VehicleKind::Bus;
    }
}

platform::MeshRenderer* RendererOf(GameObject& root, int child) {
    // Too few children gives null instead of an invalid GetChild.
    if (root.transform()->childCount() <= child) return nullptr;
    // True includes inactive objects, so a part that is switched off is still found.
    return root.transform()->GetChild(child)->gameObject()->GetComponentInChildren<platform::MeshRenderer>(true);
}

// ---- The world: city, signals, player, traffic ----------------------------------

struct World {
    // Handles to what BuildWorld made, passed on to the later steps. The plain pointers own
    // nothing; the objects belong to the scene. `hands` stays null when the player has no hold
    // zone.
    veh::City city;
    veh::VehicleCamera* camera = nullptr;
    veh::WalkingCharacter* character = nullptr;
    veh::VehicleEntry* entry = nullptr;
    veh::TrafficManager* traffic = nullptr;
    GameObject* hands = nullptr;
};

void BuildSignals(World& w) {
    // The network's own cycling is switched off because the link below ties its groups to the
    // signal controllers; two clocks would disagree about the lamps.
    w.city.signals->cycle = false;
    GameObject* go = GameObject::Create("SignalController", w.city.root->transform());
    auto lamps = [&](gameplay::SignalController* s, const veh::SignalLamps& l) {
        s->redMat = l.red;
        s->yellowMat = l.yellow;
        s->greenMat = l.green;
        s->redMatColorOn = {1, 0.12f, 0.1f, 1};
        s->yellowMatColorOn = {1, 0.85f, 0.1f, 1};
        s->greenMatColorOn = {0.15f, 1, 0.3f, 1};
        // Black stands for an unlit lamp, for both controllers alike.
        s->redMatColorOff = s->yellowMatColorOff = s->greenMatColorOff = Color::Black();
    };
    auto* along = go->AddComponent<gameplay::SignalController>();
    // Lamp set 0 goes with network group 0 and set 1 with group 1, as set on the link below.
    // Swapping one pair alone would show drivers a light that their lane does not obey.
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

// The level's mix of traffic: each kind as often as its weight says, in
// a few paints.
std::vector<platform::Prefab> TrafficVehicles(const LevelDef::TrafficMix& mix) {
    using palette::kBikePaint, palette::kCarPaint;
    std::vector<platform::Prefab> out;
    // A weight is the number of copies in the list: car 3, bus 1, bike 1 gives five templates,
    // three of them cars. A weight of zero adds none. Paints repeat once the index passes the end
    // of the palette.
    for (int i = 0; i < mix.car; ++i) out.push_back(veh::AiVehiclePrefab(veh::VehicleKind::Car, kCarPaint[i % std::size(kCarPaint)]));
    for (int i = 0; i < mix.bus; ++i) out.push_back(veh::AiVehiclePrefab(veh::VehicleKind::Bus, palette::kBusPaint));
    for (int i = 0; i < mix.bike; ++i) out.push_back(veh::AiVehiclePrefab(veh::VehicleKind::Bike, kBikePaint[i % std::size(kBikePaint)]));
    return out;
}

// `prefab` with the game's reaction `Reaction` to it, cleared by the
// traffic once far: a pedestrian when `human`, else a vehicle.
template <class Reaction>
platform::Prefab WithReaction(const platform::Prefab& prefab, const Ref<veh::TrafficManager>& traffic, bool human) {
    // The template is built later, each time traffic spawns, so everything is captured by value;
    // references to the arguments would be dead by then.
    return {prefab.name, [prefab, traffic, human](GameObject& root) {
                // The body must exist before the reaction and the clean-up are added, since
                // RendererOf looks for its renderer under the first child.
                prefab.build(root);
                root.AddComponent<Reaction>();
                auto* cleanup = root.AddComponent<gameplay::DestroyGameObject>();
                cleanup->myRoot = &root;
                cleanup->myBody = RendererOf(root, 0);
                cleanup->vehicle = !human;
                cleanup->human = human;
                cleanup->traffic = traffic;
            }};
}

// Traffic templates with the game's reactions: strikes count, far traffic
// is cleared.
veh::TrafficPrefabs GameTraffic(const Ref<veh::TrafficManager>& traffic, const LevelDef::TrafficMix& mix) {
    veh::TrafficPrefabs base = veh::DefaultTrafficPrefabs();
    // Only the vehicles follow the level's mix; the pedestrians stay those of the default set.
    base.vehicles = TrafficVehicles(mix);
    veh::TrafficPrefabs out;
    for (const platform::Prefab& p : base.vehicles) out.vehicles.push_back(WithReaction<gameplay::AIVehicleHit>(p, traffic, false));
    for (const platform::Prefab& p : base.pedestrians)
        out.pedestrians.push_back(WithReaction<gameplay::PublicReaction>(p, traffic, true));
    return out;
}

Pose StartPose(const LevelDef* current) {
    // A level that is missing, failed to load or has no legs falls through to the default pose, so
    // the world can still be built.
    if (current && current->loaded && !current->levelthing.empty()) return current->levelthing.front().StartingPoint.pose;
    return {};
}

World BuildWorld(const LevelDef* current) {
    World w;
    // The city comes first: the signals, the traffic and later the map and the enemies all use its
    // network.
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
    // With a start at the origin facing +Z, left is -X and the player stands at (-3, 0.05, 0). The
    // small lift keeps the feet from starting inside the ground.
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
        // Six figures, one for each pedestrian kind, in the same numbering as ThrownPublic and the
        // enemies. They start hidden in the hands.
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
    // Starts 12 behind and 5 above the start point, looking at a spot 10 ahead of it: for a start
    // at the origin facing +Z, from (0, 5, -12) towards (0, 0, 10). It is measured from the start
    // point and not from the player, who stands to the side.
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
    // Kinematic and without gravity, so that physics neither drops the sensor nor pushes it away
    // from the player it is meant to stay with.
    body->isKinematic = true;
    body->useGravity = false;
    auto* sphere = sensor->AddComponent<platform::SphereCollider>();
    sphere->isTrigger = true;
    sphere->radius = 0.5f;
    sensor->AddComponent<gameplay::PlayerSensor>()->player = player->transform();
    sensor->AddComponent<gameplay::PlayerThings>();
    // Starts one unit above the player's origin, at body height and not at the feet.
    sensor->transform()->SetPosition(player->transform()->position() + glm::vec3(0, 1, 0));

    GameObject* trafficObject = GameObject::Create("Traffic");
    w.traffic = trafficObject->AddComponent<veh::TrafficManager>();
    w.traffic->player = player->transform();
    w.traffic->vehicleCamera = w.camera;
    w.traffic->network = w.city.network;
    // Made after the traffic manager exists, because each template keeps a reference to it for
    // clearing itself away. Without a loaded level the default mix is used.
    const veh::TrafficPrefabs prefabs =
        GameTraffic(w.traffic, current && current->loaded ? current->trafficMix : LevelDef::TrafficMix{});
    w.traffic->vehiclePrefabs = prefabs.vehicles;
    w.traffic->pedestrianPrefabs = prefabs.pedestrians;
    // Otherwise the traffic manager keeps its own default limits.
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

// ---- Levels --------------------------------------------------------------------

std::string TwoDigits(int i) { return (i < 10 ? "0" : "") + std::to_string(i); }

// The shop's models of the bus on a bus leg; the selected one is shown in
// place of the package's own body, around the simulated wheels.
void AddBusModels(GameObject* vehicle) {
    const std::vector<GarageVehicle>& catalog = VehicleCatalog();
    auto* v = vehicle->GetComponent<veh::Vehicle>();
    // Without a catalogue or a vehicle component the package's own body simply stays visible.
    if (catalog.empty() || !v) return;
    GameObject* models = GameObject::Create("Models", vehicle->transform());
    auto* selection = models->AddComponent<gameplay::BusSelection>();
    std::vector<float> axles;
    // Collects each axle position once. Wheels at z 2.5, 2.5, -2.5, -2.5 give the axles 2.5 and
    // -2.5. The comparison is exact, so the two wheels of an axle must have the same z.
    for (const veh::WheelDesc& w : v->desc.wheels)
        if (std::find(axles.begin(), axles.end(), w.position.z) == axles.end()) axles.push_back(w.position.z);
    const float frontAxle = axles.empty() ? 0 : *std::max_element(axles.begin(), axles.end());
    std::vector<std::vector<float>> extraAxles;
    for (const GarageVehicle& entry : catalog) {
        veh::ModelDesc desc;
        desc.style = veh::BusStyleNamed(entry.name);
        desc.size = entry.size;
        desc.paint = entry.color;
        // The nose lies 2.3 ahead of the foremost axle: an axle at 2.5 puts it at 4.8. Deriving it
        // from the wheels keeps each model's arches over the simulated wheels, whatever the
        // model's length.
        desc.front = frontAxle + 2.3f;
        desc.axles = axles;
        desc.wheelRadius = v->desc.wheelRadius;
        const veh::VehicleModel model = veh::MakeVehicleModel(desc);
        GameObject* built = veh::BuildVehicleModel(model, models->transform(), entry.name);
        // All models are built hidden, in catalogue order; just the selected one is switched on
        // below.
        built->SetActive(false);
        // Stays parallel to the catalogue, so that one index serves for both the size and the
        // extra axles.
        extraAxles.push_back(model.extraAxles);
    }
    // Used to look up axles and width, while the object shown comes from ChangeVehicle. Both must
    // mean the same selection, or a bus would get another model's trailing wheels.
    const int chosenIndex = frontend::PlayerPrefz::GetSelectedVehicleAmong(static_cast<int>(extraAxles.size()));
    // The package's body is hidden only once there is a model to replace it, so the vehicle is
    // never left without one.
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
            // Numbering goes on after the simulated wheels: with four of them, one trailing axle
            // gets 4 and 5.
            int index = static_cast<int>(v->desc.wheels.size());
            for (float z : extraAxles[static_cast<size_t>(chosenIndex)])
                for (float side : {-1.0f, 1.0f}) {
                    // Copies the last wheel's track and mirrors it by side: x 1.1 gives -1.1 and
                    // 1.1. The rest length is taken off the height because the description gives
                    // the suspension's mount, and the wheel hangs below it.
                    const glm::vec3 at(side * std::abs(last.position.x), last.position.y - v->desc.suspensionRestLength, z);
                    // These are visuals with no WheelDesc behind them: they turn with the others
                    // but carry no load.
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
    if (def.kind != PropKind::Prop) return BuildVehicle(name, parent, def, palette::kExtraPaint);
    GameObject* prop = MakeBox(name, parent, def.pose, looks.prop);
    auto* box = prop->AddComponent<platform::BoxCollider>();
    // Raised by half a unit like the visible box, so that a collider of unit height stands on the
    // ground.
    box->center = {0, 0.5f, 0};
    return prop;
}

void BuildLeg(const LevelDef& def, size_t index, Transform* levelRoot, const Looks& looks, Level::CarsData& leg) {
    const LegDef& src = def.levelthing[index];
    GameObject* group = GameObject::Create("Leg" + std::to_string(index), levelRoot);
    group->AddComponent<gameplay::LeveVehicles>();
    // Copies the settings that the file record and the runtime leg have in common through their
    // shared base. A new field in LegSettings is carried over without a change here; references to
    // scene objects are filled in below.
    static_cast<gameplay::LegSettings&>(leg) = src;
    leg.Player = BuildVehicle("Vehicle", group->transform(), src.Player, palette::kLegPaint[index % std::size(palette::kLegPaint)]);
    leg.Player->AddComponent<gameplay::DontDestroyCar>();
    GameObject* start = MakeObject("StartPoint", group->transform(), src.StartingPoint.pose);
    for (size_t i = 0; i < src.StartingPoint.children.size(); ++i)
        MakeObject("Pose" + std::to_string(i), start->transform(), src.StartingPoint.children[i]);
    leg.StartingPoint = start;
    leg.ParkingPoint = MakeObject("ParkingPoint", group->transform(), src.ParkingPoint);
    // A leg without a route leaves leg.Prntcheckpoints unset.
    if (src.Prntcheckpoints) {
        // The first leg's route is shown from the start; a later leg's when
        // it begins. Only the next checkpoint of a route is visible.
        GameObject* route = MakeObject("Checkpoints", group->transform(), {}, index == 0);
        for (size_t i = 0; i < src.Prntcheckpoints->size(); ++i) {
            GameObject* gate = MakeBox("Checkpoint" + std::to_string(i), route->transform(), (*src.Prntcheckpoints)[i],
                                       looks.checkpoint, i == 0);
            gate->tag = "tagCheckpoint";
            // The trigger is on the gate itself, so a gate that is switched off is neither seen
            // nor hit.
            AddTrigger(gate, kGateSize);
        }
        leg.Prntcheckpoints = route->transform();
    }
    if (src.Cutscene) leg.Cutscene = MakeBox("Cutscene", group->transform(), *src.Cutscene, looks.cutscene, false)->transform();
    for (size_t i = 0; i < src.extrathings.size(); ++i)
        leg.extrathings.emplace_back(BuildExtra("Extra" + std::to_string(i), group->transform(), src.extrathings[i], looks));
}

LevelManager::levels BuildLevel(const LevelDef& def, int index, const Looks& looks, const hud::Hud& hud, const World& world) {
    LevelManager::levels record;
    static_cast<gameplay::LevelEntry&>(record) = def;
    // A level that failed still returns a record without an object, so that positions in LevelData
    // keep matching level numbers.
    if (!def.loaded) return record;  // reported when the file was read

    // Built inactive, so that levels other than the one being played do not run their scripts or
    // show their objects. The number is the index from zero: index 3 becomes "Level_03".
    GameObject* root = GameObject::CreateInactive("Level_" + TwoDigits(index));
    record.level = root;
    Transform* t = root->transform();
    auto* level = root->AddComponent<Level>();
    static_cast<gameplay::LevelSettings&>(*level) = def;

    if (def.Tutorial) {
        // The overlay hangs under the HUD and not under the level, so switching the level's root
        // does not affect it; the level reaches it through its Tutorial reference.
        GameObject* overlay = ui::MakePanel(hud.tutorials, root->name, Placement::At(ui::kTop, {0, -ui::kBannerStrip - 70}, {640, 96}),
                                            palette::kTutorial, false);
        platform::Text* text = ui::MakeText(overlay, "TutorialText", *def.Tutorial, Placement::Stretch(8), 24);
        // It names the controls of the device in use.
        text->gameObject()->AddComponent<frontend::ControlText>()->source = *def.Tutorial;
        level->Tutorial = overlay;
    }
    // Pairs each entry with the one at the same place in kCueKeys. The assertion below checks only
    // that the counts agree, so a reordering of one list must be repeated in the other.
    Ref<GameObject> Level::*const cues[] = {&Level::Indications,     &Level::Indications2,     &Level::IndicationKick,
                                             &Level::IndicationCatch, &Level::IndicationPunch, &Level::IndicationSnatch};
    static_assert(std::size(cues) == std::size(kCueKeys));
    for (size_t i = 0; i < std::size(cues); ++i)
        if (const std::optional<Pose>& cue = def.*kCueKeys[i].pose)
            level->*cues[i] = MakeBox(kCueKeys[i].key, t, *cue, looks.cue, false);
    for (size_t i = 0; i < def.zones.size(); ++i) {
        const ZoneDef& z = def.zones[i];
        GameObject* zone = MakeObject("Zone" + std::to_string(i) + " " + z.tag, t, z.pose);
        zone->tag = z.tag;
        AddTrigger(zone, z.size);
        GameObject* mark = GameObject::Create("Mark", zone->transform());
        // A zone of size (6, 3, 4) gets a mat of 6 by 4. The y scale of 1 keeps it thin, and
        // scaling only this child leaves the trigger on the parent at its true size.
        mark->transform()->SetLocalScale({z.size.x, 1, z.size.z});
        auto* renderer = mark->AddComponent<platform::MeshRenderer>();
        renderer->mesh = looks.zone.mesh;
        renderer->sharedMaterial = looks.zone.material;
    }

    // The parking zone travels with the marker onto the current leg's bay.
    GameObject* marker = MakeBox("ParkingMarker", t, {}, looks.parking);
    // There is one marker per level for all legs, and it starts at the default pose until it is
    // moved to a bay.
    marker->tag = "tagParking";
    AddTrigger(marker, kBaySize);
    level->ParkingSprite = marker;
    // Sized once before the legs are built, because BuildLeg receives a reference into this vector
    // and growing it meanwhile would move the elements.
    level->levelthing.resize(def.levelthing.size());
    for (size_t i = 0; i < def.levelthing.size(); ++i) BuildLeg(def, i, t, looks, level->levelthing[i]);
    // Entries are leg indices and must be below levelthing.size(). The loop runs after all legs
    // are built, since it needs their vehicles.
    for (int leg : def.CVehicle)
        level->CVehicle.emplace_back(level->levelthing[static_cast<size_t>(leg)].Player->transform());

    level->useUpperStands = def.useUpperStands;
    if (def.UpperStand) level->UpperStand = MakeBox("UpperStand", t, *def.UpperStand, looks.stand);
    level->KillEnemy = def.KillEnemy;
    if (!def.Enemies.empty()) {
        GameObject* enemies = GameObject::Create("Enemies", t);
        for (size_t i = 0; i < def.Enemies.size(); ++i) {
            // Kinds repeat after six: enemy 7 looks like enemy 1.
            GameObject* enemy = Build(veh::PedestrianPrefab(static_cast<int>(i % 6)), "Enemy" + std::to_string(i),
                                      enemies->transform(), def.Enemies[i]);
            enemy->AddComponent<gameplay::PublicReaction>();
            if (auto* ai = enemy->GetComponent<veh::PedestrianAI>()) {
                ai->network = world.city.network;
                // A different seed for each enemy keeps them from moving in step, and the same one
                // on each run keeps the level repeatable.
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
    // front() and back() need at least one leg; without any, the card keeps just its name and
    // time.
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
        // Every slot is filled only if ThrowIndex maps the kinds 0 to 5 onto 0 to 5 without
        // repeats; a repeat would leave an empty template in the list. `base` is captured by value
        // because the template outlives this loop.
        all[static_cast<size_t>(GameControl::ThrowIndex(kind))] = {
            base.name, [base](GameObject& root) {
                base.build(root);
                root.AddComponent<gameplay::PublicReaction>();
            }};
    }
    return all;
}

}  // namespace

// Drops what was read, so the next GameplayLevels call reads the new folder. References obtained
// from GameplayLevels before this call then see an emptied list.
void SetLevelsDirectory(const std::filesystem::path& directory) {
    Cache().directory = directory;
    Cache().loaded = false;
    Cache().levels.clear();
}

const std::filesystem::path& LevelsDirectory() { return Cache().directory; }

const std::vector<LevelDef>& GameplayLevels() {
    LevelCache& cache = Cache();
    // Files are read and their problems logged on the first call only; later calls return the same
    // list, so a restart does not touch the disk.
    if (!cache.loaded) {
        std::vector<LevelDiagnostic> diagnostics;
        cache.levels = LoadLevelFiles(cache.directory, kLevelCount, diagnostics);
        for (const LevelDiagnostic& d : diagnostics) {
            if (d.error) platform::Debug::LogError(d.message);
            else platform::Debug::LogWarning(d.message);
        }
        // Set even when there were errors, so broken files are not read and reported again on each
        // scene load.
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
    // An index outside the list, such as -1, gives null. The scene is then built with the default
    // start pose and traffic, and without a starting vehicle.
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

    // Comes after the control has its player, camera and entry, since the HUD builder is given the
    // control to work with.
    hud::Hud hud = hud::BuildHud(control);
    // Read after BuildHud, which may fill in the control's buttons.
    world.entry->getInButton = control->getInVehicle;
    hud.controls->entry = world.entry;
    // The map covers the street grid with a margin.
    const glm::vec2 margin(20, 20);
    // The map is flat, so world x and z become its two axes. The margin is taken off the minimum
    // and added to the maximum: a city from -250 to 250 would be mapped from -270 to 270.
    hud::BuildDisplays(hud.play, *world.city.network, glm::vec2(world.city.min.x, world.city.min.z) - margin,
                       glm::vec2(world.city.max.x, world.city.max.z) + margin, world.character->transform(), world.entry);
    // The marker and its distance pass below a tutorial box, never under it.
    if (auto* marker = hud.play->GetComponent<gameplay::GuidanceMarker>()) marker->covers = hud.tutorials->transform();
    // Needs the level-complete panel, so it must follow BuildHud; the ClosingScreen component
    // looked up next is expected on the same root.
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
        // One record for each level, loaded or not, so the index of a level is the same in
        // `levels`, LevelData and levelsInfo.
        levelManager->LevelData.push_back(BuildLevel(levels[i], static_cast<int>(i), looks, hud, world));
        // Refers into LevelData and is valid only until the next push_back, which may move the
        // records; it is not used beyond this pass of the loop.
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
    // The bot is always built and wired, but a disabled component does nothing, so play by hand is
    // unaffected.
    bot->SetEnabled(AutoplayEnabled());
}

void RegisterGameplayScene(platform::Engine& engine) {
    // GameplayLevels is called when the scene loads and not at registration, so a folder set in
    // between is still respected.
    engine.RegisterScene(kGameplayScene, [](platform::Scene&) { BuildGameplayScene(GameplayLevels()); });
}

}  // namespace scenes
