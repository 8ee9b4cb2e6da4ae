#pragma once
// The splash of the first scene: after a short wait it loads the front end.
#include <string>

#include "platform/core/component.h"
#include "platform/core/routine.h"

namespace frontend::FScript {

class SplashScreen : public platform::Behaviour {
public:
    /// Scene to load.
    std::string nextScene = "MainMenu";
    /// Seconds of scaled game time before loading.
    float changeAfter = 1;

    void Start() override;

private:
    platform::Routine ChangeScene();
};

}  // namespace frontend::FScript
