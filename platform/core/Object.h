#pragma once
// Base of everything a Ref can point at: game objects, components and resources with a life of their own.
#include <cstdint>
#include <memory>

namespace engine {

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // False once the object has been destroyed (it may still be in memory until the end of the frame).
    bool alive() const { return *handle_ != nullptr; }
    std::uint64_t instanceId() const { return id_; }

protected:
    // Makes every Ref to this object read as none.
    void invalidateHandle() { *handle_ = nullptr; }

private:
    template <class>
    friend class Ref;
    std::shared_ptr<Object*> handle_;
    std::uint64_t id_;
};

}  // namespace engine
