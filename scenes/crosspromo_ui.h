#pragma once
// The cross-promotion components on the maker's persistent root, with the
// widgets they show, built the same in a window and headless. Paths scripts
// use (below the root "QXAllPlugins"):
//   CrossPromoIcons/CrossPromoPannel/{IconButton,Badge,HideButton}
//   CrossPromoInterstitial/InterstitialPanel/{AdImage,InstallButton,CloseButton}
// The close control is bound to "CrossPromoInterstitial.hideInterstitial()",
// the install button to "CrossPromoInterstitial.OnClick()", the icon to
// "CrossPromoClientController.OnClick()" and the hide button to
// "CrossPromoClientController.HideBtnClick()".
#include <vector>

#include "ads/CrossPromoModel.h"

namespace platform {
class GameObject;
}

namespace scenes {

/// Where the icon sits on each screen, indexed by ScreeName: the main menu
/// (left of the menu buttons, with a hide button), the loading screen (under
/// "LOADING..."), the gameplay screen (under the task rows, with a hide
/// button) and the unused item selection. Canvas units from the top left of
/// a 1280 x 720 canvas to the panel's centre.
std::vector<ads::CrossPromoModel> CrossPromoPlacements();

/// Adds the server controller, the interstitial and the icon controller to
/// `makerRoot` and builds their canvases under it, so that they live as long
/// as the root does.
void BuildCrossPromotion(platform::GameObject* makerRoot);

}  // namespace scenes
