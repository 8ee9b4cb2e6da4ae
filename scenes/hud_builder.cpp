#include "scenes/hud_builder.h"

#include "gameplay/ClosingScreen.h"
#include "gameplay/GuidanceMarker.h"
#include "gameplay/KillCounter.h"
#include "gameplay/Minimap.h"
#include "gameplay/Speedometer.h"
#include "platform/ui/navigation.h"
#include "scenes/hud_sprites.h"
#include "scenes/icons.h"
#include "scenes/palette.h"
#include "scenes/ui_builder.h"

namespace scenes::hud {
namespace {

using platform::Color;
using platform::GameObject;
using platform::Text;
using ui::Placement;

constexpr Color kDisplay{0.05f, 0.07f, 0.12f, 0.8f};
constexpr Color kMarker{1, 0.85f, 0.1f, 1};
constexpr Color kBay{0.25f, 0.6f, 1, 1};

void BuildSpeedometer(GameObject* play, platform::vehicles::VehicleEntry* entry) {
    platform::Image* box = ui::MakeImage(play, "Speedometer", Placement::At(ui::kBottom, {0, 16}, {220, 70}), kDisplay, false);
    GameObject* go = box->gameObject();
    auto* meter = play->AddComponent<gameplay::Speedometer>();
    meter->entry = entry;
    meter->display = go;
    meter->value = ui::MakeText(go, "Value", "0", Placement::At(ui::kLeft, {10, 6}, {120, 52}), 44, Text::Align::MiddleRight);
    ui::MakeText(go, "Unit", "km/h", Placement::At(ui::kRight, {-12, 6}, {74, 40}), 22, Text::Align::MiddleLeft);
    platform::Image* bar = ui::MakeImage(go, "Bar", Placement::At(ui::kBottom, {0, 6}, {196, 6}), kMarker);
    bar->type = platform::Image::Type::Filled;
    bar->fillAmount = 0;
    meter->bar = bar;
}

void BuildKillCounter(GameObject* play) {
    platform::Image* box = ui::MakeImage(play, "KillCounter", Placement::At(ui::kTop, {-200, -ui::kBannerStrip}, {200, 60}), kDisplay, false);
    auto* counter = play->AddComponent<gameplay::KillCounter>();
    counter->display = box->gameObject();
    ui::MakeText(box->gameObject(), "Caption", "ENEMIES", Placement::At(ui::kLeft, {10, 0}, {100, 40}), 18,
                 Text::Align::MiddleLeft, palette::kTitle);
    counter->value = ui::MakeText(box->gameObject(), "Value", "0 / 0", Placement::At(ui::kRight, {-10, 0}, {90, 50}), 30,
                                  Text::Align::MiddleRight);
}

void BuildMinimap(GameObject* play, const platform::vehicles::RoadNetwork& network, glm::vec2 worldMin, glm::vec2 worldMax,
                  platform::Transform* player, platform::vehicles::VehicleEntry* entry) {
    platform::Image* frame = ui::MakeImage(play, "Minimap", Placement::At(ui::kTopRight, {-16, -100}, {200, 200}),
                                           {0.08f, 0.11f, 0.1f, 0.85f});
    platform::Image* streets = ui::MakeImage(frame->gameObject(), "Streets", Placement::Stretch(4), Color::White());
    streets->sprite = platform::Sprite::Create(gameplay::Minimap::DrawStreets(network, worldMin, worldMax, 256));
    auto* map = frame->gameObject()->AddComponent<gameplay::Minimap>();
    map->map = streets->gameObject()->GetComponent<platform::RectTransform>();
    map->worldMin = worldMin;
    map->worldMax = worldMax;
    map->player = player;
    map->entry = entry;
    auto dot = [&](const char* name, std::shared_ptr<platform::Sprite> sprite, float size) {
        platform::Image* d = ui::MakeImage(streets->gameObject(), name, Placement::At({0, 0}, {0, 0}, {size, size}), Color::White());
        d->sprite = std::move(sprite);
        d->preserveAspect = true;
        return d->gameObject()->GetComponent<platform::RectTransform>();
    };
    map->bayDot = dot("Bay", sprites::Dot(kBay), 16);
    map->goalDot = dot("Goal", sprites::Dot(kMarker), 16);
    map->playerDot = dot("Player", sprites::Arrow({1, 1, 1, 1}), 26);
    for (platform::RectTransform* rt : {map->bayDot.Get(), map->goalDot.Get(), map->playerDot.Get()}) rt->pivot = {0.5f, 0.5f};
}

void BuildMarker(GameObject* play, platform::Transform* player, platform::vehicles::VehicleEntry* entry) {
    GameObject* group = ui::MakeGroup(play, "GuidanceMarker", Placement::At({0, 0}, {640, 360}, {80, 80}), false);
    // Drawn first after the countdown (which stays child 0): under every display.
    group->transform()->SetSiblingIndex(1);
    auto* marker = play->AddComponent<gameplay::GuidanceMarker>();
    marker->marker = group->GetComponent<platform::RectTransform>();
    platform::Image* arrow = ui::MakeImage(group, "Arrow", Placement::Stretch(8), Color::White());
    arrow->sprite = icons::Arrow(0, 96);  // the drawn arrowhead, turned by the marker
    marker->arrow = arrow;
    platform::Image* back = ui::MakeImage(group, "Distance", Placement::At(ui::kCenter, {0, -48}, {110, 30}), kDisplay);
    marker->label = back->gameObject()->GetComponent<platform::RectTransform>();
    marker->distance =
        ui::MakeText(back->gameObject(), "Text", "", Placement::Stretch(), 22, Text::Align::MiddleCenter, Color::White());
    marker->player = player;
    marker->entry = entry;
}

}  // namespace

void BuildDisplays(GameObject* play, const platform::vehicles::RoadNetwork& network, glm::vec2 worldMin, glm::vec2 worldMax,
                   platform::Transform* player, platform::vehicles::VehicleEntry* entry) {
    // The marker first: it passes under the displays, which stay readable.
    BuildMarker(play, player, entry);
    BuildSpeedometer(play, entry);
    BuildKillCounter(play);
    BuildMinimap(play, network, worldMin, worldMax, player, entry);
}

void BuildClosingScreen(GameObject* root, GameObject* complete, gameplay::UIManager* ui) {
    auto* closing = root->AddComponent<gameplay::ClosingScreen>();
    GameObject* panel = ui::MakePanel(root, "ClosingPanel", Placement::Stretch(), {0.03f, 0.05f, 0.1f, 0.96f}, false);
    GameObject* box = ui::MakePanel(panel, "Box", Placement::At(ui::kCenter, {0, 0}, {820, 420}), palette::kBox);
    ui::MakeText(box, "Title", "THE CITY IS YOURS", Placement::At(ui::kTop, {0, -24}, {760, 80}), 56, Text::Align::MiddleCenter,
                 palette::kTitle);
    closing->summary = ui::MakeText(box, "Summary", "", Placement::At(ui::kCenter, {0, 20}, {720, 140}), 30);
    platform::Button* next =
        ui::MakeButton(box, "ContinueButton", "CONTINUE", Placement::At(ui::kBottomRight, {-30, 30}, {260, 76}),
                       "UIManager.BTNclickNextlevel()", ui::Call<&gameplay::UIManager::BTNclickNextlevel>(ui), palette::kConfirm);
    auto* screen = panel->AddComponent<platform::NavigationScreen>();
    screen->firstSelected = next;
    screen->backButton = next;
    closing->panel = panel;

    platform::Transform* nextButton = complete->transform()->Find("NextButton");
    closing->nextButton = nextButton ? nextButton->gameObject() : nullptr;
    // Where NEXT is.
    Placement at;
    if (auto* from = nextButton ? nextButton->gameObject()->GetComponent<platform::RectTransform>() : nullptr) {
        at.anchorMin = from->anchorMin;
        at.anchorMax = from->anchorMax;
        at.pivot = from->pivot;
        at.position = from->anchoredPosition;
        at.size = from->sizeDelta;
    }
    platform::Button* finish = ui::MakeButton(complete, "FinishButton", "FINISH", at, "ClosingScreen.Show()",
                                              ui::Call<&gameplay::ClosingScreen::Show>(closing), palette::kConfirm);
    finish->gameObject()->SetActive(false);
    closing->finishButton = finish->gameObject();
}

}  // namespace scenes::hud
