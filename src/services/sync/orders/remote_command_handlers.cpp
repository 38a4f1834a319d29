/*
 * Carries out the orders the owner's phone sends, each kind through a member picked from one
 * static table by its type. handle looks the kind up and awaits its handler. The handler reads its
 * arguments with commandText and commandNumber, works through the engine, catalog, settings and
 * auth given to the constructor, and answers a RemoteCommandResult of text and data. What lies
 * outside those services (counting unsent sales, showing a message, asking to close, syncing,
 * reporting a sale, quitting) goes through the hooks. A refused order leaves as a thrown
 * EngineError.
 */
#include "services/sync/orders/remote_command_handlers.h"

#include "core/constants.h"
#include "core/i18n.h"
#include "core/money.h"
#include "core/figure_refusal.h"
#include "core/quantity.h"
#include "data/category.h"
#include "data/db.h"
#include "data/pay.h"
#include "data/sale.h"
#include "mireld/json_writer.h"
#include "platform/clock.h"
#include "services/catalog/catalog.h"
#include "services/checkout/line_check.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/pricing/cart.h"
#include "services/products/catalog_products.h"
#include "services/settings/app_settings.h"
#include "services/sync/vocabulary/cloud_codes.h"
#include "services/sync/vocabulary/cloud_documents.h"
#include "services/sync/vocabulary/cloud_paths.h"
#include "services/sync/vocabulary/order_documents.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace services {

using mireld::Value;
using mireld::ValueMap;

namespace {

// Sent back as "v" in the ping answer.
const QString kAnswerVersion = QString::fromLatin1(cloud::kAppVersion);

// Every fixed answer is written in the source language and passed through i18n::tr, so the phone
// gets the counter's own wording.
QString answerText(const char* arabic) {
    return i18n::tr(QString::fromUtf8(arabic));
}

qint64 required(const ValueMap& cmd, const char* key) {
    if (const auto n = commandNumber(cmd, key)) return *n;
    // A missing or non-numeric argument becomes a refusal naming the key, so no handler runs on a
    // guessed number.
    throw EngineError(i18n::trf(QStringLiteral("الأمر ناقصه رقم: {0}"), {QString::fromLatin1(key)}));
}

// A sale order's lines as the phone numbered them: "l2" comes before "l10".
QList<Value> linesInOrder(const ValueMap& lines) {
    QList<Value> out;
    // Turns each ordered line map into a Value, so the sale loop can skip entries that are not
    // maps.
    for (const ValueMap& line : cloud::SaleOrderDoc::linesInOrder(lines)) out.append(line);
    return out;
}

// An order for a product this computer does not have did nothing: a refusal, so the phone never
// reads it as done.
EngineError missingProduct() {
    return EngineError(answerText("الصنف مش موجود"));
}

}  // namespace

QString commandText(const Value& v) {
    // An absent value gives empty text, so a missing id looks up nothing.
    if (v.isNull()) return {};
    if (v.isText()) return v.asText();
    try {
        // The number 5 comes back as "5" and true as "true". If the writer throws, the value's own
        // toString is used instead.
        return QString::fromUtf8(mireld::JsonWriter::write(v));
    } catch (const std::exception&) {
        return v.toString();
    }
}

std::optional<qint64> commandNumber(const ValueMap& cmd, const char* key) {
    const Value v = cmd.value(QString::fromLatin1(key));
    if (v.isInt()) return v.asInt();
    // A double counts only when it is finite and below 9e18 in size, which keeps the rounded value
    // inside qint64. llround takes 12.5 to 13 and -12.5 to -13. Text, flags and NaN give none.
    if (v.isDouble() && std::isfinite(v.asDouble()) && std::abs(v.asDouble()) < 9e18) return std::llround(v.asDouble());
    return std::nullopt;
}

RemoteCommandHandlers::RemoteCommandHandlers(data::Db& db, AppSettings& settings, Engine& engine, Catalog& catalog,
                                             Auth& auth, RemoteCommandHooks hooks)
    : _db(db), _settings(settings), _engine(engine), _catalog(catalog), _auth(auth), _hooks(std::move(hooks)) {}

Actor RemoteCommandHandlers::remoteActor() {
    return Actor{QStringLiteral("remote"), answerText("المدير (من الموبايل)")};
}

