/*
 * Turns contacts with a pedestrian into knock-downs, kills and pick-ups. Both callbacks return
 * early once down_ is set, so one pedestrian adds at most one kill. Punched and RunOver share a
 * path: DisablePlayer, then the count in SessionManager, then the check for a completed kill
 * level. Held takes the pedestrian out of the scene without counting a kill.
 */
#include "gameplay/PublicReaction.h"

#include <string>

#include "gameplay/ArrowLookAt.h"
#include "gameplay/GameControl.h"
#include "gameplay/Level.h"
#include "gameplay/SessionManager.h"
#include "platform/core/debug.h"
#include "platform/core/game_object.h"
#include "platform/vehicles/pedestrian.h"

namespace gameplay {
namespace {

void LogKills() {
    platform::Debug::Log(std::to_string(SessionManager::TotalEnemy) + ":" + std::to_string(SessionManager::killedEnemy));
}

void CompleteKillLevel(const Level* level) {
    // The kill has to be counted before this call: with TotalEnemy at 3, the third kill makes it 3
    // <= 3 and completes the level.
    if (level && level->KillEnemy && SessionManager::TotalEnemy <= SessionManager::killedEnemy)
        SessionManager::GameComplete = true;
}

}  // namespace

int PublicReaction::Kind() const {
    auto* pedestrian = GetComponent<platform::vehicles::Pedestrian>();
    // Without a Pedestrian component the kind falls back to 0, which is PublicType::boy.
    return pedestrian ? pedestrian->kind : 0;
}

void PublicReaction::DisablePlayer() {
    // The latch makes a second call do nothing, so the knock-down or the delayed Destroy is
    // started once.
    if (down_) return;
    down_ = true;
    if (auto* pedestrian = GetComponent<platform::vehicles::Pedestrian>()) pedestrian->KnockDown(true);
    else platform::Object::Destroy(gameObject(), 10);
}

void PublicReaction::OnTriggerEnter(platform::Collider* other) {
    if (down_ || !other) return;
    if (other->CompareTag("punch")) Punched();
    else if (other->CompareTag("hold")) Held(other);
}

void PublicReaction::OnCollisionEnter(const platform::Collision& collision) {
    if (down_ || !collision.collider || !collision.collider->CompareTag("Vehicle")) return;
    // The collision's own body is preferred; the collider's attached body is the fallback. With
    // neither there is no speed to test and the contact is ignored.
    const platform::Rigidbody* body = collision.rigidbody ? collision.rigidbody : collision.collider->attachedRigidbody();
    if (body && body->speed() > kRunOverSpeed) RunOver();
}

void PublicReaction::Punched() {
    DisablePlayer();
    ++SessionManager::killedEnemy;
    LogKills();
    Level* level = Level::instance.Get();
    CompleteKillLevel(level);
    platform::Debug::LogError("Enemy Killed");
    if (level) level->CountTask(Tasktype::punch);
}

void PublicReaction::Held(platform::Collider* zone) {
    const int kind = Kind();
    gameObject()->SetActive(false);
    GameControl::catched = true;
    platform::Transform* hands = zone->transform();
    // The kind doubles as a child index, so the zone's children must follow the order of
    // PublicType: kind 2 (man) shows child 2.
    if (kind >= 0 && kind < hands->childCount()) hands->GetChild(kind)->gameObject()->SetActive(true);
    else platform::Debug::LogError("hold zone has no carried figure for kind " + std::to_string(kind));
    SessionManager::publicHold = kind;
    // On the level: this pedestrian is inactive now and could run no routine.
    if (Level* level = Level::instance.Get()) level->StartCoroutine(level->HoldButtonIndication());
}

void PublicReaction::RunOver() {
    DisablePlayer();
    ++SessionManager::killedEnemy;
    Level* level = Level::instance.Get();
    // The new count is the index of the next target: after the first of 3 kills the arrow goes to
    // Enemies[1]. After the third, 3 < 3 fails and the arrow keeps its target.
    if (level && level->KillEnemy && SessionManager::killedEnemy < SessionManager::TotalEnemy) {
        const size_t next = static_cast<size_t>(SessionManager::killedEnemy);
        if (ArrowLookAt* arrow = ArrowLookAt::instance.Get(); arrow && next < level->Enemies.size())
            arrow->Target = level->Enemies[next];
    }
    LogKills();
    CompleteKillLevel(level);
    platform::Debug::LogError("Enemy Killed");
}

}  // namespace gameplay
