#include "platform/core/Object.h"

namespace engine {

Object::~Object() {
    if (handle_) *handle_ = nullptr;
}

void Object::makeHandle() const {
    handle_ = std::allocate_shared<Object*>(smallblocks::Allocator<Object*>{}, const_cast<Object*>(this));
}

}  // namespace engine
