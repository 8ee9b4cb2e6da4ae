/*
 * Builds the templates from which vehicles, pedestrians and the player's character are made. A
 * maker first prepares the meshes, materials and sounds, then returns a Prefab holding a function
 * that captures them by value and assembles components and children on the root it is given. For
 * vehicles, one VehicleDesc feeds the chassis collider, the painted model and the wheel visuals,
 * so these stay in step. Figures come from one limb table, whose order ties together meshes,
 * materials, joints and the rig handed to the animator. The order in which children are created
 * under a root is part of the layout and must be kept.
 */
#include "platform/vehicles/prefabs.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/audio/audio.h"
#include "platform/render/render.h"
#include "platform/vehicles/pedestrian.h"
#include "platform/vehicles/traffic.h"
#include "platform/vehicles/vehicle.h"
#include "platform/vehicles/vehicle_models.h"

namespace platform::vehicles {

namespace {

// Takes the mesh and material by value and moves them into the renderer, so a caller that keeps
// its own pointer shares the resource with the new child. The default rotation is the identity, as
// glm::quat takes w first.
GameObject* MeshChild(const std::string& name, Transform* parent, std::shared_ptr<Mesh> mesh,
                      std::shared_ptr<Material> mat, const glm::vec3& localPos,
                      const glm::quat& localRot = glm::quat(1, 0, 0, 0)) {
    auto* go = GameObject::Create(name, parent);
    go->transform()->SetLocalPosition(localPos);
    go->transform()->SetLocalRotation(localRot);
    auto* r = go->AddComponent<MeshRenderer>();
    r->mesh = std::move(mesh);
    r->sharedMaterial = std::move(mat);
    return go;
}

// Copying a look copies only shared pointers, so figures built from copies use the same meshes.
// Left and right limbs share one mesh too.
struct FigureLook {
    std::shared_ptr<Material> skin, shirt, trousers;
    std::shared_ptr<Mesh> hips, chest, head, arm, leg;
};

// Indexed by the clamped kind. Another kind needs an entry here and wider clamps in MakeLook and
// PedestrianPrefab.
const Color kShirts[6] = {{0.2f, 0.45f, 0.85f, 1}, {0.9f, 0.4f, 0.6f, 1}, {0.25f, 0.3f, 0.35f, 1},
                          {0.75f, 0.2f, 0.25f, 1}, {0.45f, 0.35f, 0.25f, 1}, {0.5f, 0.45f, 0.65f, 1}};

// Out-of-range kinds are pulled to the nearest end: -1 gives the look of 0 and 9 that of 5, which
// keeps the kShirts lookup in bounds.
FigureLook MakeLook(int kind) {
    FigureLook l;
    const int k = std::clamp(kind, 0, 5);
    l.skin = Material::Create("Skin", Color{0.93f, 0.76f, 0.62f, 1});
    l.shirt = Material::Create("Shirt" + std::to_string(k), kShirts[k]);
    l.trousers = Material::Create("Trousers", Color{0.2f, 0.22f, 0.3f, 1});
    // These dimensions repeat the sizes in kLimbs, from which the colliders are made. Change both
    // together, or a fallen figure will collide with a shape other than the one drawn.
    l.hips = Mesh::Box({0.36f, 0.2f, 0.22f});
    l.chest = Mesh::Box({0.4f, 0.5f, 0.25f});
    l.head = Mesh::Sphere(0.13f, 8);
    l.arm = Mesh::Cylinder(0.06f, 0.6f, 6);
    l.leg = Mesh::Cylinder(0.08f, 0.9f, 6);
    return l;
}

// Limbs are siblings under "Body", not nested, which is why each joint is given in the figure
// frame. The parent index serves only to connect the ragdoll joints.
struct LimbDesc {
    const char* name;
    glm::vec3 joint;      // origin of the limb object, in the figure frame
    glm::vec3 center;     // of its mesh and collider, limb frame
    int shape;            // 0 box, 1 sphere, 2 capsule
    glm::vec3 size;       // box size, or (radius, height, 0)
    float mass;
    int parent;           // limb it hangs from, -1 for the hips
    glm::vec3 axis;       // twist axis, limb frame
};

// The order is fixed: BuildFigureWith picks meshes, materials, swing limits and rig slots by
// index. Heights are measured from the soles: a leg starts at 0.9 and its 0.9 long mesh is centred
// 0.45 below that, so it ends at 0, while the head's centre is at 1.55 + 0.14 = 1.69.
const LimbDesc kLimbs[7] = {
    {"Hips", {0, 0.95f, 0}, {0, 0, 0}, 0, {0.36f, 0.2f, 0.22f}, 12, -1, {0, 1, 0}},
    {"Chest", {0, 1.05f, 0}, {0, 0.25f, 0}, 0, {0.4f, 0.5f, 0.25f}, 20, 0, {0, 1, 0}},
    {"Head", {0, 1.55f, 0}, {0, 0.14f, 0}, 1, {0.13f, 0, 0}, 5, 1, {0, 1, 0}},
    {"ArmL", {-0.26f, 1.5f, 0}, {0, -0.3f, 0}, 2, {0.06f, 0.6f, 0}, 4, 1, {0, -1, 0}},
    {"ArmR", {0.26f, 1.5f, 0}, {0, -0.3f, 0}, 2, {0.06f, 0.6f, 0}, 4, 1, {0, -1, 0}},
    {"LegL", {-0.1f, 0.9f, 0}, {0, -0.45f, 0}, 2, {0.08f, 0.9f, 0}, 8, 0, {0, -1, 0}},
    {"LegR", {0.1f, 0.9f, 0}, {0, -0.45f, 0}, 2, {0.08f, 0.9f, 0}, 8, 0, {0, -1, 0}},
};

// Works in two passes: the first makes the limbs with their optional bodies and colliders, the
// second adds joints, when the bodies they connect to exist. Without ragdoll the limbs carry
// visuals only.
HumanoidRig BuildFigureWith(GameObject& parent, const FigureLook& look, bool ragdoll) {
    auto* body = GameObject::Create("Body", parent.transform());
    std::vector<GameObject*> limbs;
    for (int i = 0; i < 7; ++i) {
        const LimbDesc& d = kLimbs[i];
        auto* limb = GameObject::Create(d.name, body->transform());
        // The limb's origin sits at its joint and the mesh is offset by the centre, so rotating
        // the limb swings it about the shoulder, hip or neck instead of its middle.
        limb->transform()->SetLocalPosition(d.joint);
        std::shared_ptr<Mesh> mesh = i == 0 ? look.hips : i == 1 ? look.chest : i == 2 ? look.head : i < 5 ? look.arm : look.leg;
        // Only the head gets skin; hips and legs take the trousers, chest and arms the shirt.
        std::shared_ptr<Material> mat = i == 2 ? look.skin : (i == 0 || i >= 5) ? look.trousers : look.shirt;
        MeshChild("Mesh", limb->transform(), mesh, mat, d.center);
        if (ragdoll) {
            auto* rb = limb->AddComponent<Rigidbody>();
            rb->mass = d.mass;
            // The limb's origin is at its joint, so the centre of mass has to be moved to the
            // middle of the shape, 0.45 down for a leg.
            rb->centerOfMass = d.center;
            rb->angularDrag = 0.5f;
            rb->drag = 0.1f;
            rb->collisionDetectionMode = CollisionDetectionMode::Continuous;
            // Starts switched off, like the collider and joint below, because a walking figure
            // moves with the single capsule that AddFigureBody puts on the root.
            rb->SetEnabled(false);
            // Points to whichever collider the shape calls for, so the settings common to all
            // three are applied once after the branches.
            Collider* c = nullptr;
            if (d.shape == 0) {
                auto* box = limb->AddComponent<BoxCollider>();
                box->size = d.size;
                c = box;
            } else if (d.shape == 1) {
                auto* s = limb->AddComponent<SphereCollider>();
                s->radius = d.size.x;
                c = s;
            } else {
                auto* cap = limb->AddComponent<CapsuleCollider>();
                cap->radius = d.size.x;
                cap->height = d.size.y;
                c = cap;
            }
            c->center = d.center;
            c->friction = 0.8f;
            c->SetEnabled(false);
        }
        limbs.push_back(limb);
    }
    if (ragdoll) {
        // Starts at 1 because the hips hang from nothing: their parent is -1, which would index
        // outside the limbs.
        for (int i = 1; i < 7; ++i) {
            auto* j = limbs[static_cast<size_t>(i)]->AddComponent<CharacterJoint>();
            j->connectedBody = limbs[static_cast<size_t>(kLimbs[i].parent)]->GetComponent<Rigidbody>();
            j->axis = kLimbs[i].axis;
            const bool arm = i == 3 || i == 4;
            j->twistLimit = 20;
            // Swing limits by limb: 80 for the arms, 30 for the head, 45 for the chest and legs.
            j->swing1Limit = j->swing2Limit = arm ? 80 : (i == 2 ? 30 : 45);
            j->SetEnabled(false);
        }
    }
    HumanoidRig rig;
    rig.hips = limbs[0]->transform();
    rig.chest = limbs[1]->transform();
    rig.head = limbs[2]->transform();
    rig.armL = limbs[3]->transform();
    rig.armR = limbs[4]->transform();
    rig.legL = limbs[5]->transform();
    rig.legR = limbs[6]->transform();
    return rig;
}

// Kinds 0 and 1 give 0.72, 2 and 3 give 1, 4 and 5 give 0.95.
float KindScale(int kind) { return kind <= 1 ? 0.72f : (kind >= 4 ? 0.95f : 1.0f); }

// A short falling "oof": a decaying, dropping tone.
std::shared_ptr<AudioClip> DeathClip(float pitch) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = "Death" + std::to_string(static_cast<int>(pitch));
    clip->sampleRate = 22050;
    // 22050 * 3 / 10 is 6615 samples, or 0.3 s. Multiplying before dividing keeps the integer
    // result exact.
    const int n = clip->sampleRate * 3 / 10;
    clip->samples.resize(static_cast<size_t>(n));
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(clip->sampleRate);
        // The phase is summed step by step because the frequency changes with t; this keeps the
        // wave continuous. The tone drops to about 0.7 of its pitch by the end, so 220 Hz falls to
        // roughly 154 Hz.
        phase += 2.0 * 3.14159265 * (pitch * (1.0 - t)) / clip->sampleRate;
        // Decays from 1 to about exp(-2.7) = 0.07 at the last sample, so the clip ends almost
        // silent instead of being cut off loud.
        const float env = std::exp(-t * 9.0f);
        // The peak of 12000 stays well inside the 16-bit range, so the cast cannot overflow.
        clip->samples[static_cast<size_t>(i)] = static_cast<int16_t>(std::sin(phase) * env * 12000.0);
    }
    return clip;
}

