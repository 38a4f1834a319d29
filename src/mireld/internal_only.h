#pragma once
// Included by every header of the engine's insides (file storage, line format, compaction,
// stores' overlays, caches). Only the engine's library, its own tests and its benchmarks are
// built with TOVRA_MIRELD_INTERNALS, so any other layer that includes one of those headers does
// not compile: above the engine, the public headers (mireld.h and what it names, the stores,
// records, values, JSON reading and writing, and the read-only look at a closed file) are all
// there is.
#ifndef TOVRA_MIRELD_INTERNALS
#error "an internal header of the database engine: use its public headers (see mireld/mireld.h)"
#endif