const QHash<QString, RemoteCommandHandlers::Kind>& RemoteCommandHandlers::kinds() {
    using H = RemoteCommandHandlers;
    using cloud::Cmd;
    // changesState: the phone must see its effect.
    static const QHash<QString, Kind> table = {
        {Cmd::ping, {&H::_ping, false}},
        {Cmd::message, {&H::_message, false}},
        {Cmd::closeShift, {&H::_closeShift, false}},
        {Cmd::setPrice, {&H::_setPrice, true}},
        {Cmd::setActive, {&H::_setActive, true}},
        {Cmd::adjustStock, {&H::_adjustStock, true}},
        {Cmd::voidSale, {&H::_voidSale, true}},
        {Cmd::sync, {&H::_sync, false}},
        {Cmd::backup, {&H::_backup, false}},
        {Cmd::catalogInfo, {&H::_catalogInfo, false}},
        {Cmd::upsertProduct, {&H::_upsertProduct, true}},
        {Cmd::mobileSale, {&H::_mobileSale, true}},
        {Cmd::quit, {&H::_quit, false}},
        {Cmd::mgrRec, {&H::_managerRecord, false}},
    };
    return table;
}

bool RemoteCommandHandlers::guarded(const QString& type) {
    return cloud::Cmd::refusedWhenLate(type);
}

bool RemoteCommandHandlers::changesState(const QString& type) {
    // An unknown type gets a default Kind, so it is answered as not changing state.
    return kinds().value(type).changesState;
}

QCoro::Task<RemoteCommandResult> RemoteCommandHandlers::handle(QString type, ValueMap cmd) {
    // An unknown type yields a null handler, answered with a message instead of thrown, so the
    // phone sees it as unknown rather than refused.
    const Handler handler = kinds().value(type).handler;
    if (!handler) co_return RemoteCommandResult{answerText("أمر مش معروف — حدّث برنامج الكاشير"), Value()};
    // Calls the member through its pointer on this object and passes on both its answer and
    // anything it throws.
    co_return co_await (this->*handler)(std::move(cmd));
}

std::optional<data::Product> RemoteCommandHandlers::_product(const ValueMap& cmd) const {
    // The id goes through commandText, so a numeric productId 42 is looked up as "42". The product
    // is copied, so edits reach the catalog only through saveProduct.
    const data::Product* p = _catalog.products().find(commandText(cmd.value(QString::fromLatin1(cloud::OrderArg::productId))));
    return p ? std::optional<data::Product>(*p) : std::nullopt;
}

QCoro::Task<RemoteCommandResult> RemoteCommandHandlers::_ping(ValueMap) {
    const auto shift = _engine.openShiftOf(_settings.deviceId());
    // Counted afresh for each ping through the hook.
    const int pending = _hooks.pending();
    co_return RemoteCommandResult{answerText("الجهاز شغال ✓"),
                                  ValueMap{{"user", _auth.current() ? _auth.current()->name : QString()},
                                           {"shift", shift ? Value(shift->cashierName) : Value()},
                                           {"pending", qint64(pending)},
                                           {"v", kAnswerVersion}}};
}

QCoro::Task<RemoteCommandResult> RemoteCommandHandlers::_message(ValueMap cmd) {
    _hooks.showMessage(cloud::MessageOrderDoc::fromMap(cmd).text);
    co_return RemoteCommandResult{answerText("الرسالة ظهرت على شاشة الكاشير"), Value()};
}

QCoro::Task<RemoteCommandResult> RemoteCommandHandlers::_closeShift(ValueMap cmd) {
    const auto shift = _engine.openShiftOf(_settings.deviceId());
    // Nothing to close: nothing done, a refusal.
    if (!shift) throw EngineError(answerText("مفيش وردية مفتوحة"));
    // When not forced, only a request appears on the cashier's screen. The shift stays open and
    // the answer is not a refusal.
    if (!cloud::CloseShiftOrderDoc::fromMap(cmd).forced()) {
        _hooks.requestClose();
        co_return RemoteCommandResult{answerText("طلب التقفيل ظهر عند الكاشير"), Value()};
    }
    // The summary is taken before closing, so the answer reports the figures of the shift as it
    // was.
    const ShiftSummary summary = _engine.shiftSummary(*shift);
    // Not counted, the drawer is taken to hold what it should, and never less than nothing.
    _engine.closeShift(*shift, qMax<qint64>(0, summary.expectedCash), remoteActor(),
                       answerText("اتقفلت من موبايل المدير — النقدية ماتعدّتش"));
    // Awaited before answering, so the closed shift has gone up when the phone reads the answer.
    co_await _hooks.syncAll();
    co_return RemoteCommandResult{
        i18n::trf(QStringLiteral("الوردية اتقفلت. المتوقع في الدرج {0}"), {core::fmtMoney(summary.expectedCash)}),
        ValueMap{{"expected", summary.expectedCash}, {"sales", summary.salesTotal}}};
}

