#pragma once
// A handle to an object or component that reads as none once its target is destroyed.
#include <cstddef>
#include <memory>
#include <type_traits>

#include "platform/core/Object.h"

namespace engine {

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {
        if (p && p->alive()) handle_ = static_cast<const Object*>(p)->handle();
    }
    Ref(T& p) : Ref(&p) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const {
        if (!handle_ || !*handle_) return nullptr;
        return static_cast<T*>(*handle_);
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { handle_.reset(); }

    template <class U>
    bool operator==(const Ref<U>& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    // Casts to a derived type; none when the target is not a U.
    template <class U>
    Ref<U> as() const { return Ref<U>(dynamic_cast<U*>(get())); }

private:
    template <class>
    friend class Ref;
    std::shared_ptr<Object*> handle_;
};

}  // namespace engine
