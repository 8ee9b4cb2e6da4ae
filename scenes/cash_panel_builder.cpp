#include "scenes/cash_panel_builder.h"

#include <utility>

#include "frontend/CashPanelController.h"
#include "frontend/cashBundlesManager.h"
#include "frontend/rewardsByVideos.h"
#include "platform/ui/navigation.h"
#include "scenes/cash_art.h"

namespace scenes::cash {
namespace {

using platform::Color;
using platform::GameObject;
using platform::Text;
using ui::Placement;

// Above the menus, the HUD and the cross-promotion icon; below the
// cross-promotion interstitial, the test ads and the native alert.
constexpr int kCashPanelOrder = 60;

// Claiming and confirming are green; an action that shows a video is orange;
// leaving is blue, as in the menus' dialogs.
using palette::kCancel;
using palette::kConfirm;
using palette::kVideo;
using ui::Call;

// The balance in the top right corner of a screen.
const Placement kCornerDisplay = Placement::Corner(ui::kTopRight, {250, 60});

/// Gives a widget's image a rounded picture of its own size.
void Round(platform::Image* image, glm::vec2 size, float radius, Color fill, Color edge = Color::Clear(), float border = 0) {
    image->sprite = RoundedBox(static_cast<int>(size.x), static_cast<int>(size.y), radius, fill, edge, border);
    // The colours are already in the sprite's pixels. A tint left on the image would apply the
    // colour a second time.
    image->color = Color::White();
}

/// A coin of `side` units with its dollar sign.
platform::Image* MakeCoin(GameObject* parent, const std::string& name, const Placement& at, float side) {
    platform::Image* coin = ui::MakeImage(parent, name, at, Color::White());
    coin->sprite = CoinSprite();
    Text* sign = ui::MakeText(coin->gameObject(), "Sign", "$", Placement::Stretch(), static_cast<int>(side * 0.55f),
                              Text::Align::MiddleCenter, palette::kCoinInk);
    sign->bold = true;
    return coin;
}

/// A rounded button of `color`; `icon` puts the play triangle before the label.
platform::Button* MakeRoundButton(GameObject* parent, const std::string& name, const std::string& label,
                                  const Placement& at, const std::string& listenerName, std::function<void()> call,
                                  Color color, int fontSize, bool icon = false) {
    platform::Button* button = ui::MakeButton(parent, name, label, at, listenerName, std::move(call), color);
    // The picture is painted from `at.size`, so the placement has to carry the button's real size.
    // Half the height as radius gives round ends, and a full circle when the button is square, as
    // the plus button is.
    Round(button->gameObject()->GetComponent<platform::Image>(), at.size, at.size.y * 0.5f, color);
    // Relies on ui::MakeButton naming its text child "Label"; BuildOffers looks the label up in
    // the same way.
    Text* text = button->transform()->Find("Label")->gameObject()->GetComponent<Text>();
    text->fontSize = fontSize;
    text->bold = true;
    if (icon) {
        platform::Image* play = ui::MakeImage(button->gameObject(), "Play", Placement::At(ui::kLeft, {18, 0}, {26, 26}),
                                              Color::White());
        play->sprite = PlaySprite();
        auto* rect = text->gameObject()->GetComponent<platform::RectTransform>();
        // Moves the label to the right to make room for the triangle at the left end.
        rect->anchoredPosition = {14, 0};
    }
    return button;
}

/// A row of `count` coins overlapping each other, as a pile grows.
void MakeCoinPile(GameObject* parent, int count) {
    GameObject* pile = ui::MakeGroup(parent, "Coins", Placement::At(ui::kTop, {0, -56}, {220, 96}));
    constexpr float kSide = 64;
    const float step = 30;
    // Centres the pile on its parent whatever the count: five coins stand at -60, -30, 0, 30 and
    // 60, a single one at 0.
    const float first = -step * static_cast<float>(count - 1) / 2;
    // Every other coin sits higher, behind the row in front: drawn first.
    for (int row : {1, 0})
        for (int i = row; i < count; i += 2) {
            // Odd coins stand at y = 6 and even ones at -6. For five coins the order of creation
            // is 1, 3, 0, 2, 4; for one coin the first pass makes nothing.
            const float lift = row == 1 ? 12.0f : 0.0f;
            MakeCoin(pile, "Coin" + std::to_string(i),
                     Placement::At(ui::kCenter, {first + step * static_cast<float>(i), lift - 6}, {kSide, kSide}), kSide);
        }
}

// What a card shows. `coins` is only the number of coins drawn; the cash comes from kOfferCash at
// the same index. `video` picks the button's colour and its play triangle.
struct Offer {
    const char* caption;
    int coins;
    bool video;
};

void BuildOffers(GameObject* box, frontend::rewardsByVideos* rewards) {
    const Offer offers[] = {{"FREE GIFT", 1, false}, {"VIDEO BUNDLE", 3, true}, {"MEGA BUNDLE", 5, true}};
    GameObject* row = ui::MakeGroup(box, "Offers", Placement::At(ui::kCenter, {0, 0}, {960, 300}));
    const glm::vec2 card{296, 290};
    for (int i = 0; i < 3; ++i) {
        const Offer& o = offers[i];
        platform::Image* frame = ui::MakeImage(row, "Offer" + std::to_string(i),
                                               Placement::At(ui::kCenter, {(static_cast<float>(i) - 1) * 320, 0}, card), palette::kCard);
        Round(frame, card, 22, palette::kCard, palette::kCardEdge, 2);
        GameObject* go = frame->gameObject();
        Text* caption = ui::MakeText(go, "Caption", o.caption, Placement::At(ui::kTop, {0, -12}, {270, 34}), 24,
                                     Text::Align::MiddleCenter, palette::kCaption);
        caption->bold = true;
        MakeCoinPile(go, o.coins);
        Text* amount = ui::MakeText(go, "Amount", std::to_string(kOfferCash[i]), Placement::At(ui::kTop, {0, -156}, {270, 56}), 46,
                                    Text::Align::MiddleCenter, palette::kTitle);
        amount->bold = true;
        platform::Button* button = MakeRoundButton(
            go, "Button", "", Placement::At(ui::kBottom, {0, 16}, {264, 62}), "rewardsByVideos.functionVideo(" + std::to_string(i) + ")",
            [r = platform::Ref<frontend::rewardsByVideos>(rewards), i] {
                if (r) r->functionVideo(i);
            },
            o.video ? kVideo : kConfirm, 24, o.video);
        rewards->buttons.emplace_back(button->gameObject());
        rewards->texts_.emplace_back(button->transform()->Find("Label")->gameObject()->GetComponent<Text>());
    }
}

void BuildConfirmation(GameObject* overlay, frontend::CashPanelController* controller) {
    GameObject* popup = ui::MakePanel(overlay, "Confirmation", Placement::Stretch(), palette::kDim, false);
    const glm::vec2 size{560, 330};
    platform::Image* box = ui::MakeImage(popup, "Box", Placement::At(ui::kCenter, {0, 0}, size), palette::kBox);
    box->raycastTarget = true;
    Round(box, size, 26, palette::kBox, palette::kTrim, 3);
    Text* title = ui::MakeText(box->gameObject(), "Title", "YOU GOT", Placement::At(ui::kTop, {0, -22}, {500, 44}), 32,
                               Text::Align::MiddleCenter, palette::kCaption);
    title->bold = true;
    MakeCoin(box->gameObject(), "Coin", Placement::At(ui::kCenter, {-185, 22}, {84, 84}), 84);
    Text* text = ui::MakeText(box->gameObject(), "Text", "", Placement::At(ui::kCenter, {55, 22}, {350, 80}), 48,
                              Text::Align::MiddleLeft, palette::kTitle);
    text->bold = true;
    platform::Button* ok =
        MakeRoundButton(box->gameObject(), "OkButton", "OK", Placement::At(ui::kBottom, {0, 28}, {220, 66}),
                        "CashPanelController.closeConfirmation()",
                        Call<&frontend::CashPanelController::closeConfirmation>(controller), kConfirm, 30);
    // Modal: the keys and the pad act on it alone; back and Escape press OK.
    ui::MakeScreen(popup, ok, ok)->modal = true;
    controller->panelConfirmation = popup;
    controller->confirmCash = text;
}

}  // namespace

void AddMenuCashDisplays(GameObject* mainPanel, GameObject* vehiclePanel, GameObject* levelPanel) {
    for (GameObject* panel : {mainPanel, vehiclePanel, levelPanel})
        if (panel) MakeCashDisplay(panel, kCornerDisplay);
}

void AddHudCashDisplays(gameplay::UIManager& hud) {
    // In play the balance only, left of the camera and pause buttons (the
    // minimap is under them): the cash panel opens from the pause panel,
    // with the game stopped.
    if (hud.GamePlayPanel)
        MakeCashDisplay(hud.GamePlayPanel.Get(), Placement::At(ui::kTopRight, {-190, -16}, {200, 56}), "CashDisplay", false);
    for (GameObject* panel : {hud.PausePanel.Get(), hud.LevelCompletePanel.Get()})
        if (panel) MakeCashDisplay(panel, kCornerDisplay);
}

frontend::cashPlusButton* MakeCashDisplay(GameObject* parent, const Placement& at, const std::string& name, bool plus) {
    platform::Image* pill = ui::MakeImage(parent, name, at, palette::kPill);
    Round(pill, at.size, at.size.y * 0.5f, palette::kPill, palette::kTrim, 3);
    GameObject* go = pill->gameObject();
    const float side = at.size.y - 12;
    MakeCoin(go, "Coin", Placement::At(ui::kLeft, {6, 0}, {side, side}), side);
    const float textLeft = side + 16;
    const float textWidth = at.size.x - textLeft - (plus ? at.size.y : 12);
    Text* amount = ui::MakeText(go, "Amount", "0 ", Placement::At(ui::kLeft, {textLeft, 0}, {textWidth, at.size.y}),
                                static_cast<int>(at.size.y * 0.5f), Text::Align::MiddleLeft);
    amount->bold = true;
    auto* display = go->AddComponent<frontend::cashPlusButton>();
    display->cashText = amount;
    if (plus) {
        MakeRoundButton(go, "PlusButton", "+", Placement::At(ui::kRight, {-6, 0}, {side, side}), "cashPlusButton.zCashBundles()",
                        Call<&frontend::cashPlusButton::zCashBundles>(display), kConfirm, static_cast<int>(side * 0.8f));
    }
    return display;
}

void BuildCashBundles() {
    GameObject* root = GameObject::Create("CashBundles");
    auto* manager = root->AddComponent<frontend::cashBundlesManager>();
    manager->CASH_STR_ASSIGN = "CTOTALCASH";
    manager->cashRewards_Videos.assign(std::begin(kOfferCash), std::end(kOfferCash));

    GameObject* overlay = GameObject::CreateInactive("CashPanel", root->transform());
    overlay->AddComponent<platform::RectTransform>();
    overlay->AddComponent<platform::Canvas>()->sortingOrder = kCashPanelOrder;
    manager->canvasGameobject = overlay;
    auto* rewards = overlay->AddComponent<frontend::rewardsByVideos>();
    auto* controller = overlay->AddComponent<frontend::CashPanelController>();

    // The main page comes first: the manager opens it with the overlay.
    GameObject* page = ui::MakeGroup(overlay, "MainPage", Placement::Stretch());
    controller->blackOut = ui::MakePanel(page, "BlackOut", Placement::Stretch(), palette::kDim);
    // Clear of a banner at the top of the screen.
    const glm::vec2 size{1040, 560};
    platform::Image* frame = ui::MakeImage(page, "Box", Placement::At(ui::kCenter, {0, -32}, size), palette::kBox);
    frame->raycastTarget = true;
    Round(frame, size, 30, palette::kBox, palette::kTrim, 3);
    GameObject* box = frame->gameObject();
    Text* title = ui::MakeText(box, "Title", "FREE CASH", Placement::At(ui::kTop, {0, -22}, {520, 60}), 46,
                               Text::Align::MiddleCenter, palette::kTitle);
    title->bold = true;
    ui::MakeText(box, "Subtitle", "Claim your gift, or watch videos to fill your wallet",
                 Placement::At(ui::kTop, {0, -84}, {760, 34}), 22, Text::Align::MiddleCenter, palette::kCaption);
    // The balance in the panel, so a claim shows where it lands.
    MakeCashDisplay(box, Placement::At(ui::kTopRight, {-24, -22}, {230, 58}), "Wallet", false);

    BuildOffers(box, rewards);
    platform::Button* close =
        MakeRoundButton(box, "CloseButton", "CLOSE", Placement::At(ui::kBottom, {-200, 26}, {240, 68}),
                        "cashBundlesManager.hideCashBundle()", Call<&frontend::cashBundlesManager::hideCashBundle>(manager),
                        kCancel, 28);
    // Modal over the menus and the HUD: the keys and the pad act on it
    // alone; back and Escape close it.
    ui::MakeScreen(page, nullptr, close)->modal = true;
    MakeRoundButton(box, "VideoButton", "+100 FOR A VIDEO", Placement::At(ui::kBottom, {170, 26}, {320, 68}),
                    "CashPanelController.watchVideo()", Call<&frontend::CashPanelController::watchVideo>(controller), kVideo,
                    28, true);

    BuildConfirmation(overlay, controller);
}

}  // namespace scenes::cash
