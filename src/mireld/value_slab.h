#pragma once
// Where the maps and lists of a large file's values are made while it is read.
//
// Reading a large database makes a map (and often lists) for every line: hundreds of
// thousands of small pieces that live as long as the database. One heap allocation each cost
// a sixth of the open, and filling fresh heap pages one 4 KB fault at a time another large
// share. While a ValueSlabScope lives on a thread, the maps and list nodes made on that
// thread are cut from 2 MB blocks of the thread's own (huge pages where the system offers
// them) instead. A piece still goes when its last value goes, from any thread; its block goes
// back to the system when its last piece has gone and no thread cuts from it any more. Texts
// stay ordinary heap texts, since QString frees them itself.
//
// Only for large readings: a scope keeps up to one block per thread in use, so a small file
// read this way would cost more memory than it holds. Sanitizer builds take every piece from
// the heap, so that the sanitizer sees each one.
#include "mireld/internal_only.h"

#include <cstddef>

namespace mireld {

class ValueSlabScope {
  public:
    ValueSlabScope();
    // Lets go of the thread's current block: it is freed once its pieces are.
    ~ValueSlabScope();
    ValueSlabScope(const ValueSlabScope&) = delete;
    ValueSlabScope& operator=(const ValueSlabScope&) = delete;

    // Whether this build cuts pieces from slabs at all (sanitizer builds do not).
    static bool enabled();
    // Blocks of the process not yet given back to the system; for tests and diagnostics.
    static long long blocksInUse();
};

// For the maps and list nodes of Value only. A piece of the thread's slab, or nullptr when
// the thread has none or the piece is large (the caller then takes it from the heap).
void* slabAllocate(std::size_t bytes);
// Gives back a piece slabAllocate cut, from any thread.
void slabFree(void* piece) noexcept;

}  // namespace mireld
