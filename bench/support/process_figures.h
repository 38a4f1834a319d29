#pragma once
// What the benchmarks read about their own process on Linux: resident memory and its peak,
// processor time, and a fresh peak window.
#include <ctime>
#include <fstream>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <string>

namespace benchsupport {

// A "key: value kB" figure of /proc/self/status (VmRSS, VmHWM ...); 0 when absent.
inline long statusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
    return 0;
}

inline double residentMb() {
    return double(statusKb("VmRSS")) / 1024.0;
}

// The resident size once freed heap has been handed back to the system.
inline double trimmedResidentMb() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
    return residentMb();
}

// Processor time of the whole process: on a loaded machine, nearer to what an idle one takes.
inline double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Starts a new peak-memory window: the high-water mark becomes the resident size of now.
inline void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace benchsupport
