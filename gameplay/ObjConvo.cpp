/*
 * Swaps which of two portraits is active; either may be unset.
 */
#include "gameplay/ObjConvo.h"

namespace gameplay {

void ObjConvo::Awake() { instance = this; }

void ObjConvo::ShowPics(bool trueF) {
    if (user) user->SetActive(trueF);
    if (boss) boss->SetActive(!trueF);
}

}  // namespace gameplay
