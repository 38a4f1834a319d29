#include "manager/command_channel.h"

#include "core/i18n.h"
#include "manager/hub.h"
#include "platform/clock.h"
#include "services/sync/cloud_codes.h"
#include "services/sync/cloud_documents.h"
#include "services/errors/fb_exception.h"
#include "services/sync/firebase_rest.h"

#include <QPointer>
#include <QCoro/QCoroTimer>
#include <chrono>
#include <cstdio>

namespace manager {

using mireld::Value;
using mireld::ValueMap;

namespace {

QString mayStillRun() { return i18n::tr("الأمر ممكن لسه يتنفذ لما الجهاز يوصله"); }
QString timeoutText(int seconds) {
    // Silence is no proof that the order did not run: the computer may have carried it out
    // and failed to answer.
    return i18n::trf("الجهاز مارَدّش خلال {0} ثانية — الأمر ممكن يكون اتنفذ، راجع الجهاز قبل ما تبعته تاني",
                     {seconds});
}

// Deletes; a failure only costs a stale node.
QCoro::Task<> removeQuietly(cloud::FirebaseRest* c, QString path) {
    try {
        co_await c->remove(path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "manager: a delete failed: %s\n", e.what());
    }
}

}  // namespace

CommandChannel::CommandChannel(MgrData& hub, std::function<QCoro::Task<>(int ms)> sleep)
    : _hub(hub), _sleepFor(std::move(sleep)) {}

QCoro::Task<> CommandChannel::_sleep(int ms) {
    if (_sleepFor) co_await _sleepFor(ms);
    else co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
}

QCoro::Task<CmdResult> CommandChannel::send(QString dev, QString type, ValueMap args, int timeoutS, QString givenId) {
    cloud::FirebaseRest* c = _hub.client();
    if (!c) co_return CmdResult{false, MgrData::notSignedInText(), 0, {}};
    QPointer<CommandChannel> self(this);
    MgrData& hub = _hub;
    const cloud::CloudPaths p = hub.paths();
    const QString id = givenId.isEmpty() ? QString::number(hub.nowMs()) + cloud::randomCode(4) : givenId;
    const QString cmdPath = p.cmd(dev, id);
    const QString outPath = p.out(id);
    const qint64 start = hub.nowMs();
    // The clock outlives the hub, which a sign-out may end while this waits.
    auto elapsed = [clock = &hub.clock(), start] { return clock->nowMs() - start; };
    const ValueMap record = cloud::CommandDoc{args, type, hub.email(), 0}.toMap();

    // Reads the answer once; none while there is none. Deletes it when found.
    auto readAnswer = [c, outPath, elapsed]() -> QCoro::Task<std::optional<CmdResult>> {
        Value answer = co_await c->get(outPath);
        if (!answer.isMap()) co_return std::nullopt;
        qint64 ms = elapsed();
        // Awaited: a delete left running could outlive the client that sends it.
        co_await removeQuietly(c, outPath);
        const cloud::AnswerDoc said = cloud::AnswerDoc::fromMap(answer.asMap());
        CmdResult r{said.ok, said.msg, ms, asMap(said.data)};
        r.answered = true;
        co_return r;
    };
    // The hub and this channel live and die together; the client changes with a sign-out.
    auto signedIn = [&self, &hub, c] { return self && c == hub.client(); };

    std::exception_ptr failure;
    bool timedOut = false;
    try {
        co_await c->put(cmdPath, Value(record));
        while (true) {
            if (!signedIn()) co_return CmdResult{false, MgrData::notSignedInText(), elapsed(), {}};
            if (elapsed() / 1000 >= timeoutS) {
                timedOut = true;
                break;
            }
            co_await _sleep(elapsed() / 1000 < 4 ? 700 : 1500);
            if (!signedIn()) co_return CmdResult{false, MgrData::notSignedInText(), elapsed(), {}};
            if (std::optional<CmdResult> r = co_await readAnswer()) co_return *r;
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (timedOut) {
        // The computer may have taken the order just now: the withdrawal is awaited and the
        // answer read once more. A message stays for the computer to pick up later.
        bool withdrawn = type == QLatin1String(cloud::Cmd::message);
        if (!withdrawn) {
            try {
                co_await c->remove(cmdPath);
                withdrawn = true;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "manager: a timed-out command could not be withdrawn: %s\n", e.what());
            }
        }
        std::optional<CmdResult> late;
        try {
            if (signedIn()) late = co_await readAnswer();
        } catch (const std::exception&) {
        }
        if (late) co_return *late;
        QString msg = timeoutText(timeoutS);
        if (!withdrawn) msg += u'\n' + mayStillRun();
        co_return CmdResult{false, msg, elapsed(), {}, !withdrawn};
    }

    // A network loss while polling may leave the order on its way: it is not reported as
    // refused, and the owner is told it may still be carried out.
    QString msg = self ? hub.failureText(failure) : MgrData::notSignedInText();
    bool wrote = false;
    try {
        std::rethrow_exception(failure);
    } catch (const cloud::FbNetworkError&) {
        wrote = true;  // the write or a poll failed on the way: the record may be in the cloud
    } catch (...) {
    }
    if (wrote) msg += u'\n' + mayStillRun();
    co_return CmdResult{false, msg, elapsed(), {}, wrote};
}

}  // namespace manager
