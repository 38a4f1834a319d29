#pragma once
// The two small types every posting operation takes or throws.
//
// EngineError is a business rule that refused an operation before anything was written; its
// message is already in the user's language and a screen shows it as an error toast. Storage
// failures are never turned into it: they travel up as the database's own errors.
//
// Actor says who did something: the logged-in user, the system, or the owner's phone.
#include <QString>
#include <stdexcept>

namespace services {

class EngineError : public std::runtime_error {
  public:
    explicit EngineError(const QString& message)
        : std::runtime_error(message.toStdString()), _message(message) {}
    const QString& message() const { return _message; }

  private:
    QString _message;
};

struct Actor {
    QString userId{};
    QString name{};

    // User id "system", the translated name "النظام" (translated when made).
    static Actor system();

    bool operator==(const Actor&) const = default;
};

}  // namespace services
