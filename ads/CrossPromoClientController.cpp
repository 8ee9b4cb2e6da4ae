/*
 * Shows the icons of promoted applications one at a time on a button and opens the store page of
 * the current one on a tap. Start hides the panel and subscribes to the icon event, whose handler
 * starts a coroutine that changes picture and address together. Two separate switches decide
 * whether the panel is seen: its scale, set by ShowIcons and HideIcons, and its active state, set
 * by the hide button and the rotation. Both must be on.
 */
#include "ads/CrossPromoClientController.h"

#include <utility>

#include "ads/CrossPromotionServerController.h"
#include "ads/PromotedApps.h"
#include "analytics/QXLogsManager.h"
#include "platform/core/debug.h"
#include "platform/core/scene.h"

namespace ads {

using analytics::QXLogsManager;

void CrossPromoClientController::Awake() {
    // An instance that is not the registered one turns inert: Start then adds no listener and
    // subscribes to nothing.
    inert_ = !RegisterFirstInstance(Instance, this);
    if (!inert_) HideFlag = false;
}

void CrossPromoClientController::Start() {
    if (inert_) return;
    if (_crossPromoBtn) {
        // Holds a Ref and tests it before use, so a tap that comes after this component is gone
        // does nothing.
        _crossPromoBtn->AddListener("CrossPromoClientController.OnClick()", [self = platform::Ref(this)] {
            if (self) self->OnClick();
        });
    } else {
        platform::Debug::LogError("CrossPromoClientController on " + gameObject()->name +
                                  ": _crossPromoBtn is not set; the icon cannot be shown or tapped");
    }
    SetPanelScale(0);
    if (_CrossPromoPannel) _CrossPromoPannel->SetActive(false);
    else
        platform::Debug::LogError("CrossPromoClientController on " + gameObject()->name +
                                  ": _CrossPromoPannel is not set; the icon is never shown");
    SetPicturesEnabled(false);
    CrossPromotionServerController::_onCrossPromoIconLoaded
        .Subscribe<&CrossPromoClientController::CrossPromotionServerController__onCrossPromoIconLoaded>(this);
    // Lets OnDestroy undo only a subscription that was made; an inert instance has none.
    subscribed_ = true;
    // The icons may be in already, before this first frame.
    if (auto* server = GetComponent<CrossPromotionServerController>(); server && !server->LoadedIcons().empty())
        CrossPromotionServerController__onCrossPromoIconLoaded(server->LoadedIcons());
}

// The event holds a plain pointer to this component: it must not outlive it.
void CrossPromoClientController::OnDestroy() {
    if (!subscribed_) return;
    CrossPromotionServerController::_onCrossPromoIconLoaded
        .Unsubscribe<&CrossPromoClientController::CrossPromotionServerController__onCrossPromoIconLoaded>(this);
    subscribed_ = false;
}

platform::RectTransform* CrossPromoClientController::PanelRect() {
    return _CrossPromoPannel ? _CrossPromoPannel->GetComponent<platform::RectTransform>() : nullptr;
}

void CrossPromoClientController::SetPanelScale(float s) {
    if (_CrossPromoPannel) _CrossPromoPannel->transform()->SetLocalScale({s, s, s});
}

platform::Image* CrossPromoClientController::ButtonPicture() {
    if (!_crossPromoBtn) return nullptr;
    // The button's target graphic is preferred. If it is unset or no Image, the cast gives null
    // and the Image on the button's own object is used.
    if (auto* target = dynamic_cast<platform::Image*>(_crossPromoBtn->targetGraphic)) return target;
    return _crossPromoBtn->GetComponent<platform::Image>();
}

void CrossPromoClientController::SetPicturesEnabled(bool enabled) {
    if (platform::Image* picture = ButtonPicture()) picture->SetEnabled(enabled);
    if (_Bagde) _Bagde->SetEnabled(enabled);
}

void CrossPromoClientController::ShowIcons(ScreeName _screenName) {
    const int screen = static_cast<int>(_screenName);
    // The screen must be one of 0 to 3 and also have a configured model. Otherwise the layout
    // stays as it was, but the panel is still scaled up below.
    if (screen >= 0 && screen <= 3 && screen < static_cast<int>(_crossPromoModel.size())) {
        const CrossPromoModel& model = _crossPromoModel[static_cast<std::size_t>(screen)];
        if (_hideButton) _hideButton->SetActive(model.hideButtonShowstatus == StatusOfCrossButtonShow::YES);
        if (platform::RectTransform* rect = PanelRect()) {
            rect->anchoredPosition = {model.iconPosition.x, model.iconPosition.y};
            rect->sizeDelta = model.iconSize;
        }
    }
    SetPanelScale(1);
}

void CrossPromoClientController::HideIcons() { SetPanelScale(0); }

void CrossPromoClientController::HideBtnClick() {
    // The flag is needed besides the deactivation: the rotation activates the panel on each turn
    // unless it is set, which would bring the icon back within five seconds.
    HideFlag = true;
    if (_CrossPromoPannel) _CrossPromoPannel->SetActive(false);
}

void CrossPromoClientController::ShowIconsAfterHiddenInterval() {
    HideFlag = false;
    if (_CrossPromoPannel) _CrossPromoPannel->SetActive(true);
}

void CrossPromoClientController::OnClick() { OpenPromotedApp(currentURL, "cp_icon_clk_"); }

void CrossPromoClientController::CrossPromotionServerController__onCrossPromoIconLoaded(
    const std::vector<AppDetails>& appDetails) {
    QXLogsManager::DebugLog(this, "onCrossPromoIconLoaded");
    // Without this, a second delivery would leave two loops writing the same picture and address.
    if (rotation_) StopCoroutine(rotation_);
    rotation_ = StartCoroutine(populateButtonData(appDetails));
}

// Takes the list by value because the coroutine outlives the call, and a reference to the event's
// argument could dangle.
platform::Routine CrossPromoClientController::populateButtonData(std::vector<AppDetails> appData) {
    icons_ = std::move(appData);
    if (icons_.empty()) co_return;
    for (;;) {
        SetPicturesEnabled(true);
        if (!HideFlag && _CrossPromoPannel) _CrossPromoPannel->SetActive(true);
        if (_crossPromoBtn)
            if (auto* animator = _crossPromoBtn->GetComponent<platform::Animator>()) animator->Play("IconAnim");
        // This reference into icons_ is used only before the wait and is taken anew on each turn.
        const AppDetails& app = icons_[NextInRotation(currentIndex, icons_.size())];
        if (platform::Image* picture = ButtonPicture()) picture->sprite = app.icon;
        currentURL = app.url;
        co_await platform::WaitForSeconds{5};
    }
}

}  // namespace ads
