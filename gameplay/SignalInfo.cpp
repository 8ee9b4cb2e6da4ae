/*
 * Switches one traffic light between its three lamp objects by hiding them all before showing the
 * wanted one, and passes over lamps that are not set.
 */
#include "gameplay/SignalInfo.h"

namespace gameplay {

void SignalInfo::onLight(SignalLightType sType) {
    for (auto* lamp : {&red, &yellow, &green})
        if (*lamp) (*lamp)->SetActive(false);
    platform::Ref<platform::GameObject>* lit = nullptr;
    switch (sType) {
        case SignalLightType::RED: lit = &red; break;
        case SignalLightType::YELLOW: lit = &yellow; break;
        case SignalLightType::GREEN: lit = &green; break;
    }
    if (lit && *lit) (*lit)->SetActive(true);
}

}  // namespace gameplay
