#include "platform/credential_store.h"

#include <QEventLoop>
#include <qt6keychain/keychain.h>

#include <cstdio>

namespace platform {
namespace {

// Runs the job and waits for its answer. Secret Service calls are D-Bus round trips, quick on
// a running session; the wait only turns the job's signal into a return value.
QKeychain::Error finish(QKeychain::Job& job) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        std::fprintf(stderr, "credentials: %s\n", qPrintable(job.errorString()));
    return job.error();
}

}  // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service) : _service(std::move(service)) {}

std::optional<QString> KeychainCredentialStore::read(const QString& key) {
    QKeychain::ReadPasswordJob job(_service);
    job.setKey(key);
    if (finish(job) != QKeychain::NoError) return std::nullopt;
    return job.textData();
}

bool KeychainCredentialStore::write(const QString& key, const QString& secret) {
    QKeychain::WritePasswordJob job(_service);
    job.setKey(key);
    job.setTextData(secret);
    return finish(job) == QKeychain::NoError;
}

bool KeychainCredentialStore::remove(const QString& key) {
    QKeychain::DeletePasswordJob job(_service);
    job.setKey(key);
    const QKeychain::Error error = finish(job);
    return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
}

std::unique_ptr<CredentialStore> makeProtectedCredentialStore() {
    return std::make_unique<KeychainCredentialStore>(QStringLiteral("Tovra"));
}

}  // namespace platform
