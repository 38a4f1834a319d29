#pragma once
// This program's own process: start it again as a new process, and end this one. The factory
// reset restarts the program this way so the fresh process loads the wiped data; tests install
// a recording one (recording_process.h) and nothing starts or ends.
#include "platform/swappable.h"

#include <QtGlobal>

namespace platform {

// Whether a process of this id runs on this machine now; one that cannot be asked about counts
// as running. A file a process named after itself is left over once it is gone.
bool processRuns(qint64 pid);

class Process : public Swappable<Process> {
  public:
    virtual ~Process() = default;

    // Starts this program's executable again, detached, without arguments; false when it
    // could not be started.
    virtual bool startAgain() = 0;
    // Ends this process with code once control is back in the event loop (every window's
    // objects are destroyed in order, as after the last window closed).
    virtual void end(int code) = 0;

    static Process& system();
};

}  // namespace platform
