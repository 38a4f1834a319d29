#pragma once
// The platform's protected store for a few user secrets (the owner's cloud password on the
// phone face), kept out of every plain file. Each secret is a text under a key of the
// program's own service name.
//
// The memory store keeps its secrets only while it lives: the tests' store, and the stand-in
// where the machine offers no protected store. It can be told to fail, so a caller's handling
// of a refused write shows in tests.
#include <QHash>
#include <QString>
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

}  // namespace platform
