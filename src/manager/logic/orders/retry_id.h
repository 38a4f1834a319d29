#pragma once
// The phone's memory of the orders whose answer never came, and the ids of new orders. Pure: no
// widgets and no cloud.
#include "mireld/value.h"
#include "services/sync/vocabulary/cloud_paths.h"

#include <QList>
#include <QString>
#include <optional>

namespace platform {
class Clock;
}

namespace manager {

// A new remote command's id, as the hub makes it.
QString newCommandId(const platform::Clock& clock);

// An order's identity is its send. This remembers each send whose answer never came, so that
// the owner's retry of that very send (the same order, its kind and arguments, a sale's lines in
// any order whatever its payment, sent again to the same computer) goes under its id and the
// computer answers it from its record instead of carrying it out twice. Anything else is a new
// order with an id of its own: an order sent to another computer (earlier() says where the
// unanswered one went), and the same words once the retry has ended. A retry ends when the
// computer answered the send (done, refused, or cut short: the owner is told to check, and the
// next send after that is a new order), when it answered a later order of the same kind for the
// same product, invoice or till (settled), and kRememberMs after the send's last send by the
// server's time, when the computer has forgotten it too and a late send of it is refused there.
// Times are the server's, as the phone has just read it (MgrData::askServerTime): a send is
// stamped again with the time its write was answered (stamped), and one dated ahead of the server
// by more than a clock's error, or whose time is not known, is taken as sent at the first time it
// is judged, so no phone clock shortens the memory or stretches it past one window. Without a
// fresh time (the look failed, or the session ended while a send waited) nothing is judged: what
// may still run is not forgotten.
class RetryId {
  public:
    // An order sent to dev under id.
    struct Sent {
        QString dev;
        QString id;
    };
    // How long after its last send a send may be retried (cloud::Cmd::kRetryMs).
    static constexpr qint64 kRememberMs = cloud::Cmd::kRetryMs;
    // How far ahead of the server a phone's reading of its time may be and still be believed.
    static constexpr qint64 kClockErrorMs = 60'000;

    // Fresh ids start with the time of the given clock.
    explicit RetryId(const platform::Clock& clock) : _clock(clock) {}
    // The latest unanswered send of the same order still remembered at now, if any.
    std::optional<Sent> earlier(const QString& type, const mireld::ValueMap& args, std::optional<qint64> now);
    // Whether an unanswered send of the same order to dev is still remembered at now.
    bool sentBefore(const QString& dev, const QString& type, const mireld::ValueMap& args,
                    std::optional<qint64> now);
    // The id to send args to dev with at now: the earlier send's to dev (remembered from now on
    // again), else a new one.
    QString idFor(const QString& dev, const QString& type, const mireld::ValueMap& args,
                  std::optional<qint64> now);
    // The send under id was written at the server's time at (0: unknown, nothing changes).
    void stamped(const QString& id, qint64 at);
    // Forgets the send under id.
    void forget(const QString& id);
    // The computer answered the send under id: it is forgotten, and so is every earlier send to
    // that computer of the same kind for the same product, invoice or till, whose retry it ends.
    void settled(const QString& id);
    // The orders still remembered at now, in the form kept on disk; and the same read back,
    // leniently, in place of what is remembered.
    mireld::Value toValue(std::optional<qint64> now);
    void load(const mireld::Value& kept, std::optional<qint64> now);

  private:
    struct Order {
        Sent sent;
        QString type;
        mireld::ValueMap args;
        qint64 at = 0;  // its last send; 0: not known yet
    };
    // Forgets what can no longer run at now, and takes a send dated ahead of it, or not dated,
    // as sent now; nothing without a time.
    void _judge(std::optional<qint64> now);
    Order* _sentTo(const QString& dev, const QString& type, const mireld::ValueMap& args);
    const platform::Clock& _clock;
    QList<Order> _unanswered;
};

}  // namespace manager
