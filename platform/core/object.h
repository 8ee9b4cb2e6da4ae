#pragma once
// Base of every scene-owned thing, and the weak handle that turns false once
// its object is destroyed. Single-threaded: objects and handles live on the
// main thread only.
#include <cstdint>
#include <string>
#include <type_traits>

namespace platform {

class Object;

namespace detail {
/// Shared between an object and its handles; freed by whichever goes last.
struct LifeBlock {
    Object* object = nullptr;
    uint32_t refs = 0;
};
}  // namespace detail

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    /// Short run-time class name without namespaces: "QXAnalyticsManager",
    /// "GameObject", "Transform".
    std::string GetTypeName() const;
    uint64_t GetInstanceID() const { return id_; }
    /// True once Destroy was requested; the object still exists until the
    /// end of the frame.
    bool IsDestroyRequested() const { return destroyRequested_; }

    /// Removes the object at the end of the frame, or `delaySeconds` of
    /// scaled game time later. A GameObject takes its children and
    /// components with it.
    static void Destroy(Object* object, float delaySeconds = 0.0f);

    detail::LifeBlock* LifeBlockForHandles() const { return life_; }

protected:
    friend class Engine;
    bool destroyRequested_ = false;

private:
    detail::LifeBlock* life_;
    uint64_t id_;
};

/// Weak handle: converts to false once the object is destroyed. Copying is
/// cheap (no atomics). Never keep a raw pointer across frames; keep a Ref.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) { Reset(object); }
    Ref(const Ref& other) : ptr_(other.ptr_), life_(other.life_) { Retain(); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) {
        Reset(other.Get());
    }
    Ref(Ref&& other) noexcept : ptr_(other.ptr_), life_(other.life_) {
        other.ptr_ = nullptr;
        other.life_ = nullptr;
    }
    Ref& operator=(const Ref& other) {
        if (this != &other) {
            Release();
            ptr_ = other.ptr_;
            life_ = other.life_;
            Retain();
        }
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            Release();
            ptr_ = other.ptr_;
            life_ = other.life_;
            other.ptr_ = nullptr;
            other.life_ = nullptr;
        }
        return *this;
    }
    Ref& operator=(T* object) {
        Reset(object);
        return *this;
    }
    ~Ref() { Release(); }

    /// The object, or nullptr once it is destroyed.
    T* Get() const { return (life_ && life_->object) ? ptr_ : nullptr; }
    explicit operator bool() const { return Get() != nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    operator T*() const { return Get(); }

    template <class U>
    Ref<U> As() const {
        return Ref<U>(dynamic_cast<U*>(Get()));
    }

private:
    void Reset(T* object) {
        Release();
        if (object) {
            ptr_ = object;
            life_ = static_cast<const Object*>(object)->LifeBlockForHandles();
            Retain();
        }
    }
    // GCC 12 inlines a handle's copy next to the destructor of another copy
    // of it (a lambda capture) and, not seeing that the copy being made
    // keeps the count above zero, reports the block as used after delete.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
    void Retain() {
        if (life_) ++life_->refs;
    }
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
    void Release() {
        if (life_ && --life_->refs == 0) delete life_;
        life_ = nullptr;
        ptr_ = nullptr;
    }

    T* ptr_ = nullptr;
    detail::LifeBlock* life_ = nullptr;
};

template <class T, class U>
bool operator==(const Ref<T>& a, const Ref<U>& b) {
    return a.Get() == b.Get();
}

}  // namespace platform
