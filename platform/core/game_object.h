#pragma once
// Scene objects. A GameObject owns its components and its children; a scene
// owns its root objects. Destroy is deferred to the end of the frame.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/transform.h"

namespace platform {

class Scene;
class Engine;

class GameObject final : public Object {
public:
    /// Creates an active object under `parent`, or as a root of the scene
    /// being built (else the active scene) when `parent` is null.
    static GameObject* Create(std::string name, Transform* parent = nullptr);
    /// Same, created inactive: it is woken on its first activation.
    static GameObject* CreateInactive(std::string name, Transform* parent = nullptr);

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform* transform() const { return transform_; }
    Scene* scene() const { return scene_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Waking, OnEnable and OnDisable of the subtree run before this returns.
    void SetActive(bool active);
    bool CompareTag(std::string_view t) const { return tag == t; }

    template <class T, class... A>
    T* AddComponent(A&&... args) {
        auto component = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = component.get();
        Attach(std::move(component), TakesContacts<T>());
        return raw;
    }
    template <class T>
    T* GetComponent() const {
        for (auto& c : components_)
            if (auto* t = CastTo<T>(c.get()); t && !c->IsDestroyRequested()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = CastTo<T>(c.get()); t && !c->IsDestroyRequested()) out.push_back(t);
        return out;
    }
    /// Depth-first, this object first; inactive objects are skipped unless asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* child : transform_->children())
            if (auto* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const GameObject* g = this; g; g = g->transform_->parent() ? g->transform_->parent()->gameObject() : nullptr)
            if (auto* t = g->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    /// The behaviours here whose class overrides a trigger or collision
    /// callback, in component order: the physics world tells only these of
    /// contacts (the others' callbacks are the empty ones).
    const std::vector<Behaviour*>& contactTakers() const { return contactTakers_; }

    /// First active object with this name, or a '/'-separated path from a root.
    static GameObject* Find(std::string_view path);
    static GameObject* FindWithTag(std::string_view tag);

    ~GameObject() override;

private:
    // A final class is matched by its exact type: one comparison instead of
    // dynamic_cast's walk up the hierarchy (components are looked up each step).
    template <class T>
    static T* CastTo(Component* c) {
        if constexpr (std::is_final_v<T>) return typeid(*c) == typeid(T) ? static_cast<T*>(c) : nullptr;
        else return dynamic_cast<T*>(c);
    }

    friend class Engine;
    friend class Transform;
    friend class Scene;
    explicit GameObject(std::string n);
    static GameObject* CreateImpl(std::string name, Transform* parent, bool active);
    void Attach(std::unique_ptr<Component> component, bool takesContacts);
    /// Takes this object out of its parent's or scene's list and returns
    /// ownership of it.
    std::unique_ptr<GameObject> DetachFromOwner();
    /// Puts `self` (this object) under `parent`, or last among the roots of
    /// `rootScene` (its own scene when null).
    void AttachToOwner(std::unique_ptr<GameObject> self, Transform* parent, Scene* rootScene = nullptr);
    void SetSceneRecursive(Scene* scene);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        for (auto* t : GetComponents<T>()) out.push_back(t);
        for (Transform* child : transform_->children())
            child->gameObject()->CollectInChildren<T>(out, includeInactive);
    }

    Transform* transform_ = nullptr;
    Scene* scene_ = nullptr;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool pendingWake_ = false;  // built in a batch that is not woken yet
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<Behaviour*> contactTakers_;
    // Children are owned here, in the same order as transform_->children_.
    std::vector<std::unique_ptr<GameObject>> ownedChildren_;
};

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}

/// A template that builds an object tree; copies are made with Instantiate.
struct Prefab {
    std::string name;
    /// Fills the freshly created root (add components, children).
    std::function<void(GameObject& root)> build;
    explicit operator bool() const { return static_cast<bool>(build); }
};

/// Builds a copy of `prefab` named "<name>(Clone)" at the given world pose,
/// then wakes it as a scene load would.
GameObject* Instantiate(const Prefab& prefab, const glm::vec3& position, const glm::quat& rotation,
                        Transform* parent = nullptr);
GameObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr);

}  // namespace platform
