// A widget's scale takes its whole subtree along: children's offsets and
// sizes, and the size of their labels' text, as on screen.
#include <gtest/gtest.h>

#include "tests/platform/window_fixture.h"

namespace {

using citybus::test::CountNear;
using citybus::test::WindowTest;
using platform::GameObject;
using platform::RectTransform;

// Works through hand-calculated rectangles on a canvas 720 units high. The panel's middle lies at
// (100, 620), so its rect runs from (0, 570) to (200, 670), and the fill inset by 10 starts at
// (10, 580).
TEST(UiScale, ChildrenOfAScaledWidgetScaleAboutItsPivot) {
    platform::Engine engine;
    RectTransform *parent = nullptr, *stretched = nullptr, *cornered = nullptr;
    engine.BuildScene("S", [&](platform::Scene&) {
        auto* canvas = GameObject::Create("Canvas");
        canvas->AddComponent<platform::Canvas>();
        canvas->AddComponent<RectTransform>();
        auto* p = GameObject::Create("Panel", canvas->transform());
        parent = p->AddComponent<RectTransform>();
        parent->anchorMin = parent->anchorMax = {0, 1};
        parent->anchoredPosition = {100, -100};
        parent->sizeDelta = {200, 100};
        stretched = GameObject::Create("Fill", p->transform())->AddComponent<RectTransform>();
        stretched->SetStretch(10, 10, 10, 10);
        cornered = GameObject::Create("Corner", p->transform())->AddComponent<RectTransform>();
        // Anchor and pivot both sit at the top right corner, which lands at (195, 665); taking off
        // 40 by 20 gives (155, 645).
        cornered->anchorMin = cornered->anchorMax = cornered->pivot = {1, 1};
        cornered->anchoredPosition = {-5, -5};
        cornered->sizeDelta = {40, 20};
    });
    auto expectRect = [](const platform::Rect& r, float x, float y, float w, float h) {
        EXPECT_FLOAT_EQ(r.x, x);
        EXPECT_FLOAT_EQ(r.y, y);
        EXPECT_FLOAT_EQ(r.width, w);
        EXPECT_FLOAT_EQ(r.height, h);
    };
    expectRect(stretched->GetCanvasRect(), 10, 580, 180, 80);
    expectRect(cornered->GetCanvasRect(), 155, 645, 40, 20);

    // Halving pulls each edge halfway to the panel's pivot at (100, 620): the corner's left edge
    // goes from 155 to 100 + 55 * 0.5 = 127.5.
    parent->transform()->SetLocalScale({0.5f, 0.5f, 1});
    expectRect(parent->GetCanvasRect(), 50, 595, 100, 50);
    expectRect(stretched->GetCanvasRect(), 55, 600, 90, 40);
    expectRect(cornered->GetCanvasRect(), 127.5f, 632.5f, 20, 10);

    // At zero scale just the sizes are checked, not where the collapsed rects lie.
    parent->transform()->SetLocalScale({0, 0, 0});
    for (RectTransform* rt : {stretched, cornered}) {
        EXPECT_FLOAT_EQ(rt->GetCanvasRect().width, 0);
        EXPECT_FLOAT_EQ(rt->GetCanvasRect().height, 0);
    }
}

// Counts white pixels in the same part of the window at full, half and zero scale; the scale is
// set on the panel, so the label's own fontSize stays 60 throughout.
TEST_F(WindowTest, AWidgetShrunkToNothingTakesItsLabelAlong) {
    BuildScene();
    auto* label = AddWidget("Label", panel->transform(), {0.5f, 0.5f}, {0, 0}, {280, 100});
    auto* text = label->AddComponent<platform::Text>();
    text->text = "WWWW";
    text->fontSize = 60;
    text->color = platform::Color::White();
    Frames(2);
    // The panel's corner of the window, clear of the scene's title.
    auto whiteInPanel = [&] { return CountNear(*Capture(), {255, 255, 255}, 40, 0, 0, W() * 330 / 1280, H() * 150 / 720); };
    const int full = whiteInPanel();
    panel->transform()->SetLocalScale({0.5f, 0.5f, 1});
    Frames(1);
    const int half = whiteInPanel();
    panel->transform()->SetLocalScale({0, 0, 0});
    Frames(1);
    const int none = whiteInPanel();
    // Enough pixels are needed for the ratios below to mean something: with 1000 at full size,
    // half scale may leave between 100 and 450.
    EXPECT_GT(full, 400);
    EXPECT_LT(half, full * 0.45) << "a quarter of the area, give or take the outlines";
    EXPECT_GT(half, full * 0.1);
    EXPECT_EQ(none, 0);
}

}  // namespace
