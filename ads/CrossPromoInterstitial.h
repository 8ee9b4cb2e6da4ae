#pragma once
// The maker's own full-screen ad: a panel showing one of its other
// applications at a time, moving to the next every 5 s of scaled time, with
// an install button that opens the shown application's store page.
//
// Reads: the full-screen list of CrossPromotionServerController (its
// `_onInterstitialLoaded` event); nothing else from outside. Changes: its
// panel's activation, the picture of `_adImage`. Reports: the six static
// events below (the ads manager listens to loaded, opening and closed as its
// network QXADS), the analytics event "cp_inter_clk_<package>" on an install
// click, and the store page it opens.
//
// The panel, the install button and the picture widget come from the scene;
// the component lives on the maker's persistent root.
#include <string>
#include <vector>

#include "ads/AppDetails.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/ui/ui.h"

namespace ads {

class CrossPromoInterstitial : public platform::Behaviour {
public:
    /// The registered interstitial; null when there is none. The first one
    /// created wins: a later copy destroys its own object.
    static inline platform::Ref<CrossPromoInterstitial> Instance;

    // From the scene.
    /// The full-screen panel; inactive until shown.
    platform::Ref<platform::GameObject> _interstitialPanel;
    /// The install button on the panel.
    platform::Ref<platform::Button> _installButton;
    /// Shows the current application's full-screen picture.
    platform::Ref<platform::Image> _adImage;

    /// Position of the next application in the rotation.
    int currentIndex = 0;
    /// The full-screen list in use; empty until one arrives.
    std::vector<AppDetails> _crossPromoAppsData;
    /// A full-screen list has arrived; never goes back to false.
    bool _isLoaded = false;
    /// Store page address of the application on show.
    std::string currentURL;

    // Static events, each raised only when it has subscribers.
    /// "Interstitial", when the full-screen list arrives.
    static inline platform::Event<const std::string&> _onAdLoaded;
    /// Never raised; offered for the ads manager's shape of a network.
    static inline platform::Event<const std::string&> _onAdFailedToLoad;
    /// Never raised.
    static inline platform::Event<const std::string&> _onAdFailedToShow;
    /// "video", when the panel is shown.
    static inline platform::Event<const std::string&> _onAdOpening;
    /// "video", when the panel is hidden (also when it was not shown).
    static inline platform::Event<const std::string&> _onAdClosed;
    /// Never raised: the interstitial pays no reward.
    static inline platform::Event<const std::string&> _onUserEarnedReward;

    /// `_isLoaded`.
    bool isLoaded() const { return _isLoaded; }
    /// When loaded: raises `_onAdOpening("video")` and activates the panel.
    /// Before any list has arrived: does nothing.
    void showInterstitial();
    /// Raises `_onAdClosed("video")` and deactivates the panel. The panel's
    /// close control calls it.
    void hideInterstitial();

    /// Install button: sends "cp_inter_clk_" + the package part of
    /// `currentURL` and opens `currentURL`. The panel stays open.
    void OnClick();
    /// Handler of the server controller's full-screen list.
    void CrossPromotionServerController__onInterstitialLoaded(const std::vector<AppDetails>& appDetails);
    /// The rotation: shows each entry in turn, 5 s of scaled time apiece,
    /// without end.
    platform::Routine populateButtonData(std::vector<AppDetails> appData);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    bool inert_ = false;  // a later copy, destroying itself
    bool subscribed_ = false;
    platform::Coroutine rotation_;
};

}  // namespace ads
