#pragma once
// Components and behaviours. A component belongs to exactly one GameObject,
// which owns it; raw `gameObject()`/`transform()` pointers are valid for the
// component's whole life.
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/routine.h"

namespace platform {

class GameObject;
class Transform;
class Collider;
struct Collision;
class Engine;

class Component : public Object {
public:
    GameObject* gameObject() const { return gameObject_; }
    /// The GameObject's Transform (kept here: asked for on every per-step path).
    Transform* transform() const { return transform_; }
    /// The GameObject's name.
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(const std::string& tag) const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    /// This component as a Behaviour, or null. Cheaper than a dynamic_cast on
    /// the per-step paths that walk every component of an object.
    Behaviour* AsBehaviour();

protected:
    Component() = default;
    bool isBehaviour_ = false;

private:
    friend class GameObject;
    friend class Engine;
    GameObject* gameObject_ = nullptr;
    Transform* transform_ = nullptr;
};

/// A component with per-frame callbacks. Only behaviours that override
/// Update, LateUpdate, FixedUpdate or OnGUI are ticked for it: the base
/// versions take the behaviour off that list the first time they run.
class Behaviour : public Component {
public:
    bool IsEnabled() const { return enabled_; }
    /// OnEnable / OnDisable run at once when the object is active.
    void SetEnabled(bool enabled);
    bool isActiveAndEnabled() const { return live_; }

    // Lifecycle, in the order the engine calls them (see Engine::Tick).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate();
    virtual void Update();
    virtual void LateUpdate();
    virtual void OnGUI();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Physics callbacks, delivered after each fixed step. The collider
    // pointers are valid for the duration of the call only.
    virtual void OnTriggerEnter(Collider* /*other*/) {}
    virtual void OnTriggerStay(Collider* /*other*/) {}
    virtual void OnTriggerExit(Collider* /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}
    virtual void OnCollisionStay(const Collision& /*collision*/) {}
    virtual void OnCollisionExit(const Collision& /*collision*/) {}

    // Application notifications, sent to every active and enabled behaviour.
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}

    /// Starts `routine` now: it runs until its first wait before this returns.
    /// Refused (error line, empty handle) while the object is inactive.
    Coroutine StartCoroutine(Routine routine);
    void StopCoroutine(Coroutine coroutine);
    void StopAllCoroutines();

    /// Calls `method` after `seconds` of scaled time, as a routine.
    template <auto M, class T>
    void Invoke(T* self, float seconds);

protected:
    Behaviour() { isBehaviour_ = true; }
    ~Behaviour() override;

private:
    friend class Engine;
    friend class GameObject;
    bool enabled_ = true;
    bool awoken_ = false;
    bool live_ = false;        // OnEnable delivered, OnDisable not yet
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyedNotified_ = false;
    // Set when the base callback ran: the subclass does not override it.
    bool skipUpdate_ = false, skipLateUpdate_ = false, skipFixedUpdate_ = false, skipGui_ = false;
    // Its class overrides a trigger or collision callback.
    bool takesContacts_ = false;
    int updateSlot_ = -1;
    int lateUpdateSlot_ = -1;
    int fixedUpdateSlot_ = -1;
    int guiSlot_ = -1;
    std::vector<Coroutine> routines_;
};

/// True when T, or a class between it and Behaviour, overrides one of the
/// trigger or collision callbacks (a non-overridden one names Behaviour's).
template <class T>
constexpr bool TakesContacts() {
    if constexpr (!std::is_base_of_v<Behaviour, T>) {
        return false;
    } else {
        return !std::is_same_v<decltype(&T::OnTriggerEnter), void (Behaviour::*)(Collider*)> ||
               !std::is_same_v<decltype(&T::OnTriggerStay), void (Behaviour::*)(Collider*)> ||
               !std::is_same_v<decltype(&T::OnTriggerExit), void (Behaviour::*)(Collider*)> ||
               !std::is_same_v<decltype(&T::OnCollisionEnter), void (Behaviour::*)(const Collision&)> ||
               !std::is_same_v<decltype(&T::OnCollisionStay), void (Behaviour::*)(const Collision&)> ||
               !std::is_same_v<decltype(&T::OnCollisionExit), void (Behaviour::*)(const Collision&)>;
    }
}

inline Behaviour* Component::AsBehaviour() { return isBehaviour_ ? static_cast<Behaviour*>(this) : nullptr; }

template <auto M, class T>
void Behaviour::Invoke(T* self, float seconds) {
    struct Helper {
        static Routine Run(T* target, float wait) {
            co_await WaitForSeconds{wait};
            (target->*M)();
        }
    };
    StartCoroutine(Helper::Run(self, seconds));
}

}  // namespace platform
