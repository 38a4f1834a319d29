#pragma once
// The platform's protected store for a few user secrets (the owner's cloud password on the
// phone face), kept out of every plain file. Each secret is a text under a key of the
// program's own service name.
//
// The keychain store is the desktop's Secret Service (through QtKeychain), with its insecure
// plain-file fallback off: where no such service answers, nothing is stored and the owner types
// the password again at the next start.
//
// The memory store keeps its secrets only while it lives: the tests' store, and the stand-in
// where the machine offers no protected store. It can be told to fail, so a caller's handling
// of a refused write shows in tests.
#include <QHash>
#include <QString>
#include <memory>
#include <optional>

namespace platform {

class CredentialStore {
  public:
    virtual ~CredentialStore() = default;
    // The secret under key, or nothing when none is stored or the store cannot be read.
    virtual std::optional<QString> read(const QString& key) = 0;
    // Stores secret under key, replacing what was there; false when the store refused.
    virtual bool write(const QString& key, const QString& secret) = 0;
    // Removes the secret; true also when there was none.
    virtual bool remove(const QString& key) = 0;
};

class MemoryCredentialStore final : public CredentialStore {
  public:
    std::optional<QString> read(const QString& key) override;
    bool write(const QString& key, const QString& secret) override;
    bool remove(const QString& key) override;

    // Every later write and remove is refused while set.
    void setFailing(bool failing) { _failing = failing; }
    qsizetype size() const { return _secrets.size(); }

  private:
    QHash<QString, QString> _secrets;
    bool _failing = false;
};

// The desktop's protected store under the service name; each call waits for its answer.
class KeychainCredentialStore final : public CredentialStore {
  public:
    explicit KeychainCredentialStore(QString service);
    std::optional<QString> read(const QString& key) override;
    bool write(const QString& key, const QString& secret) override;
    bool remove(const QString& key) override;

  private:
    QString _service;
};

// The machine's protected store: the keychain where the build has it, else a memory store.
std::unique_ptr<CredentialStore> makeProtectedCredentialStore();

}  // namespace platform
