#pragma once
// A headless engine as a run of the game has it before its first scene:
// the preferences on a fresh SQLite file in a temporary folder, headless
// settings, game time running and the menu's level counter at zero.
#include "gameplay/UIManager.h"
#include "platform/app/application.h"
#include "platform/prefs/player_prefs.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/temp_dir.h"

namespace citybus::test {

class GameTest : public EngineTest {
protected:
    GameTest() {
        platform::PlayerPrefs::Open(dir.Path());
        platform::Settings headless;
        headless.headless = true;
        platform::Application::Configure(headless);
        platform::Time::SetTimeScale(1);
        gameplay::UIManager::nextbtn = 0;
    }
    ~GameTest() override { platform::PlayerPrefs::Close(); }

    TempDir dir;
};

}  // namespace citybus::test