QCoro::Task<RemoteCommandResult> RemoteCommandHandlers::_setPrice(ValueMap cmd) {
    auto p = _product(cmd);
    if (!p) throw missingProduct();
    const qint64 price = required(cmd, cloud::OrderArg::price);
    // Zero and negative prices are refused before the money limit check.
    if (price < 1) throw EngineError(answerText("السعر لازم يكون أكبر من صفر"));
    refuseWith(core::moneyRefusal(price));
    // The old price is kept only for the audit line.
    const qint64 old = p->price;
    p->price = price;
    _catalog.saveProduct(*p);
    _engine.audit(remoteActor(), QStringLiteral("price_change"),
                  p->name + QStringLiteral(": ") + core::fmtMoney(old) + QStringLiteral(" ← ") + core::fmtMoney(price));
    co_return RemoteCommandResult{i18n::trf(QStringLiteral("سعر «{0}» بقى {1}"), {p->name, core::fmtMoney(price)}),
                                  Value()};
}

QCoro::Task<RemoteCommandResult> RemoteCommandHandlers::_setActive(ValueMap cmd) {
    auto p = _product(cmd);
    if (!p) throw missingProduct();
    // Only the flag changes. The rest of the product is saved as it was read.
    p->active = cloud::SetActiveOrderDoc::fromMap(cmd).active;
    _catalog.saveProduct(*p);
    co_return RemoteCommandResult{
        i18n::trf(p->active ? QStringLiteral("«{0}» اتفعّل") : QStringLiteral("«{0}» اتوقف عن البيع"), {p->name}),
        Value()};
}

QCoro::Task<RemoteCommandResult> RemoteCommandHandlers::_adjustStock(ValueMap cmd) {
    const auto p = _product(cmd);
    if (!p) throw missingProduct();
    // The counted quantity, as the counter's own count takes it: no sign, one line's most.
    const qint64 qty = required(cmd, cloud::OrderArg::qty);
    // Checked in order: sign, then the quantity limit through core::qtyRefusal, then whether the
    // difference from the current level fits in a qint64. Any failure is refused before the stock
    // is touched.
    if (qty < 0) throw EngineError(answerText("العدد الفعلي مينفعش يكون بالسالب"));
    refuseWith(core::qtyRefusal(qty));
    qint64 change = 0;
    if (__builtin_sub_overflow(qty, _catalog.levelOf(p->id), &change)) throw EngineError(core::aboveLineQtyLimit());
    // A reason present but empty stays empty. Only a missing key takes the default text.
    const QString reason = cmd.contains(QString::fromLatin1(cloud::OrderArg::reason))
                               ? commandText(cmd.value(QString::fromLatin1(cloud::OrderArg::reason)))
                               : answerText("تسوية من الموبايل");
    // The counted quantity is passed, not the difference.
    _engine.adjustStock(remoteActor(), *p, reason, std::nullopt, qty);
    co_return RemoteCommandResult{
        i18n::trf(QStringLiteral("رصيد «{0}» بقى {1}"), {p->name, core::fmtQty(qty, p->weighted)}), Value()};
}

