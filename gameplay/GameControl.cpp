/*
 * Turns the player's button and pedal calls into stored flags and amounts, and carries out the
 * throw of a caught figure itself. Getting in or out only records a wish in driving, under a
 * shared lock that Update counts down; whether the player really sits in a vehicle is read from
 * vehicleEntry, which also decides if the get-out button shows. A throw goes from the catch button
 * through the held kind to a template, which is spawned, pushed and knocked down before the hands
 * are emptied.
 */
#include "gameplay/GameControl.h"

#include <algorithm>
#include <string>

#include "gameplay/Level.h"
#include "gameplay/PublicReaction.h"
#include "gameplay/SessionManager.h"
#include "platform/core/debug.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/physics/rigidbody.h"
#include "platform/vehicles/pedestrian.h"

namespace gameplay {
namespace {

using platform::GameObject;
using platform::Transform;

// Seconds during which a new get-in or get-out is refused.
constexpr float kDrivingLock = 3;
// Velocity change (m/s per unit of the character's forward) of a thrown figure.
constexpr float kThrowSpeed = 200;

// Without a current level the task is simply not counted.
void CountTask(Tasktype task) {
    if (Level* level = Level::instance.Get()) level->CountTask(task);
}

}  // namespace

// Translates the held kind into an index in AllPublic: kind 3 throws template 5, kind 4 template
// 3, kind 5 template 4. An unknown kind falls back to template 0.
int GameControl::ThrowIndex(int publicHold) {
    switch (publicHold) {
        case 1: return 1;
        case 2: return 2;
        case 3: return 5;
        case 4: return 3;
        case 5: return 4;
        default: return 0;
    }
}

void GameControl::Awake() { manager = this; }

void GameControl::Start() {
    // One look-up before play; the traffic manager lives as long as the scene.
    if (!vehicleCamera || !player) {
        // The search runs only when a reference is unset, and it fills just the empty ones, so
        // those already assigned win.
        if (auto* traffic = platform::FindObjectOfType<platform::vehicles::TrafficManager>()) {
            if (!vehicleCamera) vehicleCamera = traffic->vehicleCamera;
            if (!player)
                if (Transform* p = traffic->player.Get())
                    player = p->gameObject()->GetComponent<platform::vehicles::WalkingCharacter>();
        }
    }
    Controls::controlMode = controlMode;
    // The level starts with the player where the scene put it: the wish to
    // drive follows, whatever the last level ended with.
    platform::vehicles::VehicleEntry* entry = vehicleEntry.Get();
    // Short-circuiting means SeatIn runs only with both an entry and a start vehicle; if any part
    // fails, the level starts on foot.
    driving = entry && startVehicle && entry->SeatIn(startVehicle.Get());
    ShowGetOut();
}

void GameControl::Update() {
    // Clamping to exactly zero matters: the get-in and get-out calls compare the timer with 0 and
    // would stay locked on a negative value.
    drivingTimer = std::max(0.0f, drivingTimer - platform::Time::deltaTime());
    Controls::controlMode = controlMode;
    ShowGetOut();
}

void GameControl::OnEnable() {
    if (platform::vehicles::VehicleEntry* entry = vehicleEntry.Get()) {
        entry->seatedChanged.Subscribe<&GameControl::OnSeatChanged>(this);
        // Remembers which entry was subscribed to, so OnDisable unsubscribes from that same one
        // even if vehicleEntry has been reassigned since.
        listenedTo_ = entry;
    }
}

void GameControl::OnDisable() {
    if (platform::vehicles::VehicleEntry* entry = listenedTo_.Get())
        entry->seatedChanged.Unsubscribe<&GameControl::OnSeatChanged>(this);
    listenedTo_ = nullptr;
}

void GameControl::OnSeatChanged(bool) { ShowGetOut(); }

void GameControl::ShowGetOut() {
    GameObject* button = getOutVehicle.Get();
    if (!button) return;
    // Follows the actual seat and not the driving wish, which can change before the player is
    // seated or out.
    const bool seated = vehicleEntry && vehicleEntry->seated();
    if (button->activeSelf() != seated) button->SetActive(seated);
}

platform::vehicles::WalkingCharacter* GameControl::Character() { return player.Get(); }

void GameControl::VehicleAccelForward(float amount) { accelFwd = amount; }
void GameControl::VehicleAccelBack(float amount) { accelBack = amount; }
void GameControl::VehicleSteer(float amount) { steerAmount = amount; }
void GameControl::VehicleHandBrake(bool HBrakeing) { brake = HBrakeing; }
void GameControl::VehicleShift(bool Shifting) { shift = Shifting; }

void GameControl::GetInVehicle() {
    // A press during the lock is dropped, not queued. Both directions share the timer, so getting
    // in also blocks getting out for 3 seconds.
    if (drivingTimer != 0) return;
    driving = true;
    drivingTimer = kDrivingLock;
}

void GameControl::GetOutVehicle() {
    // Returning here also keeps a refused press from counting the task.
    if (drivingTimer != 0) return;
    driving = false;
    CountTask(Tasktype::snatchvehicle);
    drivingTimer = kDrivingLock;
}

void GameControl::Jumping() { jump = true; }
void GameControl::Punchbtn() { Punching = true; }
void GameControl::Holdbtn() { hold = true; }

// One button serves both actions: with a figure in hand it throws, otherwise it asks for a catch.
void GameControl::CatchingBTN() {
    if (catched) ThrowCathedPublic();
    else Catching = true;
}

void GameControl::CameraSwitch() {
    platform::vehicles::VehicleCamera* camera = vehicleCamera.Get();
    if (!camera) {
        platform::Debug::LogError("GameControl: vehicleCamera is missing; view not switched");
        return;
    }
    ++camera->viewIndex;
    if (camera->viewIndex > static_cast<int>(camera->views.size())) camera->viewIndex = 0;
}

void GameControl::ThrowCathedPublic() {
    PublicInstantiate(ThrowIndex(SessionManager::publicHold));
    CountTask(Tasktype::catchnthrow);
}

void GameControl::PublicInstantiate(int type) {
    // The negative test must come before the cast, which would turn -1 into a huge index; the slot
    // is read only once the index is known to be in range.
    if (type < 0 || static_cast<size_t>(type) >= AllPublic.size() || !AllPublic[static_cast<size_t>(type)]) {
        platform::Debug::LogError("GameControl: AllPublic[" + std::to_string(type) + "] is missing (" +
                                  std::to_string(AllPublic.size()) + " templates); nothing thrown");
    } else if (!ParentObj) {
        platform::Debug::LogError("GameControl: ParentObj is missing; nothing thrown");
    } else {
        GameObject* copy = platform::Instantiate(AllPublic[static_cast<size_t>(type)], ParentObj->position(),
                                                 glm::quat(1, 0, 0, 0));
        InstantiatedPublic = copy;
        platform::Debug::Log(copy->name + " Created");

        platform::vehicles::WalkingCharacter* character = Character();
        // The throw goes where the character faces; the holding point's own direction is used only
        // when there is no character.
        const glm::vec3 forward = character ? character->forward() : ParentObj->forward();
        Transform* model = copy->transform()->childCount() > 0 ? copy->transform()->GetChild(0) : nullptr;
        // Child counts are checked before each GetChild, so a template with another layout is
        // still spawned but gets no push.
        Transform* part = model && model->childCount() > 2 ? model->GetChild(2) : nullptr;
        // VelocityChange ignores mass, so a unit forward gives light and heavy bodies the same 200
        // m/s.
        if (auto* body = part ? part->gameObject()->GetComponent<platform::Rigidbody>() : nullptr)
            body->AddForce(forward * kThrowSpeed, platform::ForceMode::VelocityChange);
        else
            platform::Debug::LogError("GameControl: " + copy->name + " has no body part at child 2 of child 0; not pushed");

        // PublicReaction takes precedence; KnockDown is used only for a copy without one.
        if (auto* reaction = copy->GetComponent<PublicReaction>()) reaction->DisablePlayer();
        else if (auto* pedestrian = copy->GetComponent<platform::vehicles::Pedestrian>()) pedestrian->KnockDown();

        if (character && character->animator) character->animator->Play("throw");
    }
    // Tested again because the failed branches above also arrive here.
    if (ParentObj) {
        // The figure in the hands (child `type`) goes with the throw. The
        // hold reaction shows figures by kind, which differs from the throw
        // index for three kinds, so every carried figure is hidden.
        for (Transform* figure : ParentObj->children()) figure->gameObject()->SetActive(false);
    }
    // Cleared even when nothing could be thrown, so the next press of the catch button catches
    // again instead of repeating a failed throw.
    catched = false;
}

void GameControl::destroyafterInstantiate(GameObject* obj) {
    if (!obj) return;
    // The name is logged first, while the object is still certain to exist.
    platform::Debug::Log(obj->name + " Destroyed");
    platform::Object::Destroy(obj);
}

}  // namespace gameplay
