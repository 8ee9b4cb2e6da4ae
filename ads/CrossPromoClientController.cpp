#include "ads/CrossPromoClientController.h"

namespace ads {

void CrossPromoClientController::Awake() {
    if (!Instance) Instance = this;
}

void CrossPromoClientController::HideIcons() {}
void CrossPromoClientController::ShowIcons(ScreeName /*screen*/) {}

}  // namespace ads
