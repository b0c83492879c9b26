// Recycled storage for what the engine makes and frees while a scene plays: scene objects,
// components, their life tokens, routine frames and bookkeeping.
//
// Freed blocks go onto a free list per size class (per thread) and the next request of that
// class takes one back, so once a scene has made and removed a thing of some size, making
// another (a copy, a routine start) no longer touches the heap. Only the storage is reused:
// every object is constructed afresh in it. Blocks above the largest class go straight to the
// heap. Sanitizer builds pass every request to the heap, so use-after-free is still caught.
//
//   struct Thing { static void* operator new(size_t n) { return recycle::allocate(n); }
//                  static void operator delete(void* p, size_t n) { recycle::release(p, n); } };
#pragma once

#include <cstddef>
#include <string>

namespace engine::recycle {

void* allocate(std::size_t bytes);
void release(void* block, std::size_t bytes) noexcept;
// Makes sure at least `count` blocks for requests of `bytes` wait on this thread's free list,
// so that the next `count` such requests (the first routines a scene starts in a steady
// frame) take no memory from the heap. Does nothing for blocks the lists do not keep.
void keep(std::size_t bytes, std::size_t count);

// For standard containers and allocate_shared.
template <class T>
struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(recycle::allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { recycle::release(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept {
        return true;
    }
};

// Text whose room comes recycled (names of routines and delayed calls).
using String = std::basic_string<char, std::char_traits<char>, Allocator<char>>;

}  // namespace engine::recycle
