#pragma once
// The sale notifications' switch: "instant" and "batch" keep the start data and run the
// watcher (sales_watcher.h) in the background task host, "off" stops it.
#include "mireld/value.h"
#include "services/sync/rest/fb_config.h"

#include <QString>
#include <optional>

namespace platform {
class BackgroundTaskHost;
class CredentialStore;
class Notifier;
}

namespace manager {

// What the watcher runs with: how it reaches the cloud, the protected store holding the
// owner's password (none: the password handed to apply, kept in memory only), the folder of
// its start data (the program's data folder when empty) and what shows the notifications.
struct NotifyEnv {
    cloud::FbTransport transport = cloud::FbTransport::builtIn();
    platform::CredentialStore* credentials = nullptr;
    QString folder;
    platform::Notifier* notifier = nullptr;
};

class MgrNotify {
  public:
    // Applies a mode with the owner's credentials {apiKey, dbUrl, email, password}; none, or
    // the text the caller shows.
    static std::optional<QString> apply(const QString& mode, const mireld::ValueMap& creds);
    // Made once by the program (or a test) before the first apply; stops what ran before.
    static void install(NotifyEnv env);
    // Stops the watcher and forgets the environment.
    static void uninstall();
    // Stops the watcher and forgets its start data, as a sign-out needs: the environment stays
    // for the next sign-in, whose apply starts it again.
    static void stop();
    static platform::BackgroundTaskHost* host();
    // The repeat period of a mode: a quarter of an hour grouped, a minute instant.
    static int periodMs(const QString& mode);
};

}  // namespace manager
