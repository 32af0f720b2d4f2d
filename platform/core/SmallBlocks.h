#pragma once
// Free lists of small memory blocks by size class for the objects of a scene. A level built again reuses
// the blocks of the level before instead of going through malloc for every object, component and
// handle. Blocks are kept for the life of the thread that freed them; blocks above kMaxBlock and all
// blocks in sanitizer builds go straight to the global allocator.
#include <cstddef>
#include <memory>

namespace engine::smallblocks {

inline constexpr std::size_t kMaxBlock = 1024;

void* allocate(std::size_t size);
void release(void* p, std::size_t size) noexcept;

// An allocator over the blocks, for allocate_shared and containers of small nodes.
template <class T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(smallblocks::allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { smallblocks::release(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace engine::smallblocks
