#pragma once
// A headless engine holding the maker's components of one fuzz target, made
// once per process. The objects stay inactive: a component reads documents
// through its public operations but never starts its own downloads.
#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"

namespace citybus::fuzz {

template <class T>
T& InactiveComponent(const std::string& objectName) {
    static platform::Engine engine;
    static T* component = [&] {
        T* made = nullptr;
        engine.BuildScene("Fuzz", [&](platform::Scene&) {
            made = platform::GameObject::CreateInactive(objectName)->template AddComponent<T>();
        });
        return made;
    }();
    return *component;
}

}  // namespace citybus::fuzz
