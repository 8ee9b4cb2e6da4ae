#pragma once
// Templates for the things a scene places: AI and player vehicles,
// pedestrians of each kind and the player's character. Each maker builds
// its meshes and materials once; the copies share them.
//
// Vehicle layout (root tagged "Vehicle": Rigidbody, chassis BoxCollider, Car
// or Bike): child 0 "Body" (the painted model of vehicle_models.h, with its
// "DriverEye"), 1 "Cabin" (an empty slot for a model's extras; a bike's
// "Rider"), 2 "Wheels" (one visual per wheel), 3 "DoorZone" (a trigger
// tagged "HandleTrigger" on the left side), 4 "HitEffect" (inactive). AI
// vehicles carry a TrafficDriver, player vehicles a PlayerDriver and start
// parked.
//
// Pedestrian layout (root tagged "Pedestrian": Rigidbody, CapsuleCollider,
// WalkingCharacter, NavAgent, PedestrianAI, Pedestrian, Ragdoll, AudioSource,
// Animator): child 0 "Body" whose children are the limbs, in order Hips,
// Chest, Head, ArmL, ArmR, LegL, LegR, each with a disabled Rigidbody,
// collider and CharacterJoint that the knock-down switches on.
//
// Player layout (root tagged "Player": the walking character with a
// PlayerCharacterControl): child 0 "Body", then "PunchZone" (tag "punch"),
// "HitZone" (tag "hit"), "HoldZone" (tag "hold"), all disabled sphere
// triggers, and "CarryPoint".
#include <vector>

#include "platform/core/color.h"
#include "platform/core/game_object.h"
#include "platform/vehicles/character.h"

namespace platform::vehicles {

enum class VehicleKind { Car, Bus, Bike };

Prefab AiVehiclePrefab(VehicleKind kind, Color paint);
Prefab PlayerVehiclePrefab(VehicleKind kind, Color paint);
/// `kind` is the game's pedestrian kind 0..5 (boy, girl, man, women, oldman,
/// oldwomen): children are smaller, the elderly slower.
Prefab PedestrianPrefab(int kind);
Prefab PlayerCharacterPrefab();

/// Builds a figure of `kind` under `parent` (at its origin, facing +Z) and
/// returns its limbs; with `ragdoll`, each limb gets its disabled body,
/// collider and joint.
HumanoidRig BuildFigure(GameObject& parent, int kind, bool ragdoll);

/// The usual traffic mix: AI cars, a bus and bikes, and one pedestrian of
/// each kind.
struct TrafficPrefabs {
    std::vector<Prefab> vehicles;
    std::vector<Prefab> pedestrians;
};
TrafficPrefabs DefaultTrafficPrefabs();

}  // namespace platform::vehicles
