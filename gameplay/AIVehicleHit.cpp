/*
 * Handles contact with a trigger tagged "hit" in two stages. The push, spin and child effect come
 * first and repeat on every contact; the task count follows and is guarded by two flags.
 * AlreadyHitted is set by the first counted strike and not cleared here, while hitonce drops for a
 * bike or car and is raised again by the Rearm coroutine.
 */
#include "gameplay/AIVehicleHit.h"

#include "gameplay/ArrowLookAt.h"
#include "gameplay/GameControl.h"
#include "gameplay/Level.h"
#include "platform/core/debug.h"
#include "platform/core/game_object.h"
#include "platform/vehicles/vehicle.h"

namespace gameplay {
namespace {

// Without a level, or when the level's Carhit is set, the arrow is left as it is.
void TurnOnArrowUnlessHitTutorial(const Level* level) {
    if (level && !level->Carhit)
        if (ArrowLookAt* arrow = ArrowLookAt::instance.Get()) arrow->TurnOnArrow();
}

}  // namespace

void AIVehicleHit::OnTriggerEnter(platform::Collider* other) {
    if (!other || !other->CompareTag("hit")) return;

    // The push follows the player's facing; without a character, the zone's.
    glm::vec3 forward = other->transform()->forward();
    glm::vec3 right = other->transform()->right();
    if (GameControl* control = GameControl::manager.Get())
        if (control->player) {
            forward = control->player->forward();
            right = control->player->right();
        }
    if (auto* body = GetComponent<platform::Rigidbody>()) {
        // VelocityChange leaves mass out, so a bike and a bus gain the same speed from a strike.
        body->AddForce(forward * kPush, platform::ForceMode::VelocityChange);
        body->AddTorque(right * kSpin, platform::ForceMode::VelocityChange);
    }
    // Child 4 is the fifth child, so a vehicle with four or fewer children just shows no effect.
    if (transform()->childCount() > 4) transform()->GetChild(4)->gameObject()->SetActive(true);

    if (!hitonce || AlreadyHitted) return;
    AlreadyHitted = true;
    Level* level = Level::instance.Get();
    if (GetComponent<platform::vehicles::Bike>()) {
        if (level) level->CountTask(Tasktype::bikehit);
        TurnOnArrowUnlessHitTutorial(level);
        other->SetEnabled(false);
        hitonce = false;
    }
    if (auto* car = GetComponent<platform::vehicles::Car>()) {
        if (level) level->CountTask(car->isBus ? Tasktype::bushit : Tasktype::carhit);
        other->SetEnabled(false);
        TurnOnArrowUnlessHitTutorial(level);
        hitonce = false;
    }
    StartCoroutine(Rearm());
}

platform::Routine AIVehicleHit::Rearm() {
    platform::Debug::Log("HitOnceCalled");
    co_await platform::WaitForSeconds{kRearmSeconds};
    hitonce = true;
}

}  // namespace gameplay
