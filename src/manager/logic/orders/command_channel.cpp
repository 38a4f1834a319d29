#include "manager/logic/orders/command_channel.h"

#include "core/bidi_text.h"
#include "core/i18n.h"
#include "manager/logic/hub/hub.h"
#include "manager/logic/orders/retry_id.h"
#include "platform/clock.h"
#include "services/errors/fb_exception.h"
#include "services/sync/rest/firebase_rest.h"
#include "services/sync/rest/retired_clients.h"
#include "services/sync/vocabulary/cloud_codes.h"
#include "services/sync/vocabulary/cloud_documents.h"

#include <QPointer>
#include <QCoro/QCoroTimer>
#include <chrono>
#include <cstdio>

namespace manager {

using mireld::Value;
using mireld::ValueMap;

// An order written through one session and not settled yet. When that session ends first,
// `left` is a client of its own on the session, to give the order up with.
struct CommandChannel::Waiting {
    const cloud::FirebaseRest* client = nullptr;
    std::shared_ptr<cloud::FirebaseRest> left;
};

namespace {

// Letters of the code alphabet in a send's mark: sends of one id never meet the same mark twice.
constexpr int kSendMarkLength = 10;

QString mayStillRun() { return i18n::tr("الأمر ممكن لسه يتنفذ لما الجهاز يوصله"); }
// Silence is no proof that the order did not run: the computer may have carried it out and
// failed to answer.
QString timeoutText(int seconds) {
    return i18n::trf("الجهاز مارَدّش خلال {0} ثانية — الأمر ممكن يكون اتنفذ، راجع الجهاز قبل ما تبعته تاني",
                     {seconds});
}
// A till on a build from before the send marks answers without one: no answer of it can be told
// from an earlier send's, so none is taken, and the owner hears what to do about it.
QString needsUpdateText(const QString& till) {
    return i18n::trf("«{0}» عليه نسخة قديمة من البرنامج ورده مايتعرفش بيه أنهي بعتة — حدّث البرنامج عليه. "
                     "الأمر ممكن يكون اتنفذ، راجع الجهاز قبل ما تبعته تاني",
                     {till});
}
QString signedOutText() {
    return i18n::tr(
        "اتعمل خروج من الحساب قبل ما الجهاز يرد — الأمر ممكن يكون اتنفذ، راجع الجهاز قبل ما تبعته تاني");
}

// Deletes; a failure only costs a stale node.
QCoro::Task<> removeQuietly(cloud::FirebaseRest* c, QString path) {
    try {
        co_await c->remove(path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "manager: a delete failed: %s\n", e.what());
    }
}

// A client on client's session (project, account and token) for what the session still owes
// after the hub let it go; let go in turn when the last order holding it is done.
std::shared_ptr<cloud::FirebaseRest> sessionCopy(const cloud::FirebaseRest& client) {
    auto* copy = new cloud::FirebaseRest(client.cfg(), client.email(), client.password(), client.transport());
    copy->auth() = client.auth();
    return std::shared_ptr<cloud::FirebaseRest>(
        copy, [](cloud::FirebaseRest* c) { cloud::retire(std::shared_ptr<cloud::FirebaseRest>(c)); });
}

}  // namespace

CommandChannel::CommandChannel(MgrData& hub, std::function<QCoro::Task<>(int ms)> sleep)
    : _hub(hub), _sleepFor(std::move(sleep)) {}

QCoro::Task<> CommandChannel::_sleep(int ms) {
    if (_sleepFor) co_await _sleepFor(ms);
    else co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
}

void CommandChannel::sessionEnds(const cloud::FirebaseRest& client) {
    std::shared_ptr<cloud::FirebaseRest> copy;
    std::erase_if(_waiting, [&](const std::weak_ptr<Waiting>& weak) {
        const std::shared_ptr<Waiting> order = weak.lock();
        if (!order) return true;
        if (order->client != &client) return false;
        if (!copy) copy = sessionCopy(client);
        order->left = copy;
        return true;
    });
}

QCoro::Task<CmdResult> CommandChannel::send(QString dev, QString type, ValueMap args, int timeoutS,
                                            QString id) {
    co_return co_await _exchange(dev, type, args, timeoutS, id, true);
}

QCoro::Task<CmdResult> CommandChannel::lookUp(QString dev, QString type, ValueMap args, QString id) {
    co_return co_await _exchange(dev, type, args, 25, id, false);
}

QCoro::Task<CmdResult> CommandChannel::_exchange(QString dev, QString type, ValueMap args, int timeoutS,
                                                 QString givenId, bool stamped) {
    cloud::FirebaseRest* c = _hub.client();
    if (!c) co_return CmdResult{false, MgrData::notSignedInText(), 0, {}};
    QPointer<CommandChannel> self(this);
    MgrData& hub = _hub;
    const cloud::CloudPaths p = hub.paths();
    const QString id = givenId.isEmpty() ? newCommandId(hub.clock()) : givenId;
    const QString cmdPath = p.cmd(dev, id);
    const QString outPath = p.out(id);
    // The wait is measured on the steady clock: the phone's clock set back or forward while it
    // waits neither stretches the wait nor cuts it short. A clock a test or a tool installed
    // lasts as long as the hub, which a sign-out may end while this waits: an order given up
    // after the hub's end (on its own client) keeps the time last read.
    const qint64 start = hub.clock().steadyMs();
    qint64 lastMs = 0;
    auto elapsed = [&self, &lastMs, start] {
        if (self) lastMs = platform::Clock::instance().steadyMs() - start;
        return lastMs;
    };
    // This send's mark: an answer is this send's only when it carries it back. An answer left at
    // out/<id> from an earlier send of the same id (a refusal the phone never read) is not this
    // send's, whatever it says.
    const QString mark = cloud::randomCode(kSendMarkLength);
    ValueMap record = cloud::CommandDoc{args, type, hub.email(), 0, mark}.toMap();
    if (!stamped) record.remove(QStringLiteral("ts"));
    const auto order = std::make_shared<Waiting>(Waiting{c, nullptr});
    std::erase_if(_waiting, [](const std::weak_ptr<Waiting>& w) { return w.expired(); });
    _waiting.push_back(order);
    // The client to go on with: the hub's while this session lasts, then the order's own. The
    // hub lets a client go only through sessionEnds, so without `left` c is still the hub's.
    auto via = [&self, &order, c]() -> cloud::FirebaseRest* {
        if (order->left) return order->left.get();
        return self ? c : nullptr;
    };
    auto ended = [&self, &order] { return order->left || !self; };

    // Reads the answer once; none while there is none, or while the answer there is not dev's
    // to this send (the same id sent elsewhere, or an earlier send's). Deletes it when found.
    // dev answered without a mark: it ran a build from before them, and this send's answer may
    // never come.
    bool unmarked = false;
    auto readAnswer = [dev, outPath, mark, elapsed,
                       &unmarked](cloud::FirebaseRest* from) -> QCoro::Task<std::optional<CmdResult>> {
        Value answer = co_await from->get(outPath);
        if (!answer.isMap()) co_return std::nullopt;
        const cloud::AnswerDoc said = cloud::AnswerDoc::fromMap(answer.asMap());
        if (said.dev == dev && said.send.isEmpty()) unmarked = true;
        if (said.dev != dev || said.send != mark) co_return std::nullopt;
        qint64 ms = elapsed();
        // Awaited: a delete left running could outlive the client that sends it.
        co_await removeQuietly(from, outPath);
        CmdResult r{said.ok, said.msg, ms, asMap(said.data)};
        r.answered = true;
        r.mayRun = said.unsure;
        r.doneAt = said.doneAt;
        co_return r;
    };

    std::exception_ptr failure;
    std::exception_ptr pollFailure;  // the last look's, none once a look went through
    qint64 writtenAt = 0;
    bool timedOut = false;
    try {
        // Let finish at the session's end: its withdrawal must reach the cloud after it.
        co_await c->put(cmdPath, Value(record), cloud::FirebaseRest::OnClose::finish);
        // The write's answer is dated by the server, and the client follows a date that moved.
        writtenAt = c->serverNow();
        while (!ended()) {
            if (elapsed() / 1000 >= timeoutS) {
                timedOut = true;
                break;
            }
            co_await _sleep(elapsed() / 1000 < 4 ? 700 : 1500);
            if (ended()) break;
            // A look that fails is no answer: the next one may find it, within the same wait.
            try {
                if (std::optional<CmdResult> r = co_await readAnswer(c)) {
                    r->writtenAt = writtenAt;
                    co_return *r;
                }
                pollFailure = nullptr;
            } catch (...) {
                pollFailure = std::current_exception();
            }
        }
    } catch (...) {
        // The write's own failure, looked at whatever came.
        failure = std::current_exception();
    }

    // A write the line lost under it may still land: withdrawn or not, it may still run.
    bool writeUnsure = false;
    if (failure) {
        std::optional<cloud::FbNetworkError::Kind> lost;
        // A gateway's failure (a 5xx, a page in front of the service) or an answer that cannot
        // be read says nothing of whether the service took the write.
        bool unsure = false;
        try {
            std::rethrow_exception(failure);
        } catch (const cloud::FbNetworkError& e) {
            lost = e.kind();
        } catch (const cloud::FbException& e) {
            unsure = e.unavailable();
        } catch (const cloud::FbAnswerError&) {
            unsure = true;
        } catch (...) {
        }
        // Closed before it left: the session ended first, and nothing was sent.
        if (lost == cloud::FbNetworkError::Kind::Closed)
            co_return CmdResult{false, MgrData::notSignedInText(), elapsed(), {}};
        if (ended() && (lost || unsure)) {
            writeUnsure = true;
        } else {
            // A write that may have reached the cloud is not reported as refused, and the owner
            // is told the order may still be carried out.
            QString msg = self ? hub.failureText(failure) : MgrData::notSignedInText();
            const bool mayBeThere = lost.has_value() || unsure;
            if (mayBeThere) msg += u'\n' + mayStillRun();
            co_return CmdResult{false, msg, elapsed(), {}, mayBeThere};
        }
    }

    // Given up: the time is up or the session ended. The computer may have taken the order just
    // now, so it is withdrawn first and its answer read once more; a message stays.
    const bool sessionEnded = !timedOut;
    bool withdrawn = type == QLatin1String(cloud::Cmd::message);
    if (!withdrawn) {
        if (cloud::FirebaseRest* w = via()) {
            try {
                co_await w->remove(cmdPath);
                withdrawn = true;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "manager: a command given up could not be withdrawn: %s\n", e.what());
            }
        }
    }
    std::optional<CmdResult> late;
    if (cloud::FirebaseRest* r = via()) {
        try {
            late = co_await readAnswer(r);
        } catch (const std::exception&) {
        }
    }
    if (late) {
        late->writtenAt = writtenAt;
        co_return *late;
    }
    QString msg = sessionEnded ? signedOutText() : timeoutText(timeoutS);
    // The looks failed to the end: the owner hears why no answer was read.
    if (!sessionEnded && pollFailure && self) msg = hub.failureText(pollFailure) + u'\n' + msg;
    if (!withdrawn || writeUnsure) msg += u'\n' + mayStillRun();
    if (unmarked) {
        const std::optional<DeviceView> till = self ? hub.mirror().device(dev) : std::nullopt;
        msg = needsUpdateText(core::isolated(till ? till->name() : dev));
    }
    // Withdrawn or not, silence is no proof that the order did not run: the computer may have
    // carried it out just before, and its answer been lost.
    CmdResult given{false, msg, elapsed(), {}, true};
    given.writtenAt = writtenAt;
    co_return given;
}

}  // namespace manager
