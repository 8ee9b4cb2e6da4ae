#pragma once
// The two portraits of the objective dialogue.
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"

namespace gameplay {

class ObjConvo : public platform::Behaviour {
public:
    /// Set when created.
    static inline platform::Ref<ObjConvo> instance;
    platform::Ref<platform::GameObject> user;
    platform::Ref<platform::GameObject> boss;

    /// Shows `user` and hides `boss` when `trueF`, the reverse otherwise.
    void ShowPics(bool trueF);

    void Awake() override;
};

}  // namespace gameplay
