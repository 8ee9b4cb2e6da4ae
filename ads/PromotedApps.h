#pragma once
// What the two cross-promotion components (the icon and the full-screen
// interstitial) do alike: keep one of each, step through the promoted
// applications, and open the one the player taps.
#include <cstddef>
#include <string>

#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace ads {

/// Registers `self` as `instance` and keeps its object across scene loads,
/// unless another live one is registered already: then `self`'s object is
/// destroyed and false comes back (that copy stays inert until it goes).
template <class T>
bool RegisterFirstInstance(platform::Ref<T>& instance, T* self) {
    if (instance && instance.Get() != self) {
        platform::Object::Destroy(self->gameObject());
        return false;
    }
    instance = self;
    platform::DontDestroyOnLoad(self->gameObject());
    return true;
}

/// The position to show now in a rotation of `count` entries (`count` > 0),
/// starting over at 0 when `index` is outside them; `index` moves on to the
/// next one, back to 0 after the last.
std::size_t NextInRotation(int& index, std::size_t count);

/// A tap on a promoted application: sends `eventPrefix` + the package part
/// of `url` (PackageSuffixOf) through the analytics manager, when there is
/// one, then opens `url`. An empty address does nothing.
void OpenPromotedApp(std::string url, const char* eventPrefix);

}  // namespace ads
