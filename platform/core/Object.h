#pragma once
// Base of everything a Ref can point at: game objects, components and resources with a life of their own.
#include <cstdint>
#include <memory>
#include <new>

#include "platform/core/SmallBlocks.h"

namespace engine {

class Object {
public:
    Object() : id_(++s_lastId) {}
    virtual ~Object() {
        if (handle_) *handle_ = nullptr;
    }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Objects, components and their handles come from the small-block pools (the virtual destructor
    // hands the delete the real size).
    static void* operator new(std::size_t size) { return smallblocks::allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { smallblocks::release(p, size); }
    static void* operator new(std::size_t size, std::align_val_t a) { return ::operator new(size, a); }
    static void operator delete(void* p, std::size_t, std::align_val_t a) noexcept { ::operator delete(p, a); }

    // False once the object has been destroyed (it may still be in memory until the end of the frame).
    bool alive() const { return alive_; }
    std::uint64_t instanceId() const { return id_; }

protected:
    // Makes every Ref to this object read as none.
    void invalidateHandle() {
        alive_ = false;
        if (handle_) *handle_ = nullptr;
    }

private:
    template <class>
    friend class Ref;
    friend class CloneContext;
    // The shared handle Refs hold, made when the first Ref to this object is (most objects never get one).
    const std::shared_ptr<Object*>& handle() const {
        if (!handle_) makeHandle();
        return handle_;
    }
    void makeHandle() const;
    mutable std::shared_ptr<Object*> handle_;
    std::uint64_t id_;
    static inline std::uint64_t s_lastId = 0;
    // The copy made of this object by the instantiate whose number is cloneStamp_ (no map per clone).
    mutable Object* cloneTwin_ = nullptr;
    mutable std::uint64_t cloneStamp_ = 0;
    // Last, so that a derived class's first small fields share its padding, on the line of the vtable
    // pointer and the handle (what a destroy's walks read).
    bool alive_ = true;
};

}  // namespace engine
