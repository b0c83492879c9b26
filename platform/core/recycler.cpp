/*
 * Hands out storage from per-thread stacks of freed blocks, one stack per size class, and uses the
 * global heap when a stack is empty or the class is -1. All three functions derive the class from
 * the byte count, so release() must be given a size of the same class as the request. Each head
 * and its count change together.
 */
#include "platform/core/recycler.h"

#include <new>
#include <utility>

namespace engine::recycle {

#if defined(__SANITIZE_ADDRESS__)
#define GS_RECYCLE_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GS_RECYCLE_OFF 1
#endif
#endif

#ifdef GS_RECYCLE_OFF

void* allocate(std::size_t bytes) {
    return ::operator new(bytes);
}
void release(void* block, std::size_t) noexcept {
    ::operator delete(block);
}
void keep(std::size_t, std::size_t) {}

#else

namespace {

// Classes of 16 bytes up to 256, then powers of two up to 64 KiB.
constexpr std::size_t kSmallStep = 16, kSmallLimit = 256, kLargeLimit = 65536;
constexpr int kSmallClasses = kSmallLimit / kSmallStep;  // 16
constexpr int kClasses = kSmallClasses + 8;              // 512 .. 65536

// Sizes 0 to 16 give class 0, 17 gives 1, 256 gives 15, 257 to 512 give 16 and 65536 gives 23; -1
// means not kept.
int classOf(std::size_t bytes) {
    if (bytes <= kSmallLimit) return bytes == 0 ? 0 : static_cast<int>((bytes - 1) / kSmallStep);
    if (bytes > kLargeLimit) return -1;
    int c = kSmallClasses;
    for (std::size_t size = 2 * kSmallLimit; size < bytes; size *= 2) ++c;
    return c;
}

std::size_t classSize(int c) {
    if (c < kSmallClasses) return static_cast<std::size_t>(c + 1) * kSmallStep;
    return kSmallLimit << (c - kSmallClasses + 1);
}

struct FreeBlock {
    FreeBlock* next;
};

struct Lists {
    FreeBlock* head[kClasses] = {};
    std::size_t count[kClasses] = {};
    ~Lists();
};

// Has no destructor, so it can still be read after tLists is destroyed and sends late calls to the
// heap.
thread_local bool tListsGone = false;  // this thread's lists were freed (its exit)
thread_local Lists tLists;

Lists::~Lists() {
    for (FreeBlock*& h : head)
        while (h) ::operator delete(std::exchange(h, h->next));
    tListsGone = true;
}

}  // namespace

void* allocate(std::size_t bytes) {
    const int c = classOf(bytes);
    if (c < 0 || tListsGone) return ::operator new(bytes);
    FreeBlock*& h = tLists.head[c];
    if (FreeBlock* b = h) {
        h = b->next;
        --tLists.count[c];
        return b;
    }
    // Takes the full class size, not `bytes`, because the block may later serve the largest
    // request of its class.
    return ::operator new(classSize(c));
}

void keep(std::size_t bytes, std::size_t count) {
    const int c = classOf(bytes);
    if (c < 0 || tListsGone) return;
    FreeBlock*& h = tLists.head[c];
    // `count` is a total: with one block waiting, keep(40, 3) adds two of 48 bytes.
    while (tLists.count[c] < count) {
        h = new (::operator new(classSize(c))) FreeBlock{h};
        ++tLists.count[c];
    }
}

void release(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    const int c = classOf(bytes);
    if (c < 0 || tListsGone) {
        ::operator delete(block);
        return;
    }
    FreeBlock*& h = tLists.head[c];
    h = new (block) FreeBlock{h};
    ++tLists.count[c];
}

#endif

}  // namespace engine::recycle
