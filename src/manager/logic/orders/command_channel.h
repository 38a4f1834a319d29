#pragma once
// The remote command exchange: an order for one shop computer is written under its commands,
// and its answer polled for under the shop's answers until it comes or the time is up. An order
// given up (the time is up, or the session that wrote it ended) is withdrawn (a message stays
// for the computer to pick up later) and its answer looked for once more, so the owner is never
// told "not executed" for an order carried out: without its answer, an order written is said
// to have maybe run (the computer may have taken it just before the withdrawal), and one that
// could not be withdrawn to be still able to run. A withdrawal always follows the write it
// withdraws: a session's end lets the write on its way reach the cloud first. A write failed by a
// gateway (a 5xx, a page in front of the service) may have been taken, and is said so; a look
// for the answer that fails is tried again within the same wait. Every send carries a mark of its
// own, and only an answer of the computer asked that carries that mark back is taken. The wait
// is measured on the steady clock (platform/clock.h).
#include "mireld/value.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace cloud {
class FirebaseRest;
}

namespace manager {

class MgrData;

// The outcome of one remote command.
struct CmdResult {
    bool ok = false;
    QString msg;
    qint64 ms = 0;
    mireld::ValueMap data;
    // The order may have been carried out, or may still be: no answer came after it was
    // written, or the computer's answer cannot tell (it was cut short there). Not a refusal.
    bool mayRun = false;
    // The computer's own answer was read, not a time-out or a failure.
    bool answered = false;
    // The server's time at which the order's write was answered, as the client reads it; 0 when
    // the write did not go through.
    qint64 writtenAt = 0;
    // The computer answered from its record of an earlier send of the same id, carried out at
    // this server's time; 0 when this send was carried out (or refused) now.
    qint64 doneAt = 0;
    // The answer says what became of the order: carried out, or refused.
    bool definite() const { return answered && !mayRun; }
};

class CommandChannel : public QObject {
    Q_OBJECT

  public:
    // sleep waits between polls; empty: the event loop's timer.
    CommandChannel(MgrData& hub, std::function<QCoro::Task<>(int ms)> sleep);

    // Writes a command for the computer dev and waits for its answer; never fails. An id given
    // resends an order whose answer never came: the computer answers a carried-out id again.
    // Only dev's answer to this very send is taken: the same id may have gone to another
    // computer, and an earlier send's answer may still lie under it.
    QCoro::Task<CmdResult> send(QString dev, QString type, mireld::ValueMap args = {}, int timeoutS = 25,
                                QString id = {});
    // Asks dev for its answer to the order it was sent under id, without letting the order run
    // now: the order goes again without its time stamp, so a computer that carried it out
    // answers from its record, one cut short while carrying it out says it cannot tell, and one
    // that never took it refuses it as late. Only for the kinds a computer refuses when late (a
    // sale, a void, a shift close, a quit).
    QCoro::Task<CmdResult> lookUp(QString dev, QString type, mireld::ValueMap args, QString id);

    // The hub lets client go (a sign-out, a revocation, another sign-in, its own end): the
    // orders that client wrote and still waits for are given up through a client of their own
    // on the same session, whose token is still good, so they are withdrawn rather than left to
    // run later.
    void sessionEnds(const cloud::FirebaseRest& client);

  private:
    struct Waiting;
    QCoro::Task<CmdResult> _exchange(QString dev, QString type, mireld::ValueMap args, int timeoutS,
                                     QString id, bool stamped);
    QCoro::Task<> _sleep(int ms);

    MgrData& _hub;
    std::function<QCoro::Task<>(int ms)> _sleepFor;
    std::vector<std::weak_ptr<Waiting>> _waiting;
};

}  // namespace manager