// The visual parts of one vehicle prefab, made once in VehiclePrefab and captured by its build
// function.
struct VehicleLook {
    VehicleModel model;
    WheelLook wheel;
    float wheelWidth = 0.25f;
    std::shared_ptr<Material> effect;
    std::shared_ptr<Mesh> effectMesh;
};

// The model of a kind of vehicle around its simulated wheels.
ModelDesc ModelFor(VehicleKind kind, const VehicleDesc& desc, Color paint) {
    ModelDesc m;
    m.paint = paint;
    m.wheelRadius = desc.wheelRadius;
    // Wheels belong to the same axle only if their z values are exactly equal, so four wheels at
    // 1.3, 1.3, -1.3 and -1.3 give two axles.
    for (const WheelDesc& w : desc.wheels)
        if (std::find(m.axles.begin(), m.axles.end(), w.position.z) == m.axles.end()) m.axles.push_back(w.position.z);
    // Forward is +Z, so the front axle has the largest z. The empty case is handled first because
    // max_element would return the end iterator, which must not be dereferenced.
    const float frontAxle = m.axles.empty() ? 0 : *std::max_element(m.axles.begin(), m.axles.end());
    switch (kind) {
        case VehicleKind::Car:
            m.style = ModelStyle::Car;
            m.size = {desc.chassisSize.x, 1.45f, desc.chassisSize.z};
            m.front = desc.chassisSize.z * 0.5f;
            m.clearance = 0.28f;
            break;
        case VehicleKind::Bike:
            m.style = ModelStyle::Bike;
            m.size = {0.4f, 1.1f, desc.chassisSize.z};
            m.front = desc.chassisSize.z * 0.5f;
            m.clearance = 0.3f;
            break;
        case VehicleKind::Bus:
            m.style = ModelStyle::CityBus;
            // Unlike the other kinds, the bus has a fixed model length, and its nose is placed 2.2
            // ahead of the front axle instead of at half the chassis length.
            m.size = {desc.chassisSize.x, 3.2f, 10.8f};
            m.front = frontAxle + 2.2f;
            break;
    }
    return m;
}

