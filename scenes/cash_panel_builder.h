#pragma once
// The wallet on screen: the cash panel manager with its overlay (built once,
// in the splash scene, and kept for the whole run) and the cash displays the
// scenes place on their screens. Paths scripts use:
//   CashBundles/CashPanel/MainPage/Box/Offers/Offer<0..2>/Button   the claim and the video offers
//   CashBundles/CashPanel/MainPage/Box/VideoButton                 one video for 100 cash
//   CashBundles/CashPanel/MainPage/Box/CloseButton
//   CashBundles/CashPanel/MainPage/Box/Wallet/Amount               the balance inside the panel
//   CashBundles/CashPanel/Confirmation/Box/{Text,OkButton}
//   <screen>/CashDisplay/{Amount,PlusButton}                        a display on a screen
#include <string>

#include "frontend/cashPlusButton.h"
#include "gameplay/UIManager.h"
#include "platform/core/game_object.h"
#include "scenes/ui_builder.h"

namespace scenes::cash {

/// Cash per rewards-panel offer: the free claim, 3 videos, 6 videos.
inline constexpr int kOfferCash[] = {100, 1000, 2000};

/// The persistent "CashBundles" root: the cash panel manager, its overlay
/// (hidden) with the offers and the confirmation, granting into "CTOTALCASH".
void BuildCashBundles();

/// A cash display `name` at `at` in `parent`: a coin, the balance and, when
/// `plus`, a plus button that opens the cash panel.
frontend::cashPlusButton* MakeCashDisplay(platform::GameObject* parent, const ui::Placement& at,
                                          const std::string& name = "CashDisplay", bool plus = true);

/// The displays of the "MainMenu" scene, at the top right of the main
/// menu, the vehicle panel and the level list.
void AddMenuCashDisplays(platform::GameObject* mainPanel, platform::GameObject* vehiclePanel,
                         platform::GameObject* levelPanel);

/// The displays of the gameplay HUD: in play the balance alone, left of the
/// camera and pause buttons; with a plus on the pause and level-complete
/// panels.
void AddHudCashDisplays(gameplay::UIManager& hud);

}  // namespace scenes::cash
