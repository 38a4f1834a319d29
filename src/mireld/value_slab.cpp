#include "mireld/value_slab.h"

#include "platform/huge_pages.h"

#include <atomic>
#include <cstdint>
#include <new>

namespace mireld {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSlabsOn = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSlabsOn = false;
#else
constexpr bool kSlabsOn = true;
#endif
#else
constexpr bool kSlabsOn = true;
#endif

constexpr std::size_t kSlabBlock = platform::memory::kHugeBlockBytes;
// Larger pieces come from the heap: a block holds many pieces, or its tail is wasted.
constexpr std::size_t kSlabLargest = 16 << 10;
constexpr std::size_t kSlabAlign = 16;

// At the start of each block. `live` starts far above any count of pieces, so that the
// cutting thread need not count each piece on it: when it lets go of the block it takes
// back what it did not cut, and each freed piece takes one.
struct alignas(64) SlabBlock {
    static constexpr std::int64_t kUncut = std::int64_t(1) << 60;
    std::atomic<std::int64_t> live{kUncut};
};

std::atomic<long long> g_slabBlocks{0};

void freeBlock(SlabBlock* block) noexcept {
    block->~SlabBlock();
    platform::memory::freeHugeBlock(block);
    g_slabBlocks.fetch_sub(1, std::memory_order_relaxed);
}

struct ThreadSlab {
    int scopes = 0;
    SlabBlock* block = nullptr;
    std::size_t used = 0;
    std::int64_t cut = 0;

    void retire() {
        if (!block) return;
        SlabBlock* b = block;
        block = nullptr;
        // Nothing is cut from the rest any more: its memory goes back now, not with the block.
        platform::memory::discardPages(reinterpret_cast<char*>(b) + used, kSlabBlock - used);
        if (b->live.fetch_sub(SlabBlock::kUncut - cut, std::memory_order_acq_rel) == SlabBlock::kUncut - cut)
            freeBlock(b);
    }
};

thread_local ThreadSlab t_slab;

}  // namespace

// A piece of the thread's slab, or nullptr when the thread has none or the piece is large.
void* slabAllocate(std::size_t bytes) {
    if (!kSlabsOn) return nullptr;
    ThreadSlab& slab = t_slab;
    if (slab.scopes == 0 || bytes > kSlabLargest) return nullptr;
    bytes = (bytes + kSlabAlign - 1) & ~(kSlabAlign - 1);
    if (!slab.block || slab.used + bytes > kSlabBlock) {
        slab.retire();
        void* raw = platform::memory::allocateHugeBlock();
        if (!raw) return nullptr;
        g_slabBlocks.fetch_add(1, std::memory_order_relaxed);
        slab.block = ::new (raw) SlabBlock;
        slab.used = sizeof(SlabBlock);
        slab.cut = 0;
    }
    void* piece = reinterpret_cast<char*>(slab.block) + slab.used;
    slab.used += bytes;
    ++slab.cut;
    return piece;
}

void slabFree(void* piece) noexcept {
    auto* block = reinterpret_cast<SlabBlock*>(reinterpret_cast<std::uintptr_t>(piece) &
                                               ~std::uintptr_t(kSlabBlock - 1));
    if (block->live.fetch_sub(1, std::memory_order_acq_rel) == 1) freeBlock(block);
}


ValueSlabScope::ValueSlabScope() {
    ++t_slab.scopes;
}

ValueSlabScope::~ValueSlabScope() {
    if (--t_slab.scopes == 0) t_slab.retire();
}

bool ValueSlabScope::enabled() {
    return kSlabsOn;
}

long long ValueSlabScope::blocksInUse() {
    return g_slabBlocks.load(std::memory_order_relaxed);
}

}  // namespace mireld
