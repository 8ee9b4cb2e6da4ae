/*
 * Hides its object once the scaled time gathered in Update passes timeMax, or at once through
 * closeFunction.
 */
#include "frontend/scriptToClose.h"

#include "platform/core/engine.h"
#include "platform/core/game_object.h"

namespace frontend {

void scriptToClose::OnEnable() {
    // Update counts scaled time, so at time scale 0 the panel would never close by itself.
    platform::Time::SetTimeScale(1);
    timeMax = 2.49f;
    currentTime = 0;
    gameObject()->SetActive(true);
}

void scriptToClose::Update() {
    currentTime += platform::Time::deltaTime();
    if (currentTime > timeMax) gameObject()->SetActive(false);
}

void scriptToClose::closeFunction() { gameObject()->SetActive(false); }

}  // namespace frontend
