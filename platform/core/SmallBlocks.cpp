#include "platform/core/SmallBlocks.h"

#include <new>

namespace engine::smallblocks {

namespace {

constexpr bool kPooled = pooled();

constexpr std::size_t kSlab = 64 * 1024;

using detail::FreeBlock;
using detail::kGrain;
using detail::Pools;

// A block may be freed after the thread that made it has ended (an object outliving its thread), so a
// thread's pools and slabs are never torn down: they live until the process ends.
Pools& pools() {
    if (!detail::t_pools) [[unlikely]]
        detail::t_pools = new Pools();
    return *detail::t_pools;
}

std::size_t classOf(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }

void refill(Pools& p, std::size_t cls) {
    const std::size_t block = (cls + 1) * kGrain;
    char* slab = static_cast<char*>(::operator new(kSlab));
    const std::size_t count = kSlab / block;
    for (std::size_t i = count; i-- > 0;) {
        auto* b = reinterpret_cast<FreeBlock*>(slab + i * block);
        b->next = p.free[cls];
        p.free[cls] = b;
    }
}

}  // namespace

namespace detail {

thread_local constinit Pools* t_pools = nullptr;

void* allocateSlow(std::size_t size) {
    if (!kPooled || size == 0 || size > kMaxBlock) return ::operator new(size);
    Pools& p = pools();
    const std::size_t cls = classOf(size);
    if (!p.free[cls]) refill(p, cls);
    FreeBlock* b = p.free[cls];
    p.free[cls] = b->next;
    return b;
}

void releaseSlow(void* ptr, std::size_t size) noexcept {
    if (!ptr) return;
    if (!kPooled || size == 0 || size > kMaxBlock) {
        ::operator delete(ptr);
        return;
    }
    Pools& p = pools();
    const std::size_t cls = classOf(size);
    auto* b = static_cast<FreeBlock*>(ptr);
    b->next = p.free[cls];
    p.free[cls] = b;
}

}  // namespace detail

}  // namespace engine::smallblocks
