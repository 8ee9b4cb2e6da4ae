// A headless level draws nothing, so it paints none of the pictures made in
// code (vehicle liveries, the city's surfaces, icons, the wallet's boxes):
// they cost their size only once something draws them.
#include <gtest/gtest.h>

#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "scenes/scenes.h"
#include "tests/gameplay/gameplay_fixture.h"

namespace citybus::test {
namespace {

TEST_F(GameplayTest, AHeadlessLevelInPlayHoldsNoPixelsOfItsPictures) {
    scenes::RegisterGameplayScene(engine);
    gameplay::SessionManager::CurrentLevel = 1;
    ASSERT_TRUE(engine.LoadSceneImmediate(scenes::kGameplayScene));
    Frames(1);
    if (Active("HUD/ObjectivePanel")) {
        EXPECT_TRUE(Click("HUD/ObjectivePanel/CloseButton"));
    }
    RunSeconds(3);  // traffic and people come out
    int textured = 0;
    for (platform::MeshRenderer* r : platform::AllMeshRenderers()) {
        if (!r->sharedMaterial || !r->sharedMaterial->mainTexture) continue;
        ++textured;
        EXPECT_FALSE(r->sharedMaterial->mainTexture->HasPixels())
            << r->gameObject()->name << " (" << r->sharedMaterial->name << ")";
    }
    EXPECT_GT(textured, 20) << "the level has its textured city and vehicles";
    for (platform::Image* image : platform::FindObjectsOfType<platform::Image>())
        for (const auto& sprite : {image->sprite, image->overrideSprite})
            if (sprite && sprite->texture) {
                EXPECT_FALSE(sprite->texture->HasPixels()) << image->gameObject()->name;
            }
}

}  // namespace
}  // namespace citybus::test
