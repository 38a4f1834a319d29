#pragma once
// The two small types every posting operation takes or throws.
//
// EngineError is a business rule that refused an operation before anything was written; its
// message is already in the user's language and a screen shows it as an error toast. Storage
// failures are never turned into it: they travel up as the database's own errors.
//
// PostingIncomplete is the storage failure of a posting whose documents reached the month
// ledger but whose effects could not be applied: it is stored, the next posting (or start)
// applies them, so entering the operation again would count it twice. A sale, a return or a void
// carries the sale as the ledger holds it, to be named and printed as one completed at once.
//
// Actor says who did something: the logged-in user, the system, or the owner's phone.
#include "mireld/errors.h"

#include <QString>
#include <memory>
#include <stdexcept>

namespace data {
struct Sale;
}

namespace services {

class EngineError : public std::runtime_error {
  public:
    explicit EngineError(const QString& message)
        : std::runtime_error(message.toStdString()), _message(message) {}
    const QString& message() const { return _message; }

  private:
    QString _message;
};

// Throws the EngineError of refusal, when there is one: core's checks of a figure answer their
// words, empty for a figure they take.
inline void refuseWith(const QString& refusal) {
    if (!refusal.isEmpty()) throw EngineError(refusal);
}

// The database's error as it was (code, message, kind of disk failure), marked as met after
// the ledger commit.
class PostingIncomplete : public mireld::DatabaseException {
  public:
    explicit PostingIncomplete(const mireld::DatabaseException& cause) : mireld::DatabaseException(cause) {}
    // The same failure of the posting of stored, a sale, a return or a void.
    PostingIncomplete(const PostingIncomplete& cause, const data::Sale& stored);

    // The sale, return or void the ledger holds, or null for a posting of another kind.
    const data::Sale* sale() const { return _sale.get(); }

  private:
    std::shared_ptr<const data::Sale> _sale;
};

struct Actor {
    QString userId{};
    QString name{};

    // User id "system", the translated name "النظام" (translated when made).
    static Actor system();

    bool operator==(const Actor&) const = default;
};

}  // namespace services
