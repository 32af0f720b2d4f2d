#pragma once
// Free lists of small memory blocks by size class for the objects of a scene. A level built again reuses
// the blocks of the level before instead of going through malloc for every object, component and
// handle. Blocks are kept for the life of the thread that freed them; blocks above kMaxBlock and all
// blocks in sanitizer builds go straight to the global allocator.
#include <cstddef>
#include <memory>
#include <vector>

namespace engine::smallblocks {

inline constexpr std::size_t kMaxBlock = 1024;

#if defined(__SANITIZE_ADDRESS__)
#define MINIGAMES_SMALLBLOCKS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MINIGAMES_SMALLBLOCKS_SANITIZED 1
#endif
#endif

// False in sanitizer builds: every block then comes from and goes back to the global allocator.
constexpr bool pooled() {
#ifdef MINIGAMES_SMALLBLOCKS_SANITIZED
    return false;  // the sanitizer must see every block's own life
#else
    return true;
#endif
}

namespace detail {
inline constexpr std::size_t kGrain = 16;
inline constexpr std::size_t kClasses = kMaxBlock / kGrain;
struct FreeBlock {
    FreeBlock* next;
};
struct Pools {
    FreeBlock* free[kClasses] = {};
};
// This thread's free lists; null until the thread's first pooled block (and always in sanitizer builds).
extern thread_local constinit Pools* t_pools;
void* allocateSlow(std::size_t size);
void releaseSlow(void* p, std::size_t size) noexcept;
}  // namespace detail

// A block of `size` bytes (16-byte aligned); the fast path pops this thread's free list of its class.
inline void* allocate(std::size_t size) {
    if (size - 1 < kMaxBlock)
        if (detail::Pools* pools = detail::t_pools)
            if (detail::FreeBlock*& head = pools->free[(size - 1) / detail::kGrain]; head) {
                detail::FreeBlock* b = head;
                head = b->next;
                return b;
            }
    return detail::allocateSlow(size);
}

// Gives back a block from allocate(size) (any thread may give it back).
inline void release(void* p, std::size_t size) noexcept {
    if (p && size - 1 < kMaxBlock)
        if (detail::Pools* pools = detail::t_pools) {
            auto* b = static_cast<detail::FreeBlock*>(p);
            detail::FreeBlock*& head = pools->free[(size - 1) / detail::kGrain];
            b->next = head;
            head = b;
            return;
        }
    detail::releaseSlow(p, size);
}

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

// Emptied vectors kept for reuse, per thread: the element list of an object that goes serves the next
// object made instead of a fresh allocation. At most kMaxLists lists of at most kMaxCapacity elements
// are kept; none in sanitizer builds.
template <class V>
struct SpareLists {
    static constexpr std::size_t kMaxLists = 4096;  // per kind: short lists and long lists
    static constexpr std::size_t kMaxCapacity = 64;
    static constexpr std::size_t kShort = 4;  // lists of up to this many elements are short

    // Empties `v` and keeps its storage when it is worth keeping (otherwise `v` keeps it).
    static void give(V& v) noexcept {
        if (v.capacity() == 0 || v.capacity() > kMaxCapacity || !pooled()) return;
        Kept* kept = lists();
        if (!kept) return;
        std::vector<V>& spares = kept->byKind[v.capacity() > kShort];
        if (spares.size() >= kMaxLists) return;
        v.clear();
        spares.push_back(std::move(v));  // within the reserved capacity: no allocation
        v = V();
    }
    // Gives `v`, when it has no storage yet, a kept list (empty) if there is one: a long one when `want`
    // elements need one and there is one, else a short one.
    static void take(V& v, std::size_t want = 0) noexcept {
        if (v.capacity() != 0 || !pooled()) return;
        Kept* kept = lists();
        if (!kept) return;
        std::vector<V>* spares = &kept->byKind[want > kShort];
        if (spares->empty()) spares = &kept->byKind[want <= kShort];
        if (spares->empty()) return;
        v = std::move(spares->back());
        spares->pop_back();
    }

private:
    struct Kept {
        std::vector<V> byKind[2];
    };
    // Never torn down (a list may go after its thread's statics), like the block pools.
    static Kept* lists() noexcept {
        static thread_local constinit Kept* l = nullptr;
        if (!l) [[unlikely]]
            l = make();
        return l;
    }
    static Kept* make() noexcept {
        try {
            auto* l = new Kept();
            for (auto& spares : l->byKind) spares.reserve(kMaxLists);
            return l;
        } catch (...) {
            return nullptr;
        }
    }
};

}  // namespace engine::smallblocks
