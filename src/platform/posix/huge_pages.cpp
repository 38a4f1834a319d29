/*
 * Maps and unmaps anonymous private memory and asks the kernel, through madvise, to back it with
 * huge pages where it can. allocateHugeBlock returns one block aligned to kHugeBlockBytes for
 * freeHugeBlock to release, while allocatePages and freePages pair up by size. discardPages and
 * returnFreeMemory hand unused memory back without unmapping anything.
 */
#include "platform/huge_pages.h"

#include <sys/mman.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdint>

namespace platform::memory {

void adviseHugePages(void* data, std::size_t bytes) noexcept {
#if defined(MADV_HUGEPAGE)
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // Rounds the start up and the end down to kHugeBlockBytes, which the mask needs to be a power
    // of two: with block B, a range at B+1 spanning 3B gives first 2B and last 4B.
    const std::uintptr_t first = (start + kHugeBlockBytes - 1) & ~std::uintptr_t(kHugeBlockBytes - 1);
    const std::uintptr_t last = (start + bytes) & ~std::uintptr_t(kHugeBlockBytes - 1);
    if (last <= first) return;
    // Refused where the kernel has no huge pages; the memory then stays ordinary.
    (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

void* allocateHugeBlock() noexcept {
    // Twice the size, then the unaligned ends given back: mmap promises only page alignment.
    const std::size_t span = 2 * kHugeBlockBytes;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    // Within the double span an aligned block always fits: with start at B/2, aligned is B, the
    // front half block is unmapped and so is everything past 2B.
    const std::uintptr_t aligned = (start + kHugeBlockBytes - 1) & ~std::uintptr_t(kHugeBlockBytes - 1);
    if (aligned > start) munmap(raw, aligned - start);
    const std::uintptr_t end = start + span;
    if (end > aligned + kHugeBlockBytes)
        munmap(reinterpret_cast<void*>(aligned + kHugeBlockBytes), end - (aligned + kHugeBlockBytes));
    void* block = reinterpret_cast<void*>(aligned);
    adviseHugePages(block, kHugeBlockBytes);
    return block;
}

// Unmaps exactly kHugeBlockBytes, so the pointer must come from allocateHugeBlock.
void freeHugeBlock(void* block) noexcept {
    if (block) munmap(block, kHugeBlockBytes);
}

void* allocatePages(std::size_t bytes) noexcept {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    adviseHugePages(p, bytes);
    return p;
}

void freePages(void* data, std::size_t bytes) noexcept {
    if (data) munmap(data, bytes);
}

void discardPages(void* data, std::size_t bytes) noexcept {
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // Rounds inward to whole pages, so a page only partly inside the range, which may hold
    // neighbouring data, is left alone.
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t last = (start + bytes) & ~(page - 1);
    if (last > first) (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

void returnFreeMemory() noexcept {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace platform::memory
