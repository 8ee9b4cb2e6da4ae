#pragma once
// The cross-promotion icon: a small animated button showing one of the
// maker's other applications at a time, changing every 5 s of scaled time,
// placed per screen by the game. A tap opens the shown application's store
// page.
//
// Reads: the icon list of CrossPromotionServerController (its
// `_onCrossPromoIconLoaded` event) and its own per-screen placements. Changes:
// its panel's placement, size, scale and activation, the icon button's
// picture, the hide button's activation. Reports: the analytics event
// "cp_icon_clk_<package>" on a tap, and the store page it opens.
//
// Visibility has two independent controls: the panel's scale (1 on a screen
// that called ShowIcons, 0 after HideIcons) and its activation (off until the
// first icon list arrives, and for the rest of the run once the player
// pressed the hide button). The panel, button, badge and hide button come
// from the scene; the component lives on the maker's persistent root.
#include <string>
#include <vector>

#include "ads/AppDetails.h"
#include "ads/CrossPromoModel.h"
#include "ads/ScreeName.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/ui.h"

namespace ads {

class CrossPromoClientController : public platform::Behaviour {
public:
    /// The registered controller; null when there is none. The first one
    /// created wins: a later copy destroys its own object.
    static inline platform::Ref<CrossPromoClientController> Instance;

    // From the scene.
    /// Placements indexed by ScreeName: 0 main menu, 1 loading, 2 gameplay,
    /// 3 item selection.
    std::vector<CrossPromoModel> _crossPromoModel;
    /// Holds the icon button, the badge and the hide button; placed, sized,
    /// scaled and (de)activated as a whole. Needs a RectTransform.
    platform::Ref<platform::GameObject> _CrossPromoPannel;
    /// The icon button: its picture (the Image it tints, else its own Image)
    /// shows the icon; its Animator has "IconAnim".
    platform::Ref<platform::Button> _crossPromoBtn;
    /// Badge shown together with the icon.
    platform::Ref<platform::Image> _Bagde;
    /// The small hide button on the panel (its click calls HideBtnClick).
    platform::Ref<platform::GameObject> _hideButton;

    /// Position of the next icon in the rotation.
    int currentIndex = 0;
    /// Store page address of the application on show.
    std::string currentURL;
    /// Set once the player has hidden the icon with the hide button.
    bool HideFlag = false;

    /// Places the panel for `_screenName` (when its entry exists) and makes
    /// it full size. Never activates it.
    void ShowIcons(ScreeName _screenName);
    /// Shrinks the panel to zero size; nothing else changes.
    void HideIcons();
    /// Hide button: hides the icon on every screen for the rest of the run.
    void HideBtnClick();
    /// Undoes HideBtnClick. Nothing in the game calls it.
    void ShowIconsAfterHiddenInterval();
    /// Icon button: sends "cp_icon_clk_" + the package part of `currentURL`
    /// and opens `currentURL`.
    void OnClick();
    /// Handler of the server controller's icon list.
    void CrossPromotionServerController__onCrossPromoIconLoaded(const std::vector<AppDetails>& appDetails);
    /// The rotation, 5 s of scaled time per icon, without end.
    platform::Routine populateButtonData(std::vector<AppDetails> appData);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    platform::RectTransform* PanelRect();
    platform::Image* ButtonPicture();
    void SetPanelScale(float s);
    void SetPicturesEnabled(bool enabled);

    std::vector<AppDetails> icons_;
    bool inert_ = false;  // a later copy, destroying itself
    bool subscribed_ = false;
    platform::Coroutine rotation_;
};

}  // namespace ads
