// The orders the owner's phone leaves on this computer's control node, and its remote lock.
// Each command runs once through the counter's own services, is answered at out/<id>, deleted
// and audited. What was started is kept in the main database with its answer: a command that
// comes again (a reconnect, a restart, a crash between its effect and its answer) is answered
// from there and never carried out twice.
#include "services/sync/cloud_sync_service.h"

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
#include "services/app_settings.h"
#include "services/auth.h"
#include "services/cart.h"
#include "services/catalog.h"
#include "services/catalog_products.h"
#include "services/checkout/code_grammar.h"
#include "services/engine.h"
#include "services/store_names.h"
#include "services/sync/cloud_codes.h"
#include "services/sync/cloud_documents.h"
#include "services/sync/cloud_paths.h"
#include "services/sync/firebase_rest.h"
#include "services/sync/upload_body.h"
#include "services/sync/yield_to_loop.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QCoro/QCoroSignal>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

namespace services {

using mireld::Value;
using mireld::ValueMap;

namespace {

constexpr qint64 kLateMs = 900000;       // 15 minutes
constexpr qint64 kAheadMs = 60000;       // a stamp this far ahead of the server's time is wrong
constexpr qint64 kKeptMs = 30LL * 86'400'000;
// A phone waits 25 s for its answer and never reads one later; an answer sent again to an order
// delivered again may find its phone long gone. Past this age an answer is deleted, at most
// kAnswersPrunedAtOnce by each heavy upload, so out/ stays small whatever the phones do.
constexpr qint64 kAnswerUnreadMs = 10 * 60'000;
constexpr int kAnswersPrunedAtOnce = 200;
// The time a turn of the event loop spends starting the commands of a delivery; the rest of a
// frame is the counter's.
constexpr qint64 kCmdTurnMs = 4;
const QString kAnswerVersion = QStringLiteral("2.0.0");

QString said(const char* arabic) {
    return i18n::tr(QString::fromUtf8(arabic));
}

// A value as text the way the phone wrote it: a text as it is, a number or flag as JSON.
QString textForm(const Value& v) {
    if (v.isNull()) return {};
    if (v.isText()) return v.asText();
    try {
        return QString::fromUtf8(mireld::JsonWriter::write(v));
    } catch (const std::exception&) {
        return v.toString();
    }
}

// A number argument rounded half away from zero; none when missing or not a number.
std::optional<qint64> number(const ValueMap& cmd, const char* key) {
    const Value v = cmd.value(QString::fromLatin1(key));
    if (v.isInt()) return v.asInt();
    if (v.isDouble() && std::isfinite(v.asDouble()) && std::abs(v.asDouble()) < 9e18) return std::llround(v.asDouble());
    return std::nullopt;
}

qint64 required(const ValueMap& cmd, const char* key) {
    if (const auto n = number(cmd, key)) return *n;
    throw EngineError(i18n::trf(QStringLiteral("الأمر ناقصه رقم: {0}"), {QString::fromLatin1(key)}));
}

// An amount or a quantity past what the counter itself takes.
EngineError moneyAboveLimit() {
    return EngineError(
        i18n::trf(QStringLiteral("المبلغ أكبر من المسموح ({0})"), {core::fmtMoney(core::kMaxAmount)}));
}
EngineError qtyAboveLimit() {
    return EngineError(i18n::trf(QStringLiteral("الكمية أكبر من المسموح ({0})"), {core::fmtQty(kMaxLineQty)}));
}

// The four kinds that must not run late: they act on the counter as it is now.
bool guarded(const QString& type) {
    return type == QLatin1String(cloud::Cmd::closeShift) || type == QLatin1String(cloud::Cmd::quit) ||
           type == QLatin1String(cloud::Cmd::voidSale) || type == QLatin1String(cloud::Cmd::mobileSale);
}

// The kinds that change what the phone sees: their answer waits for the upload.
bool changesState(const QString& type) {
    for (const char* k : {cloud::Cmd::setPrice, cloud::Cmd::setActive, cloud::Cmd::adjustStock, cloud::Cmd::voidSale,
                          cloud::Cmd::upsertProduct, cloud::Cmd::mobileSale})
        if (type == QLatin1String(k)) return true;
    return false;
}

// The oldest answers stamped at or before ms, kAnswersPrunedAtOnce at most. Built outside the
// coroutine: GCC 12 cannot keep brace-initialised lists in a coroutine frame.
cloud::FbQuery answersBefore(qint64 ms) {
    return {{QStringLiteral("orderBy"), QStringLiteral("\"ts\"")},
            {QStringLiteral("endAt"), QString::number(ms)},
            {QStringLiteral("limitToFirst"), QString::number(kAnswersPrunedAtOnce)}};
}

QString labelOf(const QString& type) {
    for (const auto& [kind, label] : cloud::Cmd::labels())
        if (kind == type) return label;
    return type;
}

// The phone keys sale lines "l0", "l1", ...: "l2" comes before "l10".
QList<Value> linesInOrder(const ValueMap& lines) {
    QList<std::pair<qint64, Value>> keyed;
    qint64 unnumbered = std::numeric_limits<qint64>::max() / 2;
    for (const auto& e : lines) {
        bool ok = false;
        const qint64 n = e.key.mid(1).toLongLong(&ok);
        keyed.append({ok && e.key.startsWith(u'l') ? n : unnumbered++, e.value});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<Value> out;
    for (const auto& [n, v] : keyed) out.append(v);
    return out;
}

}  // namespace

Actor CloudSyncService::remoteActor() {
    return Actor{QStringLiteral("remote"), said("المدير (من الموبايل)")};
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
    const QString msg = lock.isMap() && lock.asMap().contains(u"msg") ? textForm(lock["msg"]) : QString();
    if (on == locked() && msg == lockMsg()) return;
    // Kept in the settings: a restart while the line is down must not unlock the till.
    try {
        _settings.setMany(ValueMap{{"remoteLocked", on}, {"remoteLockMsg", msg}});
    } catch (const std::exception& e) {
        qWarning() << "sync: the remote lock could not be stored:" << e.what();
    }
    setLockStateQuietly(on, msg);
    _engine.audit(Actor::system(), on ? QStringLiteral("remote_lock") : QStringLiteral("remote_unlock"), msg);
    _dirty = true;
    ++_changes;
    push(true, false);
    notify();
}

std::optional<ValueMap> CloudSyncService::_storedCommand(const QString& id) {
    return data::dbGet(_db.main(), data::st(stores::kRemoteCmds), id);
}

void CloudSyncService::_storeCommand(const QString& id, const ValueMap& record) {
    data::dbPut(_db.main(), data::st(stores::kRemoteCmds), id, record);
}

void CloudSyncService::_pruneCommands() {
    try {
        const qint64 oldest = nowMs() - kKeptMs;
        QStringList old;
        for (const ValueMap& r : data::dbAll(_db.main(), data::st(stores::kRemoteCmds)))
            if (Engine::_n(r.value(u"at")) < oldest) old.append(r.value(u"id").asText());
        if (old.isEmpty()) return;
        _db.main().transaction([&old](mireld::MireldTransaction& txn) {
            for (const QString& id : old) data::dbDel(txn, data::st(stores::kRemoteCmds), id);
        });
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

QCoro::Task<> CloudSyncService::_pushForCommand() {
    if (!_rest) co_return;
    const QPointer<CloudSyncService> self(this);
    const quint64 carrier = _uploadsStarted + 1;
    push(true, true);
    QElapsedTimer waited;
    waited.start();
    const qint64 limit = _transport.timings.syncAnswerWaitMs;
    while (self && _uploadsEnded < carrier && waited.elapsed() < limit) {
        co_await qCoro(this, &CloudSyncService::uploadEnded,
                       std::chrono::milliseconds(std::max<qint64>(1, limit - waited.elapsed())));
    }
}

QCoro::Task<> CloudSyncService::_run(QString id, ValueMap command) {
    if (!_rest) co_return;
    const QPointer<CloudSyncService> self(this);
    const std::shared_ptr<cloud::FirebaseRest> rest = _rest;
    const cloud::CloudPaths paths(_settings.cloudShop());
    const QString dev = this->dev();
    const QString type = textForm(command.value(u"type"));

    std::optional<ValueMap> stored;
    try {
        stored = _storedCommand(id);
    } catch (const std::exception& e) {
        // Not knowing whether it ran, it must not run: the next start asks again.
        qWarning() << "sync: the command records cannot be read:" << e.what();
        co_return;
    }

    bool ok = false;
    QString msg;
    Value data;
    const bool fresh = !stored;
    if (stored) {
        const Value answer = stored->value(u"ans");
        if (answer.isMap()) {
            ok = answer["ok"].asBool();
            msg = answer["msg"].asText();
            data = answer["data"];
        } else {
            // Started before a crash or a stop and never answered: whether its effect happened is
            // not known here, so it is neither run again nor reported as done.
            msg = said("الأمر ده اتقطع قبل ما يخلص — راجع الجهاز قبل ما تبعته تاني");
        }
    } else {
        const qint64 now = rest->serverNow();
        const qint64 ts = number(command, "ts").value_or(0);
        const qint64 at = nowMs();
        if (guarded(type) && now - ts > kLateMs) {
            msg = i18n::trf(QStringLiteral("الأمر اتأخر ({0}) — مااتنفذش للأمان"), {cloud::ago(now - ts)});
        } else if (guarded(type) && ts - now > kAheadMs) {
            // A stamp in the future would never age: refused like a late one.
            msg = said("وقت الأمر سابق ساعة الجهاز — مااتنفذش للأمان");
        } else {
            bool recorded = false;
            try {
                _storeCommand(id, ValueMap{{"id", id}, {"at", at}, {"type", type}});
                recorded = true;
            } catch (const std::exception& e) {
                msg = QString::fromUtf8(e.what());
            }
            if (recorded) {
                try {
                    const CmdResult r = co_await _handle(type, command);
                    ok = true;
                    msg = r.msg;
                    data = r.data;
                } catch (const EngineError& e) {
                    msg = e.message();
                } catch (const std::exception& e) {
                    msg = QString::fromUtf8(e.what());
                }
                if (!self) co_return;
                if (ok && changesState(type)) {
                    _dirty = true;
                    ++_changes;
                    co_await _pushForCommand();
                    if (!self) co_return;
                }
            }
        }
        try {
            _storeCommand(id, ValueMap{{"id", id},
                                       {"at", at},
                                       {"type", type},
                                       {"ans", ValueMap{{"ok", ok}, {"msg", msg}, {"data", data}}}});
        } catch (const std::exception& e) {
            qWarning() << "sync: the answer of a command could not be kept:" << e.what();
        }
    }

    const ValueMap answer = cloud::AnswerDoc{ok, msg, 0, dev, type, data}.toMap();
    try {
        // A kept answer goes out again only to an order that is really there (the phone sent it
        // again after missing the answer), not to an old picture of the node.
        if (!fresh) {
            const QString cmdPath = paths.cmd(dev, id);
            const Value still = co_await rest->get(cmdPath);
            if (!self) co_return;
            if (still.isNull()) {
                _seenCmds.remove(id);
                co_return;
            }
        }
        co_await rest->put(paths.out(id), answer);
        co_await rest->remove(paths.cmd(dev, id));
    } catch (const std::exception& e) {
        // The command stays in the cloud, answered again from its record at the next delivery
        // while it is there; the phone deletes it after its time-out.
        qWarning() << "sync: a command could not be answered:" << e.what();
        if (self) _unansweredCmds.insert(id);
    }
    if (!self) co_return;
    // Done: the same id sent again is answered from the kept record.
    _seenCmds.remove(id);
    if (fresh) _engine.audit(Actor::system(), QStringLiteral("remote_cmd"), labelOf(type) + QStringLiteral(" — ") + msg);
}

QCoro::Task<CloudSyncService::CmdResult> CloudSyncService::_handle(QString type, ValueMap cmd) {
    const Actor remote = remoteActor();
    const auto shift = _engine.openShiftOf(_settings.deviceId());
    const auto product = [this, &cmd]() -> std::optional<data::Product> {
        const data::Product* p = _catalog.products().find(textForm(cmd.value(u"productId")));
        return p ? std::optional<data::Product>(*p) : std::nullopt;
    };
    const auto missingProduct = [] { return CmdResult{said("الصنف مش موجود"), Value()}; };

    if (type == QLatin1String(cloud::Cmd::ping)) {
        _refreshPending();
        co_return CmdResult{said("الجهاز شغال ✓"),
                            ValueMap{{"user", _auth.current() ? _auth.current()->name : QString()},
                                     {"shift", shift ? Value(shift->cashierName) : Value()},
                                     {"pending", qint64(pending())},
                                     {"v", kAnswerVersion}}};
    }
    if (type == QLatin1String(cloud::Cmd::message)) {
        setManagerMessage(textForm(cmd.value(u"text")), nowMs());
        co_return CmdResult{said("الرسالة ظهرت على شاشة الكاشير"), Value()};
    }
    if (type == QLatin1String(cloud::Cmd::closeShift)) {
        if (!shift) co_return CmdResult{said("مفيش وردية مفتوحة"), Value()};
        if (cmd.value(u"mode").asText() != u"force") {
            setCloseRequested();
            co_return CmdResult{said("طلب التقفيل ظهر عند الكاشير"), Value()};
        }
        const ShiftSummary summary = _engine.shiftSummary(*shift);
        _engine.closeShift(*shift, summary.expectedCash, remote, said("اتقفلت من موبايل المدير — النقدية ماتعدّتش"));
        co_await syncNowAsync();
        co_return CmdResult{i18n::trf(QStringLiteral("الوردية اتقفلت. المتوقع في الدرج {0}"),
                                      {core::fmtMoney(summary.expectedCash)}),
                            ValueMap{{"expected", summary.expectedCash}, {"sales", summary.salesTotal}}};
    }
    if (type == QLatin1String(cloud::Cmd::setPrice)) {
        auto p = product();
        if (!p) co_return missingProduct();
        const qint64 price = required(cmd, "price");
        if (price < 1) throw EngineError(said("السعر لازم يكون أكبر من صفر"));
        if (price > core::kMaxAmount) throw moneyAboveLimit();
        const qint64 old = p->price;
        p->price = price;
        _catalog.saveProduct(*p);
        _engine.audit(remote, QStringLiteral("price_change"),
                      p->name + QStringLiteral(": ") + core::fmtMoney(old) + QStringLiteral(" ← ") + core::fmtMoney(price));
        co_return CmdResult{i18n::trf(QStringLiteral("سعر «{0}» بقى {1}"), {p->name, core::fmtMoney(price)}), Value()};
    }
    if (type == QLatin1String(cloud::Cmd::setActive)) {
        auto p = product();
        if (!p) co_return missingProduct();
        p->active = cmd.value(u"active").isBool() && cmd.value(u"active").asBool();
        _catalog.saveProduct(*p);
        co_return CmdResult{i18n::trf(p->active ? QStringLiteral("«{0}» اتفعّل") : QStringLiteral("«{0}» اتوقف عن البيع"),
                                      {p->name}),
                            Value()};
    }
    if (type == QLatin1String(cloud::Cmd::adjustStock)) {
        const auto p = product();
        if (!p) co_return missingProduct();
        // The counted quantity, as the counter's own count takes it: no sign, one line's most.
        const qint64 qty = required(cmd, "qty");
        if (qty < 0) throw EngineError(said("العدد الفعلي مينفعش يكون بالسالب"));
        qint64 change = 0;
        if (qty > kMaxLineQty || __builtin_sub_overflow(qty, _catalog.levelOf(p->id), &change)) throw qtyAboveLimit();
        const QString reason = cmd.contains(u"reason") ? textForm(cmd.value(u"reason")) : said("تسوية من الموبايل");
        _engine.adjustStock(remote, *p, reason, std::nullopt, qty);
        co_return CmdResult{i18n::trf(QStringLiteral("رصيد «{0}» بقى {1}"), {p->name, core::fmtQty(qty, p->weighted)}),
                            Value()};
    }
    if (type == QLatin1String(cloud::Cmd::voidSale)) {
        const QString no = textForm(cmd.value(u"no"));
        auto sale = _engine.findSaleByNo(no);
        // Only the number itself: found by its last digits it could be another device's sale.
        if (!sale || sale->no != no) co_return CmdResult{said("الفاتورة مش موجودة على الجهاز ده"), Value()};
        if (!shift) throw EngineError(said("مفيش وردية مفتوحة — الإلغاء متاح في نفس الوردية بس"));
        const QString reason = cmd.contains(u"reason") ? textForm(cmd.value(u"reason")) : said("إلغاء من الموبايل");
        _engine.voidSale(*sale, reason, remote, *shift);
        co_return CmdResult{i18n::trf(QStringLiteral("الفاتورة {0} اتلغت"), {sale->no}), Value()};
    }
    if (type == QLatin1String(cloud::Cmd::sync)) {
        co_await syncNowAsync();
        co_return CmdResult{said("اتعملت مزامنة كاملة"), Value()};
    }
    if (type == QLatin1String(cloud::Cmd::backup)) {
        co_return CmdResult{_db.backupNow() ? said("اتعملت نسخة احتياطية") : said("النسخة فشلت"), Value()};
    }
    if (type == QLatin1String(cloud::Cmd::catalogInfo)) {
        ValueMap cats;
        for (const auto& slot : _catalog.categories()) cats.insert(slot.key, slot.value.name);
        ValueMap units;
        for (const auto& u : core::kUnits()) units.insert(u.key, u.label);
        co_return CmdResult{said("تمام"), ValueMap{{"cats", cats}, {"units", units}}};
    }
    if (type == QLatin1String(cloud::Cmd::upsertProduct)) {
        const QString id = textForm(cmd.value(u"productId"));
        const QString name = textForm(cmd.value(u"name")).trimmed();
        const data::Product* existing = id.isEmpty() ? nullptr : _catalog.products().find(id);
        const bool isNew = existing == nullptr;
        data::Product p = isNew ? _catalog.newProduct(name) : *existing;
        p.name = name;
        p.barcode = textForm(cmd.value(u"barcode")).trimmed();
        if (const auto v = number(cmd, "price")) p.price = *v;
        if (const auto v = number(cmd, "cost")) p.cost = *v;
        if (const auto v = number(cmd, "minStock")) p.minStock = *v;
        if (cmd.value(u"unit").isText()) p.unit = cmd.value(u"unit").asText();
        if (cmd.value(u"categoryId").isText()) p.categoryId = cmd.value(u"categoryId").asText();
        if (cmd.value(u"weighted").isBool()) p.weighted = cmd.value(u"weighted").asBool();
        const ProductSave saved = CatalogProducts(_catalog, _engine)
                                      .save(remote, p, ProductDoor::Phone, number(cmd, "qty").value_or(0));
        if (saved.kind == ProductSave::Kind::Refused) throw EngineError(saved.refusal->text);
        if (saved.kind == ProductSave::Kind::Failed) throw EngineError(saved.message);
        // Stored, but without its opening stock: the phone is told which part is missing.
        if (saved.kind == ProductSave::Kind::StockFailed) co_return CmdResult{saved.message, ValueMap{{"id", saved.product.id}}};
        co_return CmdResult{i18n::trf(isNew ? QStringLiteral("«{0}» اتضاف") : QStringLiteral("«{0}» اتعدّل"), {name}),
                            ValueMap{{"id", saved.product.id}}};
    }
    if (type == QLatin1String(cloud::Cmd::mobileSale)) {
        if (!shift) throw EngineError(said("مفيش وردية مفتوحة على الكاشير ده — افتح وردية الأول"));
        const Value lines = cmd.value(u"lines");
        if (!lines.isMap() || lines.asMap().isEmpty()) throw EngineError(said("الفاتورة فاضية"));
        QList<CartLine> cart;
        // Every line within the counter's line limits, and the lines together far inside 64 bits
        // for the cart's arithmetic; the total is then held to what the counter takes.
        qint64 gross = 0;
        for (const Value& line : linesInOrder(lines.asMap())) {
            if (!line.isMap()) continue;
            const data::Product* p = _catalog.products().find(textForm(line["id"]));
            if (!p || !p->active) throw EngineError(said("صنف مش موجود أو متوقف"));
            const qint64 qty = required(line.asMap(), "q");
            // A line of nothing, or a negative one that would take a return past its rules.
            if (qty <= 0) throw EngineError(said("الكمية لازم تكون أكبر من صفر"));
            if (!lineFits(0, qty, p->price)) throw qtyAboveLimit();
            if (__builtin_add_overflow(gross, qty * p->price / 1000, &gross) ||
                gross > core::kMaxAmount * 100)
                throw moneyAboveLimit();
            cart.append(CartLine{QStringLiteral("m%1").arg(cart.size() + 1), *p, qty, p->price, 0});
        }
        if (cart.isEmpty()) throw EngineError(said("الفاتورة فاضية"));
        const CartTotals totals = calcCart(cart, _settings, {_catalog.livePromos(), nowMs()});
        if (totals.total > core::kMaxAmount) throw moneyAboveLimit();
        const QString pay = textForm(cmd.value(u"pay"));
        const QString method =
            data::Pay::labels().contains(pay) && pay != u"credit" && pay != u"points" ? pay : QStringLiteral("cash");
        const QString who = textForm(cmd.value(u"who"));
        const Actor seller{QStringLiteral("mobile"),
                           who.isEmpty() ? said("المدير (موبايل)") : i18n::trf(QStringLiteral("{0} (موبايل)"), {who})};
        const data::Sale sale = _engine.commitSale(seller, totals, {data::Payment{method, totals.total, {}}}, *shift,
                                                   said("بيع من موبايل المدير"));
        _remember(sale);
        co_return CmdResult{i18n::trf(QStringLiteral("اتباعت — فاتورة {0} بـ {1}"), {sale.no, core::fmtMoney(sale.total)}),
                            ValueMap{{"no", sale.no}, {"total", sale.total}}};
    }
    if (type == QLatin1String(cloud::Cmd::quit)) {
        QTimer::singleShot(_transport.timings.syncQuitMs, this, [this] {
            if (onQuit) onQuit();
        });
        co_return CmdResult{said("البرنامج هيقفل خلال 3 ثواني"), Value()};
    }
    if (type == QLatin1String(cloud::Cmd::mgrRec)) co_return CmdResult{QString(), Value()};
    co_return CmdResult{said("أمر مش معروف — حدّث برنامج الكاشير"), Value()};
}

}  // namespace services
