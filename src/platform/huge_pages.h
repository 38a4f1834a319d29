#pragma once
// Large blocks of memory that the system may back with huge pages.
//
// Filling a few hundred megabytes one 4 KB page at a time costs a page fault per page, and in
// a virtual machine a fault is dear: before these hints, page faults took about a third of
// the open of a large database. Where the kernel offers huge pages on request, these calls
// ask for them, so one fault maps 2 MB. A hint only: where none are offered the memory is
// ordinary memory, and nothing here ever fails for want of them.
#include <cstddef>

namespace platform::memory {

// The size and alignment of the blocks allocateHugeBlock() hands out.
constexpr std::size_t kHugeBlockBytes = std::size_t(2) << 20;

// Asks for huge pages on the whole 2 MB pages inside [data, data + bytes); pages already
// touched stay as they are. Ranges smaller than one such page are left alone. Never fails.
void adviseHugePages(void* data, std::size_t bytes) noexcept;

// A block of kHugeBlockBytes aligned at kHugeBlockBytes, advised as above and not yet
// touched; nullptr when the system has no memory for it. Give it back with freeHugeBlock.
void* allocateHugeBlock() noexcept;
void freeHugeBlock(void* block) noexcept;
// Pages of their own for a buffer of `bytes` that lives a short while (huge pages asked for
// where the buffer holds any); nullptr when the system has no memory. Unlike the heap, freePages
// gives them straight back, so a short-lived buffer leaves no holes behind.
void* allocatePages(std::size_t bytes) noexcept;
void freePages(void* data, std::size_t bytes) noexcept;
// Gives back the memory of the whole pages inside [data, data + bytes) of such a block, which
// then read as zeros; for the tail of a block nothing will be cut from any more.
void discardPages(void* data, std::size_t bytes) noexcept;

// Gives the free memory the heap keeps back to the system: after a large reading, the
// buffers its threads used and dropped would otherwise stay resident for good. Takes a few
// milliseconds; never fails.
void returnFreeMemory() noexcept;

}  // namespace platform::memory
