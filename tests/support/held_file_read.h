#pragma once
// The first read of a file held at a fault-injecting file system until the test lets it go, so
// a test can look at the work that reads it caught in the middle (is it on a worker, does the
// window still turn, does anything wait for it). Should the test's own thread be the one held,
// a thread of this object lets the read go after a while: the test then fails instead of
// hanging. Letting go clears every fault planned on the file system; one thread at a time does.
#include "platform/fault_injecting_file_system.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace tovra::testing {

class HeldFileRead {
  public:
    HeldFileRead(platform::FaultInjectingFileSystem& fs, const QString& pathEndsWith) : _fs(fs) {
        platform::Fault hold;
        hold.op = platform::FileOp::Read;
        hold.pathEndsWith = pathEndsWith;
        hold.hold = true;
        _fs.add(hold);
        _releaser = std::thread([this] {
            for (int i = 0; i < 200 && !_lettingGo; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            _fs.release();
        });
    }
    ~HeldFileRead() { letGo(); }
    HeldFileRead(const HeldFileRead&) = delete;
    HeldFileRead& operator=(const HeldFileRead&) = delete;

    // Whether a thread is held at the read now.
    bool held() { return _fs.waitUntilHeld(0); }
    // Waits until a thread is held at the read; false when none came.
    bool waitUntilHeld() { return _fs.waitUntilHeld(20000); }
    // Lets the held read go on; a read that comes later is not held.
    void letGo() {
        if (!_releaser.joinable()) return;
        _fs.clear();
        _lettingGo = true;
        _releaser.join();
    }

  private:
    platform::FaultInjectingFileSystem& _fs;
    std::atomic<bool> _lettingGo = false;
    std::thread _releaser;
};

}  // namespace tovra::testing
