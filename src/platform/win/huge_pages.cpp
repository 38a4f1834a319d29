#include "platform/huge_pages.h"

#include <windows.h>

#include <cstdint>

namespace platform::memory {

// Large pages on Windows need a privilege a shop's account does not hold; ordinary pages,
// committed on first touch, are what is asked for here.
void adviseHugePages(void*, std::size_t) noexcept {}

void* allocateHugeBlock() noexcept {
    // Reserved at twice the size, then the aligned part alone reserved again: the system
    // promises only 64 KB alignment.
    for (int attempt = 0; attempt < 8; ++attempt) {
        void* probe = VirtualAlloc(nullptr, 2 * kHugeBlockBytes, MEM_RESERVE, PAGE_NOACCESS);
        if (!probe) return nullptr;
        const auto start = reinterpret_cast<std::uintptr_t>(probe);
        const std::uintptr_t aligned = (start + kHugeBlockBytes - 1) & ~std::uintptr_t(kHugeBlockBytes - 1);
        VirtualFree(probe, 0, MEM_RELEASE);
        if (void* block = VirtualAlloc(reinterpret_cast<void*>(aligned), kHugeBlockBytes,
                                       MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE))
            return block;
    }
    return nullptr;
}

void freeHugeBlock(void* block) noexcept {
    if (block) VirtualFree(block, 0, MEM_RELEASE);
}

void* allocatePages(std::size_t bytes) noexcept {
    return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void freePages(void* data, std::size_t) noexcept {
    if (data) VirtualFree(data, 0, MEM_RELEASE);
}

void discardPages(void* data, std::size_t bytes) noexcept {
    const std::uintptr_t page = 4096;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (start + page - 1) & ~(page - 1);
    const std::uintptr_t last = (start + bytes) & ~(page - 1);
    if (last > first)
        (void)VirtualAlloc(reinterpret_cast<void*>(first), last - first, MEM_RESET, PAGE_READWRITE);
}

// The system heap gives back what it can on its own.
void returnFreeMemory() noexcept {}

}  // namespace platform::memory
