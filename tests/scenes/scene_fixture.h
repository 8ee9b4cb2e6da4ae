#pragma once
// The real scenes driven as a player drives them: a headless game (see
// GameTest) with an input the tests press and buttons clicked by path.
#include <string>

#include "platform/core/game_object.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "tests/support/game_fixture.h"

namespace citybus::test {

class SceneTest : public GameTest {
protected:
    SceneTest() { engine.AddSystem(&input); }
    ~SceneTest() override { engine.RemoveSystem(&input); }

    void Tap(platform::KeyCode key) {
        input.SetKey(key, true);
        Frames(1);
        input.SetKey(key, false);
        Frames(1);
    }
    static bool Click(const std::string& path) {
        platform::GameObject* go = platform::GameObject::Find(path);
        auto* b = go ? go->GetComponent<platform::Button>() : nullptr;
        return b && b->Click();
    }

    platform::InputState input;
};

}  // namespace citybus::test