QCoro::Task<RemoteCommandResult> RemoteCommandHandlers::_voidSale(ValueMap cmd) {
    const auto shift = _engine.openShiftOf(_settings.deviceId());
    const cloud::VoidOrderDoc order = cloud::VoidOrderDoc::fromMap(cmd);
    const QString no = order.no;
    auto sale = _engine.findSaleByNo(no);
    // Only the number itself: found by its last digits it could be another device's sale. Nothing
    // voided is a refusal, so the phone never reads it as done.
    if (!sale || sale->no != no) throw EngineError(answerText("الفاتورة مش موجودة على الجهاز ده"));
    // The sale is checked before the shift, so an unknown number is refused as not found even when
    // no shift is open.
    if (!shift) throw EngineError(answerText("مفيش وردية مفتوحة — الإلغاء متاح في نفس الوردية بس"));
    const QString reason = order.reason ? *order.reason : answerText("إلغاء من الموبايل");
    _engine.voidSale(*sale, reason, remoteActor(), *shift);
    co_return RemoteCommandResult{i18n::trf(QStringLiteral("الفاتورة {0} اتلغت"), {sale->no}), Value()};
}

QCoro::Task<RemoteCommandResult> RemoteCommandHandlers::_sync(ValueMap) {
    co_await _hooks.syncAll();
    co_return RemoteCommandResult{answerText("اتعملت مزامنة كاملة"), Value()};
}

QCoro::Task<RemoteCommandResult> RemoteCommandHandlers::_backup(ValueMap) {
    // A failed backup is answered with its failure text, not thrown.
    co_return RemoteCommandResult{_db.backupNow() ? answerText("اتعملت نسخة احتياطية") : answerText("النسخة فشلت"), Value()};
}

QCoro::Task<RemoteCommandResult> RemoteCommandHandlers::_catalogInfo(ValueMap) {
    ValueMap cats;
    // Categories are keyed by their slot key and units by their key, each mapped to the label
    // shown.
    for (const auto& slot : _catalog.categories()) cats.insert(slot.key, slot.value.name);
    ValueMap units;
    for (const auto& u : core::kUnits()) units.insert(u.key, u.label);
    co_return RemoteCommandResult{answerText("تمام"), cloud::CatalogInfoDoc{cats, units}.toMap()};
}

QCoro::Task<RemoteCommandResult> RemoteCommandHandlers::_upsertProduct(ValueMap cmd) {
    const QString id = commandText(cmd.value(QString::fromLatin1(cloud::OrderArg::productId)));
    const QString name = commandText(cmd.value(u"name")).trimmed();
    // An empty id, or one this computer lacks, makes a new product instead of a refusal, unlike
    // the other product orders.
    const data::Product* existing = id.isEmpty() ? nullptr : _catalog.products().find(id);
    const bool isNew = existing == nullptr;
    data::Product p = isNew ? _catalog.newProduct(name) : *existing;
    p.name = name;
    // Name and barcode are always replaced, so a missing one becomes empty. The numbers, unit,
    // category and weighted flag change only when the order carries them.
    p.barcode = commandText(cmd.value(u"barcode")).trimmed();
    if (const auto v = commandNumber(cmd, cloud::OrderArg::price)) p.price = *v;
    if (const auto v = commandNumber(cmd, "cost")) p.cost = *v;
    if (const auto v = commandNumber(cmd, "minStock")) p.minStock = *v;
    if (cmd.value(u"unit").isText()) p.unit = cmd.value(u"unit").asText();
    if (cmd.value(u"categoryId").isText()) p.categoryId = cmd.value(u"categoryId").asText();
    if (cmd.value(u"weighted").isBool()) p.weighted = cmd.value(u"weighted").asBool();
    const ProductSave saved =
        CatalogProducts(_catalog, _engine).save(remoteActor(), p, ProductDoor::Phone, commandNumber(cmd, cloud::OrderArg::qty).value_or(0));
    if (saved.kind == ProductSave::Kind::Refused) throw EngineError(saved.refusal->text);
    if (saved.kind == ProductSave::Kind::Failed) throw EngineError(saved.message);
    // Stored, but without its opening stock: the phone is told which part is missing.
    if (saved.kind == ProductSave::Kind::StockFailed)
        co_return RemoteCommandResult{saved.message, cloud::ProductAnswerDoc{saved.product.id}.toMap()};
    co_return RemoteCommandResult{
        i18n::trf(isNew ? QStringLiteral("«{0}» اتضاف") : QStringLiteral("«{0}» اتعدّل"), {name}),
        cloud::ProductAnswerDoc{saved.product.id}.toMap()};
}

