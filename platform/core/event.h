#pragma once
// Static events: handlers are delegates bound to an object and a member
// function, so unsubscribing removes the equal handler. Raise runs handlers in
// subscription order; a handler may unsubscribe itself (or others) while the
// event is being raised, and handlers added during a raise run from the next
// raise on.
#include <cstddef>
#include <vector>

namespace platform {

template <class... Args>
class Delegate {
public:
    using Thunk = void (*)(void*, Args...);

    Delegate() = default;

    /// Bound to `object` and member function `M`.
    template <auto M, class T>
    static Delegate Bind(T* object) {
        return Delegate(object, [](void* self, Args... args) { (static_cast<T*>(self)->*M)(args...); });
    }
    /// Bound to a free or static function `F`.
    template <auto F>
    static Delegate Bind() {
        return Delegate(nullptr, [](void*, Args... args) { F(args...); });
    }

    void operator()(Args... args) const {
        if (thunk_) thunk_(target_, args...);
    }
    explicit operator bool() const { return thunk_ != nullptr; }
    bool operator==(const Delegate& other) const {
        return target_ == other.target_ && thunk_ == other.thunk_;
    }
    const void* Target() const { return target_; }

private:
    Delegate(void* target, Thunk thunk) : target_(target), thunk_(thunk) {}
    void* target_ = nullptr;
    Thunk thunk_ = nullptr;
};

template <class... Args>
class Event {
public:
    using Handler = Delegate<Args...>;

    void Subscribe(const Handler& handler) { handlers_.push_back(handler); }
    /// Removes the first handler equal to `handler`; a no-op if none is.
    void Unsubscribe(const Handler& handler) {
        for (auto& h : handlers_) {
            if (h == handler) {
                h = Handler();
                ++holes_;
                break;
            }
        }
        Compact();
    }
    template <auto M, class T>
    void Subscribe(T* object) {
        Subscribe(Handler::template Bind<M>(object));
    }
    template <auto M, class T>
    void Unsubscribe(T* object) {
        Unsubscribe(Handler::template Bind<M>(object));
    }
    Event& operator+=(const Handler& h) {
        Subscribe(h);
        return *this;
    }
    Event& operator-=(const Handler& h) {
        Unsubscribe(h);
        return *this;
    }

    /// The "has listeners" test callers make before raising.
    bool HasSubscribers() const { return handlers_.size() > holes_; }
    void Clear() {
        if (raising_ > 0) {
            for (auto& h : handlers_) h = Handler();
            holes_ = handlers_.size();
        } else {
            handlers_.clear();
            holes_ = 0;
        }
    }

    void Raise(Args... args) {
        ++raising_;
        const std::size_t count = handlers_.size();
        for (std::size_t i = 0; i < count; ++i) {
            Handler h = handlers_[i];
            if (h) h(args...);
        }
        --raising_;
        Compact();
    }

private:
    void Compact() {
        if (raising_ > 0 || holes_ == 0) return;
        std::erase_if(handlers_, [](const Handler& h) { return !h; });
        holes_ = 0;
    }

    std::vector<Handler> handlers_;
    std::size_t holes_ = 0;
    int raising_ = 0;
};

}  // namespace platform
