/*
 * Writes the other object's name to the log when a collision begins, if there is one.
 */
#include "gameplay/colliderTest.h"

#include "platform/core/debug.h"
#include "platform/core/game_object.h"

namespace gameplay {

void colliderTest::OnCollisionEnter(const platform::Collision& collision) {
    if (platform::GameObject* other = collision.gameObject()) platform::Debug::Log(other->name);
}

}  // namespace gameplay