// Everything that depends on kind and paint is settled here, before the build function exists. The
// paint ends up inside the model, so the function need not capture it.
Prefab VehiclePrefab(VehicleKind kind, Color paint, bool ai) {
    VehicleDesc desc = kind == VehicleKind::Bus ? VehicleDesc::Bus() : kind == VehicleKind::Bike ? VehicleDesc::Bike() : VehicleDesc::Car();
    VehicleLook look;
    look.model = MakeVehicleModel(ModelFor(kind, desc, paint));
    // The same width goes to MakeWheelLook here and to BuildWheel later, so the wheel's parts and
    // its placement agree.
    look.wheelWidth = kind == VehicleKind::Bike ? 0.12f : kind == VehicleKind::Bus ? 0.3f : 0.25f;
    look.wheel = MakeWheelLook(desc.wheelRadius, look.wheelWidth);
    look.effect = Material::Create("HitEffect", Color{1, 0.6f, 0.1f, 0.8f});
    look.effect->unlit = true;
    look.effectMesh = Mesh::Sphere(0.8f);
    FigureLook rider = MakeLook(2);
    // Indexed by the enum's value, so the order must match VehicleKind. An AI bus is named
    // "AiBus".
    const char* names[] = {"Car", "Bus", "Bike"};
    std::string name = std::string(ai ? "Ai" : "Player") + names[static_cast<int>(kind)];
    return Prefab{name, [desc, look, rider, kind, ai](GameObject& root) {
                      root.tag = "Vehicle";
                      root.AddComponent<Rigidbody>();
                      auto* chassis = root.AddComponent<BoxCollider>();
                      chassis->size = desc.chassisSize;
                      chassis->center = desc.chassisCenter;
                      chassis->friction = 0.3f;
                      Vehicle* v = nullptr;
                      if (kind == VehicleKind::Bike) {
                          v = root.AddComponent<Bike>();
                      } else {
                          auto* car = root.AddComponent<Car>();
                          car->isBus = kind == VehicleKind::Bus;
                          v = car;
                      }
                      // Drivers read the chassis size back from this copy to judge gaps and
                      // footprints, so it must be the same desc that sized the collider above.
                      v->desc = desc;
                      const glm::vec3 s = desc.chassisSize;
                      GameObject* body = BuildVehicleModel(look.model, root.transform(), "Body");
                      if (kind == VehicleKind::Bike) {
                          auto* riderRoot = GameObject::Create("Rider", root.transform());
                          riderRoot->transform()->SetLocalPosition({0, 0.15f, -0.1f});
                          BuildFigureWith(*riderRoot, rider, false);
                          // The cast is valid because the same kind test above created a Bike.
                          static_cast<Bike*>(v)->leanVisual = body->transform();
                      } else {
                          // Fills the slot that the rider takes on a bike, so that "Wheels" and
                          // the children after it keep the same index for every kind.
                          GameObject::Create("Cabin", root.transform());
                      }
                      auto* wheels = GameObject::Create("Wheels", root.transform());
                      const float halfWidth = look.model.desc.size.x * 0.5f;
                      for (size_t i = 0; i < desc.wheels.size(); ++i) {
                          // Lowers each visual from the wheel's listed position by the
                          // suspension's rest length, where the wheel sits with its spring at
                          // rest.
                          GameObject* w = BuildWheel(look.wheel, wheels->transform(), static_cast<int>(i),
                                                     desc.wheels[i].position - glm::vec3(0, desc.suspensionRestLength, 0),
                                                     look.wheelWidth, halfWidth);
                          // Visuals are added in the order of desc.wheels, so index i means the
                          // same wheel in both lists.
                          v->wheelVisuals.emplace_back(w->transform());
                      }
                      auto* door = GameObject::Create("DoorZone", root.transform());
                      door->tag = "HandleTrigger";
                      // The left side is -X. The zone is 1.6 wide and centred 0.7 outside the
                      // chassis, so it reaches from 0.1 inside the side to 1.5 beyond it, and from
                      // 0 to 2 in height.
                      door->transform()->SetLocalPosition({-(s.x * 0.5f + 0.7f), 1.0f, s.z * 0.15f});
                      auto* zone = door->AddComponent<BoxCollider>();
                      zone->isTrigger = true;
                      // Covers 60% of the chassis length up to 2.5: a 4 m chassis gets 2.4, a 10.5
                      // m one is capped at 2.5.
                      zone->size = {1.6f, 2.0f, std::min(2.5f, s.z * 0.6f)};
                      auto* effect = GameObject::CreateInactive("HitEffect", root.transform());
                      effect->transform()->SetLocalPosition({0, s.y + 1.0f, 0});
                      auto* er = effect->AddComponent<MeshRenderer>();
                      er->mesh = look.effectMesh;
                      er->sharedMaterial = look.effect;
                      if (ai) {
                          // TrafficManager fills in the network, node and seed after
                          // instantiating. Until then the driver finds no node and does not steer
                          // along any lane.
                          auto* d = root.AddComponent<TrafficDriver>();
                          // An upper bound: the driver also respects the lane's speed limit and
                          // slows for bends and obstacles.
                          d->cruiseSpeed = kind == VehicleKind::Bus ? 9.0f : kind == VehicleKind::Bike ? 12.0f : 11.0f;
                      } else {
                          root.AddComponent<PlayerDriver>();
                          // AI vehicles need no counterpart, as TrafficDriver clears the flag when
                          // it is enabled.
                          v->parked = true;
                      }
                  }};
}

