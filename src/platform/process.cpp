#include "platform/process.h"

#include <QCoreApplication>
#include <QProcess>

namespace platform {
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
