// The orders the owner's phone leaves on this computer's control node, and its remote lock.
// Each command runs once through the counter's own services, is answered at out/<id>, deleted
// and audited. What was started is kept in the main database with its answer (command_records.h):
// a command that comes again under its id (a reconnect, a restart, a crash between its effect
// and its answer, the phone's retry, a write that landed late) is answered from there and never
// carried out twice, and one refused there, which did nothing, never runs later under that id.
// Each send of the phone carries a mark of its own (`send`); every answer carries the mark of
// the send it answers, and goes only while that send is the one there.
#include "services/sync/link/cloud_sync_service.h"

#include "core/constants.h"
#include "core/i18n.h"
#include "core/money.h"
#include "core/money_limit.h"
#include "core/quantity.h"
#include "data/app_user.h"
#include "data/category.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/pay.h"
#include "data/sale.h"
#include "mireld/json_writer.h"
#include "mireld/mireld_database.h"
#include "platform/clock.h"
#include "services/catalog/catalog.h"
#include "services/checkout/code_grammar.h"
#include "services/errors/error_words.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/pricing/cart.h"
#include "services/products/catalog_products.h"
#include "services/settings/app_settings.h"
#include "services/store_names.h"
#include "services/sync/orders/command_records.h"
#include "services/sync/orders/remote_command_handlers.h"
#include "services/sync/rest/firebase_rest.h"
#include "services/sync/uploads/upload_body.h"
#include "services/sync/uploads/yield_to_loop.h"
#include "services/sync/vocabulary/cloud_codes.h"
#include "services/sync/vocabulary/cloud_documents.h"
#include "services/sync/vocabulary/cloud_paths.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