// The body a figure moves with: a frictionless upright capsule 1.8 m tall.
void AddFigureBody(GameObject& root, float mass, float radius) {
    root.AddComponent<Rigidbody>()->mass = mass;
    auto* capsule = root.AddComponent<CapsuleCollider>();
    capsule->radius = radius;
    capsule->height = 1.8f;
    // Centred at half its height, the capsule ends at the root's origin, so the origin lies at the
    // soles, as it does for the limbs.
    capsule->center = {0, 0.9f, 0};
    capsule->friction = 0;
}

}  // namespace

// Makes a new look on each call, whereas the prefabs make theirs once and reuse it. For many
// copies of one figure, a prefab is the cheaper way.
HumanoidRig BuildFigure(GameObject& parent, int kind, bool ragdoll) {
    return BuildFigureWith(parent, MakeLook(kind), ragdoll);
}

Prefab AiVehiclePrefab(VehicleKind kind, Color paint) { return VehiclePrefab(kind, paint, true); }
Prefab PlayerVehiclePrefab(VehicleKind kind, Color paint) { return VehiclePrefab(kind, paint, false); }

// Clamps the kind itself as well as relying on MakeLook, because the number also sets the name,
// scale, speeds and the Pedestrian's stored kind. A kind of 7 yields "Pedestrian5" throughout.
Prefab PedestrianPrefab(int kind) {
    const int k = std::clamp(kind, 0, 5);
    FigureLook look = MakeLook(k);
    std::vector<std::shared_ptr<AudioClip>> clips = {DeathClip(220), DeathClip(300)};
    return Prefab{"Pedestrian" + std::to_string(k), [look, clips, k](GameObject& root) {
                      root.tag = "Pedestrian";
                      const float scale = KindScale(k);
                      root.transform()->SetLocalScale(glm::vec3(scale));
                      // Mass shrinks in proportion to the scale: a child weighs 70 * 0.72 = 50.4.
                      AddFigureBody(root, 70 * scale, 0.3f);
                      auto* ch = root.AddComponent<WalkingCharacter>();
                      ch->walkSpeed = k >= 4 ? 1.0f : 1.4f;
                      ch->runSpeed = k >= 4 ? 2.5f : 4.5f;
                      auto* agent = root.AddComponent<NavAgent>();
                      agent->speed = 0.3f;
                      root.AddComponent<PedestrianAI>();
                      auto* ped = root.AddComponent<Pedestrian>();
                      ped->kind = k;
                      ped->deathClips = clips;
                      root.AddComponent<AudioSource>();
                      HumanoidRig rig = BuildFigureWith(root, look, true);
                      auto* rag = root.AddComponent<Ragdoll>();
                      // Relies on the figure having been built with ragdoll bodies, since each
                      // part is looked up as a Rigidbody on its limb. The parts follow the order
                      // of kLimbs, hips first.
                      for (const Ref<Transform>* t : {&rig.hips, &rig.chest, &rig.head, &rig.armL, &rig.armR, &rig.legL, &rig.legR})
                          rag->parts.emplace_back((*t)->GetComponent<Rigidbody>());
                      auto* anim = root.AddComponent<Animator>();
                      // The clips move the limbs through the rig, so the figure has to be built
                      // before this.
                      AddHumanoidClips(*anim, rig);
                      ch->animator = anim;
                  }};
}

