#include "platform/core/Object.h"

namespace engine {

static std::uint64_t s_nextId = 1;

Object::Object() : handle_(std::allocate_shared<Object*>(smallblocks::Allocator<Object*>{}, this)), id_(s_nextId++) {}

Object::~Object() { *handle_ = nullptr; }

}  // namespace engine
