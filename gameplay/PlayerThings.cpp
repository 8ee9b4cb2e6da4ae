/*
 * Turns trigger callbacks into progress through a level. Entering a zone picks one reaction by
 * tag: moving the checkpoint chain on, revealing it, or showing a cue. Parking takes two
 * callbacks: stay steps add up stytime, FixedUpdate turns that into BusParked, and a later stay
 * step either latches GameComplete or runs FinishLeg. Progress lives in SessionManager's static
 * Checkpoint and VehicleNo, while the level, managers and arrow are fetched through their
 * instances on each use and skipped when absent.
 */
#include "gameplay/PlayerThings.h"

#include <string>

#include "frontend/Constants.h"
#include "frontend/ManagerCalls.h"
#include "gameplay/ArrowLookAt.h"
#include "gameplay/GameControl.h"
#include "gameplay/GamePlayManager.h"
#include "gameplay/Level.h"
#include "gameplay/SessionManager.h"
#include "platform/core/debug.h"
#include "platform/core/engine.h"

namespace gameplay {
namespace {

namespace calls = frontend::calls;
using frontend::Constants;
using platform::GameObject;
using platform::Ref;
using platform::Transform;

constexpr float kTouchIndicationDelay = 2;

void Show(const Ref<GameObject>& cue) {
    if (cue) cue->SetActive(true);
}

void PointArrowAt(Transform* target) {
    if (ArrowLookAt* arrow = ArrowLookAt::instance.Get()) arrow->Target = target;
}

}  // namespace

void PlayerThings::FixedUpdate() {
    // Strictly more: with parkingwait at 3, a stytime of exactly 3 does not park yet.
    if (stytime > parkingwait) BusParked = true;
}

void PlayerThings::OnTriggerEnter(platform::Collider* other) {
    if (!other) return;
    Level* level = Level::instance.Get();
    if (other->CompareTag(Constants::tagCheckpoint)) {
        CheckpointReached();
    } else if (other->CompareTag(Constants::tagStartCheckpoint)) {
        RouteStarted();
    } else if (other->CompareTag(Constants::tagTouchpoint)) {
        platform::Debug::Log("Touch Indications Turned On");
        StartCoroutine(ShowTouchIndication());
    } else if (other->CompareTag(Constants::tagjump)) {
        if (level) Show(level->Indications2);
    } else if (other->CompareTag(Constants::tagtutHit)) {
        platform::Debug::Log("Try Hit Button");
        if (level) Show(level->IndicationKick);
    } else if (other->CompareTag("tagpunch")) {
        platform::Debug::Log("Try Hit Button");
        if (level) Show(level->IndicationPunch);
    } else if (other->CompareTag("tagcatch")) {
        platform::Debug::Log("Try Hit Button");
        if (level) Show(level->IndicationCatch);
    } else if (other->CompareTag("tagtutsnatch")) {
        platform::Debug::Log("Try Hit Button");
        if (level) Show(level->IndicationSnatch);
    }
}

// Example with three checkpoints: the first call hides child 0, raises Checkpoint to 1 and shows
// child 1 under the arrow. The third call raises it to 3, past the last child, so the arrow turns
// to the ParkingPoint.
void PlayerThings::CheckpointReached() {
    Level* level = Level::instance.Get();
    Level::CarsData* leg = level ? level->getlevelThings() : nullptr;
    Transform* route = leg ? leg->Prntcheckpoints.Get() : nullptr;
    if (!route) return;
    calls::PlayMusic(frontend::GTSoundManager::SoundName::PurchaseSFX);
    // The current checkpoint by index goes, whichever zone was entered.
    const int current = SessionManager::Checkpoint;
    if (current >= 0 && current < route->childCount()) route->GetChild(current)->gameObject()->SetActive(false);
    ++SessionManager::Checkpoint;
    if (SessionManager::Checkpoint < route->childCount()) {
        Transform* next = route->GetChild(SessionManager::Checkpoint);
        next->gameObject()->SetActive(true);
        PointArrowAt(next);
    } else if (leg->ParkingPoint) {
        PointArrowAt(leg->ParkingPoint->transform());
    } else {
        level->ConfigError("leg " + std::to_string(SessionManager::VehicleNo) +
                           " has no ParkingPoint; the arrow keeps its target");
    }
    platform::Debug::Log("checkpointDone:" + std::to_string(SessionManager::Checkpoint));
}

void PlayerThings::RouteStarted() {
    Level* level = Level::instance.Get();
    Level::CarsData* leg = level ? level->getlevelThings() : nullptr;
    Transform* route = leg ? leg->Prntcheckpoints.Get() : nullptr;
    if (!route) return;
    // Activating the parent reveals only those checkpoints that are active themselves.
    route->gameObject()->SetActive(true);
    if (ArrowLookAt* arrow = ArrowLookAt::instance.Get()) {
        arrow->TurnOnArrow();
        const int current = SessionManager::Checkpoint;
        // Once the chain is used up there is no child at this index, and the arrow keeps the
        // target it has.
        if (current >= 0 && current < route->childCount()) arrow->Target = route->GetChild(current);
    }
    platform::Debug::Log("NextCheckPOint Turned On");
}

platform::Routine PlayerThings::ShowTouchIndication() {
    co_await platform::WaitForSeconds{kTouchIndicationDelay};
    // The level is looked up after the wait, since the instance may have changed or gone in the
    // meantime.
    if (Level* level = Level::instance.Get()) Show(level->Indications);
}

void PlayerThings::OnTriggerStay(platform::Collider* other) {
    if (!other || !other->CompareTag(Constants::tagParking)) return;
    stytime += platform::Time::deltaTime();
    GamePlayManager* manager = GamePlayManager::Instance.Get();
    // A stytime of 1.5 with a parkingwait of 3 gives 0.5; the share can pass 1 before the leg is
    // finished.
    if (manager) manager->ParkingImageFilling(stytime / parkingwait);
    if (!BusParked) return;
    // With two vehicles in the level, VehicleNo 0 gives 1 >= 2, so the leg is finished and the
    // next begins; VehicleNo 1 gives 2 >= 2, which completes the level.
    if (SessionManager::VehicleNo + 1 >= SessionManager::TotolVehicleInLevel) {
        // The last leg: the flow controller completes the level once; the
        // player stays seated.
        SessionManager::GameComplete = true;
        return;
    }
    FinishLeg();
}

void PlayerThings::FinishLeg() {
    if (GameControl* control = GameControl::manager.Get()) control->GetOutVehicle();
    ++SessionManager::VehicleNo;
    // Cleared together with BusParked below: a stytime left above parkingwait would make
    // FixedUpdate set BusParked again, and the next stay step would finish another leg.
    stytime = 0;
    Level* level = Level::instance.Get();
    if (level) level->SetNextPOsitions();
    BusParked = false;
    if (GamePlayManager* manager = GamePlayManager::Instance.Get()) manager->ParkingImageReset();
    // Asked for only after VehicleNo has moved on and the next positions are set; fetched earlier,
    // it could still be the finished leg.
    Level::CarsData* leg = level ? level->getlevelThings() : nullptr;
    if (leg && leg->useCutscene && leg->playCutscenelast)
        StartCoroutine(PlayLegCutscene(leg->Cutscene, leg->CutsCenetime));
}

// Both parameters are taken by value because the coroutine outlives the call that started it. The
// reference is tested again after the wait, as the cutscene object may be destroyed while it
// plays.
platform::Routine PlayerThings::PlayLegCutscene(Ref<Transform> cutscene, float seconds) {
    if (!cutscene) co_return;
    cutscene->gameObject()->SetActive(true);
    co_await platform::WaitForSeconds{seconds};
    if (cutscene) cutscene->gameObject()->SetActive(false);
}

void PlayerThings::OnTriggerExit(platform::Collider*) {
    stytime = 0;
    if (GamePlayManager* manager = GamePlayManager::Instance.Get()) manager->ParkingImageReset();
}

}  // namespace gameplay
