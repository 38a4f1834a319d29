#include "services/print/print_log.h"

namespace print {

// At capacity, a 61st entry makes resize drop the oldest one.
void PrintLog::add(PrintLogEntry entry) {
    _entries.prepend(std::move(entry));
    if (_entries.size() > kCapacity) _entries.resize(kCapacity);
}

}  // namespace print
