#pragma once
// How many processor cores this process may run on: those its affinity allows (a process
// pinned to two cores of an eight-core machine has two), else the machine's; at least 1.
#include "mireld/internal_only.h"

namespace mireld {

int usableCores();

// Lowers the calling thread below the threads that serve the shop (a compaction's): the
// committing thread gets the processor first whenever both want it, and the disk where its
// scheduler weighs threads. Never fails.
void lowerThisThreadPriority() noexcept;

}  // namespace mireld