QCoro::Task<RemoteCommandResult> RemoteCommandHandlers::_mobileSale(ValueMap cmd) {
    const auto shift = _engine.openShiftOf(_settings.deviceId());
    if (!shift) throw EngineError(answerText("مفيش وردية مفتوحة على الكاشير ده — افتح وردية الأول"));
    const Value lines = cmd.value(u"lines");
    // A "lines" value that is not a map, or an empty map, is refused before any lookup.
    if (!lines.isMap() || lines.asMap().isEmpty()) throw EngineError(answerText("الفاتورة فاضية"));
    QList<CartLine> cart;
    // Every line as the counter takes it, all of a product counted as the counter's one line of
    // it; the cart's calculation then holds the lines together to the money limit.
    for (const Value& line : linesInOrder(lines.asMap())) {
        // Lines that are not maps are skipped. If all are skipped, the empty cart is refused
        // below.
        if (!line.isMap()) continue;
        const data::Product* p = _catalog.products().find(commandText(line["id"]));
        // An inactive product is refused like a missing one, so the phone cannot sell what the
        // counter has stopped.
        if (!p || !p->active) throw EngineError(answerText("صنف مش موجود أو متوقف"));
        const qint64 qty = required(line.asMap(), "q");
        qint64 already = 0;
        // Earlier lines of the same product are summed, so checkLine holds their total to one
        // counter line's limits. For lines of 3 and then 4 of one product, the second is checked
        // with already 3 and qty 4.
        for (const CartLine& l : cart)
            if (l.product.id == p->id) already += l.qty;
        if (const std::optional<LineRefusal> refused = checkLine(p->price, already, qty))
            throw EngineError(refused->message);
        // Lines are named m1, m2, and so on, and priced at this computer's own price, not any
        // price the phone sent.
        cart.append(CartLine{QStringLiteral("m%1").arg(cart.size() + 1), *p, qty, p->price, 0});
    }
    if (cart.isEmpty()) throw EngineError(answerText("الفاتورة فاضية"));
    // Promotions are taken as live at the engine clock's current time.
    const CartTotals totals = calcCart(cart, _settings, {_catalog.livePromos(), _engine.clock().nowMs()});
    if (totals.aboveMoneyLimit) throw EngineError(core::aboveMoneyLimit());
    // The cart's overflow flag is checked first, then the total against the money limit through
    // core::moneyRefusal.
    refuseWith(core::moneyRefusal(totals.total));
    const QString pay = commandText(cmd.value(u"pay"));
    // A known payment label is used as it is, except credit and points. Those, and anything
    // unknown or empty, fall back to cash.
    const QString method =
        data::Pay::labels().contains(pay) && pay != u"credit" && pay != u"points" ? pay : QStringLiteral("cash");
    const QString who = commandText(cmd.value(u"who"));
    // The seller's name shows who sold from the phone, or the manager when "who" is empty.
    const Actor seller{QStringLiteral("mobile"),
                       who.isEmpty() ? answerText("المدير (موبايل)") : i18n::trf(QStringLiteral("{0} (موبايل)"), {who})};
    // One payment covers the whole total, so the sale needs no change.
    const data::Sale sale = _engine.commitSale(seller, totals, {data::Payment{method, totals.total, {}}}, *shift,
                                               answerText("بيع من موبايل المدير"));
    // Reported only after the sale is committed.
    _hooks.saleMade(sale);
    co_return RemoteCommandResult{
        i18n::trf(QStringLiteral("اتباعت — فاتورة {0} بـ {1}"), {sale.no, core::fmtMoney(sale.total)}),
        cloud::SaleAnswerDoc{sale.no, sale.total}.toMap()};
}

QCoro::Task<RemoteCommandResult> RemoteCommandHandlers::_quit(ValueMap) {
    _hooks.quitSoon();
    // The hook only schedules the quit, so this answer can still be returned.
    co_return RemoteCommandResult{answerText("البرنامج هيقفل خلال 3 ثواني"), Value()};
}

QCoro::Task<RemoteCommandResult> RemoteCommandHandlers::_managerRecord(ValueMap) {
    // The phone's own bookkeeping: answered, nothing to do here.
    co_return RemoteCommandResult{QString(), Value()};
}

}  // namespace services
