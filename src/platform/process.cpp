/*
 * Answers whether a process id is alive, and supplies the machine's Process, which starts the
 * executable again detached and asks the event loop to exit.
 */
#include "platform/process.h"

#include <QCoreApplication>
#include <QProcess>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#endif

namespace platform {

bool processRuns(qint64 pid) {
    if (pid <= 0) return false;
#ifdef _WIN32
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    // Access denied means the process exists but cannot be opened, so it counts as running.
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    const bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
#else
    // An id that pid_t cannot hold would change in the cast, so it counts as not running.
    if (pid != qint64(pid_t(pid))) return false;
    // Signal 0 only checks that the process exists; EPERM means it exists but cannot be signalled.
    return kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}
namespace {

class SystemProcess final : public Process {
  public:
    bool startAgain() override {
        // The executable by its full path, never looked up through PATH or the working folder.
        return QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
    }
    void end(int code) override { QCoreApplication::exit(code); }
};

}  // namespace

Process& Process::system() {
    static SystemProcess process;
    return process;
}

}  // namespace platform