Prefab PlayerCharacterPrefab() {
    FigureLook look = MakeLook(2);
    // Replaces the shirt in this look only; the material from MakeLook is dropped and pedestrians
    // keep theirs.
    look.shirt = Material::Create("PlayerShirt", Color{0.95f, 0.75f, 0.1f, 1});
    return Prefab{"Player", [look](GameObject& root) {
                      root.tag = "Player";
                      AddFigureBody(root, 75, 0.35f);
                      auto* ch = root.AddComponent<WalkingCharacter>();
                      ch->runSpeed = 6;
                      root.AddComponent<PlayerCharacterControl>();
                      HumanoidRig rig = BuildFigureWith(root, look, false);
                      // Capturing by reference is fine here because the helper is used only while
                      // the root is being built.
                      auto zone = [&](const char* name, const char* tag, glm::vec3 pos, float radius) {
                          auto* go = GameObject::Create(name, root.transform());
                          go->tag = tag;
                          go->transform()->SetLocalPosition(pos);
                          auto* s = go->AddComponent<SphereCollider>();
                          s->isTrigger = true;
                          s->radius = radius;
                          s->SetEnabled(false);
                          return s;
                      };
                      // Ahead of the figure, the punch sphere covers z from 0.2 to 1.2 and the
                      // wider hit sphere from -0.2 to 2.8. The punch zone comes first in
                      // punchZones.
                      ch->punchZones.emplace_back(zone("PunchZone", "punch", {0, 1.2f, 0.7f}, 0.5f));
                      ch->punchZones.emplace_back(zone("HitZone", "hit", {0, 1.0f, 1.3f}, 1.5f));
                      ch->holdZone = zone("HoldZone", "hold", {0, 1.0f, 0.8f}, 0.8f);
                      auto* carry = GameObject::Create("CarryPoint", root.transform());
                      carry->transform()->SetLocalPosition({0, 1.6f, 0.5f});
                      auto* anim = root.AddComponent<Animator>();
                      AddHumanoidClips(*anim, rig);
                      ch->animator = anim;
                  }};
}

// TrafficManager draws evenly from the vehicle list, so repeating a kind sets its share: with
// three cars among five entries, about 3 in 5 spawned vehicles are cars, and 1 in 5 each a bus or
// a bike.
TrafficPrefabs DefaultTrafficPrefabs() {
    TrafficPrefabs p;
    p.vehicles = {AiVehiclePrefab(VehicleKind::Car, Color{0.8f, 0.15f, 0.12f, 1}),
                  AiVehiclePrefab(VehicleKind::Car, Color{0.15f, 0.35f, 0.75f, 1}),
                  AiVehiclePrefab(VehicleKind::Car, Color{0.9f, 0.9f, 0.88f, 1}),
                  AiVehiclePrefab(VehicleKind::Bus, Color{0.95f, 0.65f, 0.1f, 1}),
                  AiVehiclePrefab(VehicleKind::Bike, Color{0.1f, 0.1f, 0.12f, 1})};
    for (int k = 0; k < 6; ++k) p.pedestrians.push_back(PedestrianPrefab(k));
    return p;
}

}  // namespace platform::vehicles