namespace services {

using mireld::Value;
using mireld::ValueMap;

namespace {

// A stamp this far ahead of the server's time is wrong.
constexpr qint64 kAheadMs = cloud::FirebaseRest::kClockMovedMs;
// A phone waits 25 s for its answer and never reads one later; an answer sent again to an order
// delivered again may find its phone long gone. Past this age an answer is deleted, at most
// kAnswersPrunedAtOnce by each heavy upload, so out/ stays small whatever the phones do.
constexpr qint64 kAnswerUnreadMs = 10 * 60'000;
constexpr int kAnswersPrunedAtOnce = 200;
// The time a turn of the event loop spends starting the commands of a delivery; the rest of a
// frame is the counter's.
constexpr qint64 kCmdTurnMs = 4;

QString said(const char* arabic) {
    return i18n::tr(QString::fromUtf8(arabic));
}

// The oldest answers stamped at or before ms, kAnswersPrunedAtOnce at most. Built outside the
// coroutine: GCC 12 cannot keep brace-initialised lists in a coroutine frame.
cloud::FbQuery answersBefore(qint64 ms) {
    return {{QStringLiteral("orderBy"), QStringLiteral("\"ts\"")},
            {QStringLiteral("endAt"), QString::number(ms)},
            {QStringLiteral("limitToFirst"), QString::number(kAnswersPrunedAtOnce)}};
}

// Why a guarded order stamped ts must not run at the server's time now; none when it may.
std::optional<QString> timeRefusal(qint64 now, qint64 ts) {
    if (now - ts > cloud::Cmd::kLateMs)
        return i18n::trf(QStringLiteral("الأمر اتأخر ({0}) — مااتنفذش للأمان"), {cloud::ago(now - ts)});
    // A stamp in the future would never age: refused like a late one.
    if (ts - now > kAheadMs) return said("وقت الأمر سابق ساعة الجهاز — مااتنفذش للأمان");
    return std::nullopt;
}

QString labelOf(const QString& type) {
    return cloud::Cmd::label(type);
}

}  // namespace

Actor CloudSyncService::remoteActor() {
    return RemoteCommandHandlers::remoteActor();
}

void CloudSyncService::_onCtl(const Value& tree, const QStringList& paths) {
    const ValueMap node = tree.isMap() ? tree.asMap() : ValueMap();
    _applyLock(node.value(u"lock"));
    const Value cmds = node.value(u"cmds");
    // Only what this delivery wrote is looked at, with the orders whose answer could not be
    // sent (still in the cloud, to be answered again): a node of thousands of orders answered
    // one by one is delivered thousands of times.
    const QSet<QString> retry = std::exchange(_unansweredCmds, {});
    if (!cmds.isMap()) return;
    const ValueMap& all = cmds.asMap();
    const auto take = [this](const QString& id, const Value& command) {
        if (_seenCmds.contains(id)) return;
        _seenCmds.insert(id);
        _queuedCmds.append({id, command.isMap() ? command.asMap() : ValueMap()});
    };
    const auto takeId = [&](const QString& id) {
        if (const Value* command = all.find(id)) take(id, *command);
    };
    for (const QString& path : paths) {
        const QStringList at = path.split(u'/', Qt::SkipEmptyParts);
        if (at.isEmpty() || (at.size() == 1 && at[0] == u"cmds")) {
            for (const auto& e : all) take(e.key, e.value);
        } else if (at[0] == u"cmds") {
            takeId(at[1]);
        }
    }
    for (const QString& id : retry) takeId(id);
    if (!_queuedCmds.isEmpty() && !_startingCmds) _startQueuedCmds();
}

QCoro::Task<> CloudSyncService::_startQueuedCmds() {
    const QPointer<CloudSyncService> self(this);
    _startingCmds = true;
    QElapsedTimer turn;
    turn.start();
    while (!_queuedCmds.isEmpty()) {
        // Each command reads and writes the main database before it first waits on the cloud:
        // a delivery of thousands started at once would hold the counter for seconds.
        if (turn.elapsed() >= kCmdTurnMs) {
            co_await yieldToLoop();
            if (!self) co_return;
            turn.restart();
            continue;
        }
        const auto [id, command] = _queuedCmds.takeFirst();
        _run(id, command);
    }
    _startingCmds = false;
}

void CloudSyncService::_dropQueuedCmds() {
    // Not started: a later delivery brings them again.
    for (const auto& queued : std::as_const(_queuedCmds)) _seenCmds.remove(queued.first);
    _queuedCmds.clear();
    // A new connection delivers the whole node again, these among it.
    _unansweredCmds.clear();
}

void CloudSyncService::_applyLock(const Value& lock) {
    const bool on = lock.isMap() && lock["on"].isBool() && lock["on"].asBool();
    const QString msg = lock.isMap() && lock.asMap().contains(u"msg") ? commandText(lock["msg"]) : QString();
    if (on == locked() && msg == lockMsg()) return;
    // Kept in the settings: a restart while the line is down must not unlock the till.
    try {
        _settings.setMany(SettingsChange().put(setting::kRemoteLocked, on).put(setting::kRemoteLockMsg, msg));
    } catch (const std::exception& e) {
        qWarning() << "sync: the remote lock could not be stored:" << e.what();
    }
    setLockStateQuietly(on, msg);
    _engine.audit(Actor::system(), on ? QStringLiteral("remote_lock") : QStringLiteral("remote_unlock"), msg);
    _uploads.markChanged();
    push(true, false);
    notify();
}

std::optional<ValueMap> CloudSyncService::_storedCommand(const QString& id) {
    return data::dbGet(_db.main(), data::st(stores::kRemoteCmds), id);
}

void CloudSyncService::_storeCommand(const QString& id, const ValueMap& record) {
    data::dbPut(_db.main(), data::st(stores::kRemoteCmds), id, record);
}

QCoro::Task<> CloudSyncService::_pruneCommands(std::shared_ptr<cloud::FirebaseRest> rest, QString shop) {
    const QPointer<CloudSyncService> self(this);
    // The server's time read now, never this computer's clock, which may just have been put
    // right by months: without it nothing is removed.
    bool known = false;
    try {
        known = co_await rest->relearnClock(cloud::CloudPaths(shop).meta());
    } catch (const std::exception& e) {
        qWarning() << "sync: the server's time for old command records could not be read:" << e.what();
    }
    if (!self || !known) co_return;
    try {
        pruneCommandRecords(_db, rest->serverNow());
    } catch (const std::exception& e) {
        qWarning() << "sync: old command records could not be removed:" << e.what();
    }
}

QCoro::Task<> CloudSyncService::_pruneAnswers(std::shared_ptr<cloud::FirebaseRest> rest, QString shop) {
    const QPointer<CloudSyncService> self(this);
    const cloud::CloudPaths paths(shop);
    try {
        const qint64 before = rest->serverNow() - kAnswerUnreadMs;
        const Value old = co_await rest->get(paths.outAll(), answersBefore(before));
        if (!self || !old.isMap()) co_return;
        UploadBody gone;
        for (const auto& e : old.asMap()) gone.add(QStringLiteral("out/") + e.key, Value());
        co_await rest->patchJson(QStringLiteral("shops/") + shop, gone.json());
    } catch (const std::exception& e) {
        qWarning() << "sync: old answers could not be removed:" << e.what();
    }
}

QCoro::Task<> CloudSyncService::_run(QString id, ValueMap command) {
    if (!_rest) co_return;
    const QPointer<CloudSyncService> self(this);
    const std::shared_ptr<cloud::FirebaseRest> rest = _rest;
    const cloud::CloudPaths paths(_settings.cloudShop());
    const QString dev = this->dev();
    const QString type = commandText(command.value(u"type"));
    const QString send = commandText(command.value(u"send"));
    QElapsedTimer arrived;
    arrived.start();

    std::optional<ValueMap> stored;
    try {
        stored = _storedCommand(id);
    } catch (const std::exception& e) {
        // Not knowing whether it ran, it must not run: the next start asks again.
        qWarning() << "sync: the command records cannot be read:" << e.what();
        co_return;
    }

    bool ok = false;
    bool unsure = false;
    bool refused = false;  // before the order did anything
    qint64 doneAt = 0;     // of the earlier send whose record answers this one
    QString msg;
    Value data;
    const bool fresh = !stored;
    if (stored) {
        const Value answer = stored->value(u"ans");
        if (answer.isMap()) {
            ok = answer["ok"].asBool();
            msg = answer["msg"].asText();
            data = answer["data"];
            // A record from before the server's time was kept with it has the till's own.
            const qint64 serverAt = Engine::_n(stored->value(u"doneAt"));
            doneAt = serverAt > 0 ? serverAt : Engine::_n(stored->value(u"at"));
        } else {
            // Started before a crash or a stop and never answered: whether its effect happened is
            // not known here, so it is neither run again nor reported as done.
            msg = said("الأمر ده اتقطع قبل ما يخلص — راجع الجهاز قبل ما تبعته تاني");
            unsure = true;
        }
        // Used again: it lives as long again, for the retries that may follow this one.
        ValueMap used = *stored;
        used.insert(QStringLiteral("usedAt"), rest->serverNow());
        try {
            _storeCommand(id, used);
        } catch (const std::exception& e) {
            qWarning() << "sync: a command record could not be kept longer:" << e.what();
        }
    } else {
        const qint64 ts = commandNumber(command, "ts").value_or(0);
        const qint64 at = nowMs();
        std::optional<QString> refusal;
        if (RemoteCommandHandlers::guarded(type)) {
            refusal = timeRefusal(rest->serverNow(), ts);
            if (refusal) {
                // The order is stamped by the server's clock, which may have moved since its time
                // was learned: asked again, it decides.
                try {
                    co_await rest->relearnClock(paths.cmd(dev, id));
                } catch (const std::exception& e) {
                    qWarning() << "sync: the server's time could not be asked again:" << e.what();
                }
                if (!self) co_return;
                refusal = timeRefusal(rest->serverNow(), ts);
                // Its phone may have given the order up meanwhile, and said it did not run: it
                // is carried out only if it is still there.
                if (!refusal) {
                    std::optional<bool> there;
                    try {
                        const Value still = co_await rest->get(paths.cmd(dev, id));
                        there = !still.isNull();
                    } catch (const std::exception& e) {
                        qWarning() << "sync: whether a command is still there could not be read:" << e.what();
                    }
                    if (!self) co_return;
                    if (!there || !*there) {
                        // Withdrawn: nobody waits for an answer. Not known: the next delivery
                        // that holds it judges it again.
                        _seenCmds.remove(id);
                        if (!there) {
                            _unansweredCmds.insert(id);
                        } else {
                            _engine.audit(Actor::system(), QStringLiteral("remote_cmd"),
                                          labelOf(type) + QStringLiteral(" — ") +
                                              said("الموبايل سحب الأمر قبل ما يتنفذ — مااتنفذش"));
                        }
                        co_return;
                    }
                }
            }
        }
        bool recorded = false;  // its start kept before it ran
        if (refusal) {
            msg = *refusal;
            refused = true;
        } else {
            try {
                // Its server's time from the start: a record cut short is pruned by it too.
                _storeCommand(id, ValueMap{{"id", id}, {"at", at}, {"doneAt", rest->serverNow()}, {"type", type},
                                           {"send", send}});
                recorded = true;
            } catch (const std::exception& e) {
                msg = errorSentence(e);
            }
            if (recorded) {
                try {
                    const RemoteCommandResult r = co_await _handlers.handle(type, command);
                    ok = true;
                    msg = r.msg;
                    data = r.data;
                } catch (const EngineError& e) {
                    msg = e.message();
                    refused = true;
                } catch (const PostingIncomplete& e) {
                    // Stored, its effects completing by themselves: done for the phone, which must
                    // not send it again.
                    ok = true;
                    msg = storedPostingWords(e);
                } catch (const std::exception& e) {
                    msg = errorSentence(e);
                }
                if (!self) co_return;
                if (ok && RemoteCommandHandlers::changesState(type)) {
                    _uploads.markChanged();
                    co_await _uploads.pushForAnswer();
                    if (!self) co_return;
                }
            }
        }
        bool kept = false;
        try {
            // Read after the upload, whose answer corrects the server's time when this computer's
            // clock was moved since it was learned.
            ValueMap record{{"id", id},
                            {"at", at},
                            {"doneAt", rest->serverNow()},
                            {"type", type},
                            {"send", send},
                            {"ans", ValueMap{{"ok", ok}, {"msg", msg}, {"data", data}}}};
            if (refused) record.insert(QStringLiteral("refused"), Value(true));
            _storeCommand(id, record);
            kept = true;
        } catch (const std::exception& e) {
            qWarning() << "sync: the answer of a command could not be kept:" << e.what();
        }
        // "Not done" is a promise that no later delivery of the id runs here; with no record of
        // the id (refused, or failed, before one was started) that cannot be kept, so it is not
        // said either.
        if (!kept && !recorded) unsure = true;
    }

    const ValueMap answer = cloud::AnswerDoc{ok, msg, 0, dev, type, data, unsure, doneAt, send}.toMap();
    const int retryMs = _transport.timings.syncAnswerRetryMs;
    // A new send of the id found in this send's place (the phone retried while this one ran):
    // answered next, from the record.
    std::optional<ValueMap> newer;
    for (bool again = false;; again = true) {
        bool sent = false;
        try {
            // Every attempt answers only the send that is there, and deletes only it: a new send
            // of the id that took its place (the phone retried while this one ran) is answered on
            // its own, never deleted under this send's answer. A kept answer goes out again only
            // to an order that is really there (the phone sent it again after missing the
            // answer), not to an old picture of the node; and a retry only while the phone still
            // waits: an order it withdrew has stopped waiting, and its answer, kept here, goes to
            // the order when it is sent again.
            const QString cmdPath = paths.cmd(dev, id);
            const auto anotherSend = [&send](const Value& there) {
                return there.isMap() && commandText(there["send"]) != send;
            };
            if (!fresh || again) {
                const Value still = co_await rest->get(cmdPath);
                if (!self) co_return;
                if (still.isNull()) break;
                if (anotherSend(still)) {
                    newer = still.asMap();
                    break;
                }
            }
            co_await rest->put(paths.out(id), answer);
            const Value after = co_await rest->get(cmdPath);
            if (!self) co_return;
            if (anotherSend(after)) newer = after.asMap();
            else if (!after.isNull()) co_await rest->remove(cmdPath);
            sent = true;
        } catch (const std::exception& e) {
            qWarning() << "sync: a command could not be answered:" << e.what();
        }
        if (!self) co_return;
        if (sent) break;
        // While its phone still waits the answer goes again soon: an order that ran must not
        // read as lost, or be sent again by its owner and run twice. After that the command
        // stays in the cloud, answered again from its record at the next delivery while it is
        // there; the phone deletes it after its time-out.
        if (rest != _rest || arrived.elapsed() + retryMs >= _transport.timings.syncPhoneWaitMs) {
            _unansweredCmds.insert(id);
            break;
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(retryMs));
        if (!self) co_return;
    }
    // Done: the same id sent again is answered from the kept record.
    _seenCmds.remove(id);
    if (fresh) _engine.audit(Actor::system(), QStringLiteral("remote_cmd"), labelOf(type) + QStringLiteral(" — ") + msg);
    if (newer) {
        _seenCmds.insert(id);
        _run(id, *newer);
    }
}

}  // namespace services
