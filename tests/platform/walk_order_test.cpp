// Backends find the few canvases and lights from their own lists and put
// them in the order a walk of the scene meets them, which decides which of
// two canvases of one sorting order is on top and which light is the sun.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/scene.h"
#include "platform/render/render.h"
#include "tests/support/engine_fixture.h"

namespace {

using citybus::test::EngineTest;
using platform::GameObject;

class WalkOrder : public EngineTest {};

TEST_F(WalkOrder, KeysSortAsTheWalkMeetsObjectsInBothScenes) {
    engine.BuildScene("Walk", [](platform::Scene&) {
        GameObject* a = GameObject::Create("A");
        GameObject* b = GameObject::Create("B");
        GameObject* a2 = GameObject::Create("A2", a->transform());
        GameObject::Create("A1", a->transform())->transform()->SetSiblingIndex(0);
        GameObject::CreateInactive("A2x", a2->transform());
        GameObject::Create("B1", b->transform());
        platform::DontDestroyOnLoad(GameObject::Create("Kept"));
        GameObject::Create("C");
        // Moved under another parent after the rest was made.
        GameObject::Find("C")->transform()->SetParent(b->transform());
    });
    std::vector<GameObject*> walked;
    engine.ForEachObject([&](GameObject& go) { walked.push_back(&go); }, true);
    ASSERT_EQ(walked.size(), 8u);
    std::vector<GameObject*> sorted = walked;
    std::reverse(sorted.begin(), sorted.end());
    std::sort(sorted.begin(), sorted.end(),
              [&](GameObject* x, GameObject* y) { return engine.WalkOrderKey(*x) < engine.WalkOrderKey(*y); });
    EXPECT_EQ(sorted, walked);

    platform::Engine other;  // an object of another engine is in none of this one's scenes
    GameObject* elsewhere = nullptr;
    other.BuildScene("Other", [&](platform::Scene&) { elsewhere = GameObject::Create("Elsewhere"); });
    EXPECT_TRUE(engine.WalkOrderKey(*elsewhere).empty());
}

TEST_F(WalkOrder, TheSunIsTheFirstLightOnAnActiveObjectAsTheWalkMeetsIt) {
    platform::Light *late = nullptr, *early = nullptr, *hidden = nullptr;
    engine.BuildScene("Lights", [&](platform::Scene&) {
        GameObject* first = GameObject::Create("First");
        GameObject* second = GameObject::Create("Second");
        late = second->AddComponent<platform::Light>();
        hidden = GameObject::CreateInactive("Hidden", first->transform())->AddComponent<platform::Light>();
        early = GameObject::Create("Lamp", first->transform())->AddComponent<platform::Light>();  // made last, met first
    });
    EXPECT_EQ(platform::Light::Main(), early);
    early->gameObject()->SetActive(false);
    EXPECT_EQ(platform::Light::Main(), late);
    hidden->gameObject()->SetActive(true);
    EXPECT_EQ(platform::Light::Main(), hidden);
    for (platform::Light* l : {late, hidden}) platform::Object::Destroy(l->gameObject());
    Frames(1);
    EXPECT_EQ(platform::Light::Main(), nullptr);
}

}  // namespace
