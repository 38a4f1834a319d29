#pragma once
// The folders the program finds on the machine: its own, the user's documents, its support folder.
#include <QString>

namespace platform {

class Folders {
  public:
    virtual ~Folders() = default;
    // Folder of the running executable.
    virtual QString executableDir() const = 0;
    // The user's Documents folder.
    virtual QString documentsDir() const = 0;
    // The program's per-user support folder (settings of this user that stay off the data folder).
    virtual QString appSupportDir() const = 0;

    // The folders of this machine and user.
    static const Folders& system();
};

}  // namespace platform
