/*
 * Creates the shared cell that Refs read, nulled when its object dies.
 */
#include "platform/core/Object.h"

namespace engine {

void Object::makeHandle() const {
    handle_ = std::allocate_shared<Object*>(smallblocks::Allocator<Object*>{}, const_cast<Object*>(this));
}

}  // namespace engine
