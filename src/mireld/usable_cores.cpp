#include "mireld/usable_cores.h"

#include <algorithm>
#include <thread>

#if defined(__linux__)
#include <linux/ioprio.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

namespace mireld {

int usableCores() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return std::max(1, int(std::thread::hardware_concurrency()));
}

void lowerThisThreadPriority() noexcept {
#if defined(__linux__)
    const auto tid = ::syscall(SYS_gettid);
    // A thread's nice value is its own on Linux; 10 still runs it whenever a core is free.
    (void)::setpriority(PRIO_PROCESS, id_t(tid), 10);
    // Its reads and writes too, where the disk's scheduler weighs them: the lowest of the normal
    // class, never the idle one, whose writes a busy disk could hold back indefinitely.
    (void)::syscall(SYS_ioprio_set, IOPRIO_WHO_PROCESS, int(tid), IOPRIO_PRIO_VALUE(IOPRIO_CLASS_BE, 7));
#elif defined(_WIN32)
    (void)::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
#endif
}

}  // namespace mireld
