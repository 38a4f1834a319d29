/*
 * Converts every shared document to the cloud's map form and back. Each document type has a table
 * of key/member pairs. Per-type fromWire and toWire overloads pick the conversion for each member,
 * writeField and readField apply one entry, and toMapBy, fromMapBy and addBy run a whole table in
 * order. Lists of nested documents go through the numbered helpers, which write them as maps keyed
 * by a prefix and an index and read them back by their trailing number. Documents with extra parts
 * (sales, the live document, commands, answers) insert those keys by hand around their tables, in
 * a fixed order. Product ids are escaped to tree keys and unescaped back at the end.
 */
#include "services/sync/vocabulary/cloud_documents.h"

#include "services/sync/vocabulary/lenient_value.h"

#include <algorithm>
#include <limits>
#include <tuple>
#include <type_traits>

namespace cloud {

using mireld::Value;
using mireld::ValueList;
using mireld::ValueMap;

namespace {

// ---- one value each way, by the member's type ----

// A missing or null value keeps the member's default; so does a flag that is not a flag.
void fromWire(const Value& v, QString& out) { out = asStr(v); }
void fromWire(const Value& v, qint64& out) { out = asInt(v); }
void fromWire(const Value& v, bool& out) {
    if (v.isBool()) out = v.asBool();
}
void fromWire(const Value& v, Amounts& out) {
    // Appends in the map's own iteration order rather than replacing; fromMapBy starts from a
    // default-constructed document, so the list is empty before this runs.
    for (const auto& e : asMap(v)) out.append({e.key, asInt(e.value)});
}
void fromWire(const Value& v, QStringList& out) {
    // A value that is not a list leaves the member untouched; each entry goes through asStr, so a
    // non-text entry still adds one item.
    if (!v.isList()) return;
    for (const Value& e : v.asList()) out.append(asStr(e));
}
template <typename Doc>
    requires requires(const ValueMap& m) { Doc::fromMap(m); }
// Chosen for any member type with a static fromMap, so nested documents such as DayDoc inside
// LiveDoc read through their own tables; the member is replaced whole.
void fromWire(const Value& v, Doc& out) {
    out = Doc::fromMap(asMap(v));
}
// An optional number or text is there when the cloud holds any value for it; an optional part
// only when it holds a map or a list.
template <typename T>
void fromWire(const Value& v, std::optional<T>& out) {
    // For nested documents, Amounts and QStringList, a scalar leaves the optional empty. A map
    // given where a list is expected still passes this check, and the QStringList overload then
    // fills nothing, so the optional holds an empty list. For qint64 and QString, any non-null
    // value fills the optional with whatever the inner fromWire makes of it.
    if constexpr (!std::is_arithmetic_v<T> && !std::is_same_v<T, QString>)
        if (!v.isMap() && !v.isList()) return;
    T inner{};
    fromWire(v, inner);
    out = std::move(inner);
}

Value toWire(const QString& v) { return v; }
Value toWire(qint64 v) { return v; }
Value toWire(bool v) { return v; }
// Keys are inserted in the list's order, the order that was met on reading, so a round trip writes
// the same key sequence.
Value toWire(const Amounts& v) {
    ValueMap out;
    out.reserve(v.size());
    for (const auto& [key, amount] : v) out.insert(key, amount);
    return out;
}
Value toWire(const QStringList& v) {
    ValueList out;
    for (const QString& s : v) out.append(s);
    return out;
}
template <typename Doc>
    requires requires(const Doc& d) { d.toMap(); }
// Selected for any member with toMap, the counterpart of the nested-document fromWire above.
Value toWire(const Doc& v) {
    return v.toMap();
}

// ---- numbered lists: {"l0": ..., "l1": ...} ----

// The entries of a numbered map in the order of their numbers ("l2" before "l10"); entries
// without a number follow in the order met.
QList<ValueMap> numberedMaps(const Value& v) {
    // Here the list's index is dropped and its order kept as it stands; entries that are not maps,
    // such as null gaps, are skipped.
    if (v.isList()) {
        // As a list: how the database answers a map whose keys are all small numbers, and how
        // some older writers sent the best sellers.
        QList<ValueMap> out;
        for (const Value& e : v.asList())
            if (e.isMap()) out.append(e.asMap());
        return out;
    }
    QList<std::pair<qint64, ValueMap>> keyed;
    // Entries without a number are ranked from half the largest qint64 upward, each one higher
    // than the last. They sort after every ordinary number and keep their met order. For example,
    // keys "l2", "x", "l10" rank 2, max/2 and 10, and come out as l2, l10, x.
    qint64 unnumbered = std::numeric_limits<qint64>::max() / 2;
    for (const auto& e : asMap(v)) {
        if (!e.value.isMap()) continue;
        // Walks back over trailing ASCII digits only, since QChar::isDigit also accepts digits of
        // other scripts. The prefix is ignored, so "p3" and "l3" both rank 3. A key with no
        // digits, such as "l", leaves an empty tail, toLongLong fails, and the entry counts as
        // unnumbered.
        qsizetype digits = e.key.size();
        while (digits > 0 && e.key[digits - 1].isDigit() && e.key[digits - 1].unicode() < 0x80) --digits;
        bool ok = false;
        const qint64 n = e.key.mid(digits).toLongLong(&ok);
        keyed.append({ok ? n : unnumbered++, e.value.asMap()});
    }
    // Stable, so entries with equal numbers under different prefixes keep the order the map gave
    // them.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<ValueMap> out;
    out.reserve(keyed.size());
    for (auto& [n, map] : keyed) out.append(std::move(map));
    return out;
}

// Every map entry becomes one document through fromMap; an entry with no known keys still yields a
// default document.
template <typename Doc>
QList<Doc> numbered(const Value& v) {
    QList<Doc> out;
    for (const ValueMap& m : numberedMaps(v)) out.append(Doc::fromMap(m));
    return out;
}

// Keys run from 0 in list order, e.g. three lines give "l0", "l1", "l2". The list position is the
// only order kept, and numberedMaps restores it numerically, so "l10" reads back after "l9".
template <typename Doc>
Value numbered(const QList<Doc>& docs, char16_t prefix) {
    ValueMap out;
    out.reserve(docs.size());
    for (qsizetype i = 0; i < docs.size(); ++i) out.insert(QChar(prefix) + QString::number(i), docs[i].toMap());
    return out;
}

// ---- the field tables ----

// A key and the member it holds. An optional member left empty writes nothing, unless the
// field says it is written as null.
template <typename Doc, typename T>
struct Field {
    // Converted with QString::fromLatin1 on every use, so a key must be Latin-1 text.
    const char* key;
    T Doc::*member;
    // Consulted only for members that are std::optional; plain members are always written.
    bool nullWhenEmpty = false;
};

template <typename Doc, typename T>
void writeField(ValueMap& out, const Doc& doc, const Field<Doc, T>& f) {
    const T& v = doc.*(f.member);
    // Detects std::optional at compile time; every other member type takes the unconditional
    // branch.
    if constexpr (requires { v.has_value(); }) {
        if (v) out.insert(QString::fromLatin1(f.key), toWire(*v));
        else if (f.nullWhenEmpty) out.insert(QString::fromLatin1(f.key), Value());
    } else {
        out.insert(QString::fromLatin1(f.key), toWire(v));
    }
}

template <typename Doc, typename T>
void readField(const ValueMap& in, Doc& doc, const Field<Doc, T>& f) {
    const Value v = in.value(QString::fromLatin1(f.key));
    // An absent or null key leaves the default-constructed member. A null written because of
    // nullWhenEmpty therefore reads back as an empty optional.
    if (v.isNull()) return;
    fromWire(v, doc.*(f.member));
}

template <typename Doc, typename... Fs>
void addBy(ValueMap& out, const Doc& doc, const std::tuple<Fs...>& fields) {
    // The fold runs left to right over the tuple, so the table's order is the order in which keys
    // enter the map.
    std::apply([&](const auto&... f) { (writeField(out, doc, f), ...); }, fields);
}

template <typename Doc, typename... Fs>
ValueMap toMapBy(const Doc& doc, const std::tuple<Fs...>& fields) {
    ValueMap out;
    // The three extra slots leave room for keys callers insert after the table, such as "pm" and
    // "l" in SaleDoc.
    out.reserve(sizeof...(Fs) + 3);
    addBy(out, doc, fields);
    return out;
}

template <typename Doc, typename... Fs>
Doc fromMapBy(const ValueMap& in, const std::tuple<Fs...>& fields) {
    Doc doc;
    // Each member is read on its own; keys the table does not name are ignored here and picked up
    // by hand where a document needs them.
    std::apply([&](const auto&... f) { (readField(in, doc, f), ...); }, fields);
    return doc;
}

template <typename Doc, typename T>
constexpr Field<Doc, T> field(const char* key, T Doc::*member, bool nullWhenEmpty = false) {
    return {key, member, nullWhenEmpty};
}

// Each table lists only the scalar, Amounts and optional members in their written order. Lists of
// nested documents (lines, payments, recent sales, best sellers, low stock) are left out and
// handled in the types' own toMap and fromMap.
const auto kLineFields = std::make_tuple(field("n", &LineDoc::name), field("q", &LineDoc::qty), field("p", &LineDoc::price),
                                   field("d", &LineDoc::discount), field("nt", &LineDoc::net), field("w", &LineDoc::weighted));
const auto kPaymentFields = std::make_tuple(field("m", &PaymentDoc::method), field("a", &PaymentDoc::amount));
const auto kSaleFields = std::make_tuple(
    field("no", &SaleDoc::no), field("k", &SaleDoc::kind), field("ts", &SaleDoc::ts), field("t", &SaleDoc::total),
    field("tx", &SaleDoc::tax), field("c", &SaleDoc::cost), field("d", &SaleDoc::discount), field("cs", &SaleDoc::cashier),
    field("cu", &SaleDoc::customer), field("st", &SaleDoc::status), field("vr", &SaleDoc::voidReason), field("ref", &SaleDoc::refNo),
    field("sh", &SaleDoc::shiftId));
const auto kRecentFields = std::make_tuple(field("i", &RecentSaleDoc::id), field("no", &RecentSaleDoc::no),
                                     field("ts", &RecentSaleDoc::ts), field("k", &RecentSaleDoc::kind),
                                     field("t", &RecentSaleDoc::total), field("cs", &RecentSaleDoc::cashier));
const auto kOpenShiftFields = std::make_tuple(
    field("id", &OpenShiftDoc::id), field("c", &OpenShiftDoc::cashier), field("o", &OpenShiftDoc::openedAt),
    field("oc", &OpenShiftDoc::openingCash), field("ec", &OpenShiftDoc::expectedCash), field("n", &OpenShiftDoc::salesCount),
    field("s", &OpenShiftDoc::salesTotal), field("r", &OpenShiftDoc::returnsTotal), field("v", &OpenShiftDoc::voidsCount),
    field("bm", &OpenShiftDoc::byMethod));
const auto kShiftFields = std::make_tuple(field("c", &ShiftDoc::cashier), field("o", &ShiftDoc::openedAt),
                                    field("x", &ShiftDoc::closedAt), field("oc", &ShiftDoc::openingCash),
                                    field("ec", &ShiftDoc::expectedCash), field("cc", &ShiftDoc::countedCash),
                                    field("va", &ShiftDoc::variance), field("nt", &ShiftDoc::note), field("by", &ShiftDoc::closedBy));
const auto kDebtorFields = std::make_tuple(field("n", &DebtorDoc::name), field("ph", &DebtorDoc::phone),
                                           field("b", &DebtorDoc::balance), field("l", &DebtorDoc::limit));
const auto kExpiryFields = std::make_tuple(field("n", &ExpiryDoc::name), field("q", &ExpiryDoc::qty),
                                           field("e", &ExpiryDoc::expiresAt), field("w", &ExpiryDoc::weighted));
const auto kExpenseFields = std::make_tuple(field("ts", &ExpenseDoc::ts), field("a", &ExpenseDoc::amount),
                                            field("c", &ExpenseDoc::category), field("nt", &ExpenseDoc::note),
                                            field("u", &ExpenseDoc::user));
const auto kTopFields = std::make_tuple(field("n", &TopProductDoc::name), field("q", &TopProductDoc::qty),
                                  field("r", &TopProductDoc::revenue));
const auto kDayFields = std::make_tuple(
    field("d", &DayDoc::day), field("n", &DayDoc::salesCount), field("s", &DayDoc::salesTotal), field("r", &DayDoc::returnsTotal),
    field("net", &DayDoc::net), field("tax", &DayDoc::tax), field("cost", &DayDoc::cost), field("gp", &DayDoc::grossProfit),
    field("x", &DayDoc::expenses), field("v", &DayDoc::voidsCount), field("vt", &DayDoc::voidsTotal), field("bm", &DayDoc::byMethod),
    field("bh", &DayDoc::byHour));
const auto kLowFields = std::make_tuple(field("i", &LowStockDoc::productId), field("n", &LowStockDoc::name),
                                  field("q", &LowStockDoc::level), field("m", &LowStockDoc::minStock),
                                  field("w", &LowStockDoc::weighted));
const auto kProductOrderFields = std::make_tuple(
    field("productId", &ProductOrderDoc::productId), field("name", &ProductOrderDoc::name),
    field("barcode", &ProductOrderDoc::barcode), field("price", &ProductOrderDoc::price), field("cost", &ProductOrderDoc::cost),
    field("minStock", &ProductOrderDoc::minStock), field("unit", &ProductOrderDoc::unit),
    field("weighted", &ProductOrderDoc::weighted), field("categoryId", &ProductOrderDoc::categoryId),
    field("qty", &ProductOrderDoc::qty));
const auto kStockFields = std::make_tuple(field("n", &StockDoc::name), field("b", &StockDoc::barcode), field("q", &StockDoc::level),
                                    field("p", &StockDoc::price), field("c", &StockDoc::cost), field("m", &StockDoc::minStock),
                                    field("u", &StockDoc::unit), field("w", &StockDoc::weighted), field("a", &StockDoc::active));
// The live document's fields before and after its shift, day and recent sales.
const auto kLiveHeadFields = std::make_tuple(field("v", &LiveDoc::version), field("n", &LiveDoc::name), field("st", &LiveDoc::store),
                                       field("u", &LiveDoc::user), field("lk", &LiveDoc::locked),
                                       field("rv", &LiveDoc::revoked), field("pend", &LiveDoc::pending),
                                       field("sh", &LiveDoc::shift, true), field("td", &LiveDoc::today));
// Written after the recent-sale and low-stock lists, so these members need their own table and a
// separate read pass in LiveDoc::fromMap.
const auto kLiveTailFields = std::make_tuple(field("exp", &LiveDoc::expiring), field("stv", &LiveDoc::stockValue),
                                       field("rcv", &LiveDoc::receivables));
const auto kCommandFields = std::make_tuple(field("type", &CommandDoc::type), field("by", &CommandDoc::by));
const auto kAnswerFields = std::make_tuple(field("ok", &AnswerDoc::ok), field("msg", &AnswerDoc::msg));
// Split from kAnswerFields so that "ts" can be inserted between ok/msg and dev/type.
const auto kAnswerTailFields = std::make_tuple(field("dev", &AnswerDoc::dev), field("type", &AnswerDoc::type));

// The characters no key of the cloud tree may hold, and the escape character itself.
bool needsEscape(char16_t c) {
    switch (c) {
        case '.': case '$': case '#': case '[': case ']': case '/': case '%': return true;
        default: return c < 0x20 || c == 0x7f;
    }
}

// Returns -1 for a non-hex character so that productIdOfKey can keep a stray '%' literally;
// accepts both cases, although productKey writes upper case.
int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

}  // namespace

Value serverTime() { return Value(ValueMap{{QStringLiteral(".sv"), Value("timestamp")}}); }

ValueMap LineDoc::toMap() const { return toMapBy(*this, kLineFields); }
LineDoc LineDoc::fromMap(const ValueMap& map) { return fromMapBy<LineDoc>(map, kLineFields); }
ValueMap PaymentDoc::toMap() const { return toMapBy(*this, kPaymentFields); }
PaymentDoc PaymentDoc::fromMap(const ValueMap& map) { return fromMapBy<PaymentDoc>(map, kPaymentFields); }

// Payments and lines follow the table as "pm" then "l", numbered "p0".., "l0"...
ValueMap SaleDoc::toMap() const {
    ValueMap out = toMapBy(*this, kSaleFields);
    out.insert(QStringLiteral("pm"), numbered(payments, u'p'));
    out.insert(QStringLiteral("l"), numbered(lines, u'l'));
    return out;
}
SaleDoc SaleDoc::fromMap(const ValueMap& map) {
    SaleDoc doc = fromMapBy<SaleDoc>(map, kSaleFields);
    doc.payments = numbered<PaymentDoc>(map.value(u"pm"));
    doc.lines = numbered<LineDoc>(map.value(u"l"));
    return doc;
}

ValueMap RecentSaleDoc::toMap() const {
    ValueMap out = toMapBy(*this, kRecentFields);
    out.insert(QStringLiteral("l"), numbered(lines, u'l'));
    // "more" is always written, even when 0; reading takes it straight from the map without a
    // table.
    out.insert(QStringLiteral("more"), more);
    return out;
}
RecentSaleDoc RecentSaleDoc::fromMap(const ValueMap& map) {
    RecentSaleDoc doc = fromMapBy<RecentSaleDoc>(map, kRecentFields);
    doc.lines = numbered<LineDoc>(map.value(u"l"));
    doc.more = asInt(map.value(u"more"));
    return doc;
}

ValueMap OpenShiftDoc::toMap() const { return toMapBy(*this, kOpenShiftFields); }
OpenShiftDoc OpenShiftDoc::fromMap(const ValueMap& map) { return fromMapBy<OpenShiftDoc>(map, kOpenShiftFields); }
ValueMap ShiftDoc::toMap() const { return toMapBy(*this, kShiftFields); }
ShiftDoc ShiftDoc::fromMap(const ValueMap& map) { return fromMapBy<ShiftDoc>(map, kShiftFields); }
ValueMap DebtorDoc::toMap() const { return toMapBy(*this, kDebtorFields); }
DebtorDoc DebtorDoc::fromMap(const ValueMap& map) { return fromMapBy<DebtorDoc>(map, kDebtorFields); }
ValueMap ExpiryDoc::toMap() const { return toMapBy(*this, kExpiryFields); }
ExpiryDoc ExpiryDoc::fromMap(const ValueMap& map) { return fromMapBy<ExpiryDoc>(map, kExpiryFields); }
ValueMap ExpenseDoc::toMap() const { return toMapBy(*this, kExpenseFields); }
ExpenseDoc ExpenseDoc::fromMap(const ValueMap& map) { return fromMapBy<ExpenseDoc>(map, kExpenseFields); }
ValueMap TopProductDoc::toMap() const { return toMapBy(*this, kTopFields); }
TopProductDoc TopProductDoc::fromMap(const ValueMap& map) { return fromMapBy<TopProductDoc>(map, kTopFields); }

ValueMap DayDoc::toMap() const {
    ValueMap out = toMapBy(*this, kDayFields);
    // The best sellers are written only when set; byHour, being an optional table member, is
    // likewise written only when set.
    if (top) out.insert(QStringLiteral("top"), numbered(*top, u't'));
    return out;
}
DayDoc DayDoc::fromMap(const ValueMap& map) {
    DayDoc doc = fromMapBy<DayDoc>(map, kDayFields);
    // Any non-null "top" makes the list present, even one that yields no entries. This is looser
    // than the map-or-list check LiveDoc applies to "lw".
    if (!map.value(u"top").isNull()) doc.top = numbered<TopProductDoc>(map.value(u"top"));
    return doc;
}

ValueMap LowStockDoc::toMap() const { return toMapBy(*this, kLowFields); }
LowStockDoc LowStockDoc::fromMap(const ValueMap& map) { return fromMapBy<LowStockDoc>(map, kLowFields); }
ValueMap StockDoc::toMap() const { return toMapBy(*this, kStockFields); }
StockDoc StockDoc::fromMap(const ValueMap& map) { return fromMapBy<StockDoc>(map, kStockFields); }

ValueMap LiveDoc::toMap() const {
    // "t" goes first and carries the server-time placeholder, so the database's clock stamps the
    // write. seenAt sits in no table and is read back from "t" below.
    ValueMap out{{QStringLiteral("t"), serverTime()}};
    addBy(out, *this, kLiveHeadFields);
    out.insert(QStringLiteral("ls"), numbered(recent, u's'));
    out.insert(QStringLiteral("low"), lowCount);
    // "lw" is always written; an unset or empty low list becomes an empty map, which per the
    // header leaves readers seeing no list.
    out.insert(QStringLiteral("lw"), numbered(low.value_or(QList<LowStockDoc>{}), u'p'));
    addBy(out, *this, kLiveTailFields);
    // "off" is written only when true; an absent key reads back as false.
    if (signedOff) out.insert(QStringLiteral("off"), true);
    return out;
}
LiveDoc LiveDoc::fromMap(const ValueMap& map) {
    LiveDoc doc = fromMapBy<LiveDoc>(map, kLiveHeadFields);
    // The tail keys are read into a separate document and copied over, because their table is
    // distinct from the head's.
    const LiveDoc tail = fromMapBy<LiveDoc>(map, kLiveTailFields);
    doc.expiring = tail.expiring;
    doc.stockValue = tail.stockValue;
    doc.receivables = tail.receivables;
    doc.seenAt = asInt(map.value(u"t"));
    doc.recent = numbered<RecentSaleDoc>(map.value(u"ls"));
    doc.lowCount = asInt(map.value(u"low"));
    if (map.value(u"lw").isMap() || map.value(u"lw").isList()) doc.low = numbered<LowStockDoc>(map.value(u"lw"));
    // Only an exact boolean true counts; any other value, or none, leaves the flag false.
    doc.signedOff = map.value(u"off") == Value(true);
    return doc;
}

ValueMap CommandDoc::toMap() const {
    // The arguments form the base map, and the table keys, "ts" and "send" are inserted after
    // them.
    ValueMap out = args;
    addBy(out, *this, kCommandFields);
    out.insert(QStringLiteral("ts"), serverTime());
    if (!send.isEmpty()) out.insert(QStringLiteral("send"), Value(send));
    return out;
}
CommandDoc CommandDoc::fromMap(const ValueMap& map) {
    CommandDoc doc = fromMapBy<CommandDoc>(map, kCommandFields);
    doc.ts = asInt(map.value(u"ts"));
    doc.send = asStr(map.value(u"send"));
    for (const auto& e : map)
        if (e.key != u"type" && e.key != u"by" && e.key != u"ts" && e.key != u"send") doc.args.insert(e.key, e.value);
    return doc;
}

ValueMap AnswerDoc::toMap() const {
    ValueMap out = toMapBy(*this, kAnswerFields);
    out.insert(QStringLiteral("ts"), serverTime());
    addBy(out, *this, kAnswerTailFields);
    out.insert(QStringLiteral("data"), data);
    if (unsure) out.insert(QStringLiteral("unsure"), Value(true));
    // Written only when positive; reading clamps a negative or missing value to 0, which means
    // this send was carried out now.
    if (doneAt > 0) out.insert(QStringLiteral("doneAt"), Value(doneAt));
    if (!send.isEmpty()) out.insert(QStringLiteral("send"), Value(send));
    return out;
}
AnswerDoc AnswerDoc::fromMap(const ValueMap& map) {
    AnswerDoc doc = fromMapBy<AnswerDoc>(map, kAnswerFields);
    const AnswerDoc tail = fromMapBy<AnswerDoc>(map, kAnswerTailFields);
    doc.dev = tail.dev;
    doc.type = tail.type;
    doc.ts = asInt(map.value(u"ts"));
    doc.data = map.value(u"data");
    // As with "off", only an exact boolean true sets the flag.
    doc.unsure = map.value(u"unsure") == Value(true);
    doc.doneAt = std::max<qint64>(0, asInt(map.value(u"doneAt")));
    doc.send = asStr(map.value(u"send"));
    return doc;
}

ValueMap SaleOrderLineDoc::toMap() const {
    // Written without a table, always both keys in this order; fromMap reads them back through
    // asStr and asInt.
    return ValueMap{{"id", id}, {"q", q}};
}
SaleOrderLineDoc SaleOrderLineDoc::fromMap(const ValueMap& map) {
    return SaleOrderLineDoc{asStr(map.value(u"id")), asInt(map.value(u"q"))};
}

ValueMap SaleOrderDoc::toMap() const {
    // Cart lines become "l0", "l1", ... in cart order, followed by "pay" and "who".
    return ValueMap{{"lines", numbered(lines, u'l')}, {"pay", pay}, {"who", who}};
}
SaleOrderDoc SaleOrderDoc::fromMap(const ValueMap& map) {
    return SaleOrderDoc{numbered<SaleOrderLineDoc>(map.value(u"lines")), asStr(map.value(u"pay")), asStr(map.value(u"who"))};
}
// Exposes the raw ordered maps, for readers that need the line maps themselves rather than
// SaleOrderLineDoc values.
QList<ValueMap> SaleOrderDoc::linesInOrder(const Value& lines) {
    return numberedMaps(lines);
}

ValueMap ProductOrderDoc::toMap() const { return toMapBy(*this, kProductOrderFields); }
ProductOrderDoc ProductOrderDoc::fromMap(const ValueMap& map) { return fromMapBy<ProductOrderDoc>(map, kProductOrderFields); }

ValueMap StockCountDoc::toMap() const {
    return ValueMap{{"productId", productId}, {"qty", qty}, {"reason", reason}};
}
StockCountDoc StockCountDoc::fromMap(const ValueMap& map) {
    return StockCountDoc{asStr(map.value(u"productId")), asInt(map.value(u"qty")), asStr(map.value(u"reason"))};
}

ValueMap SaleAnswerDoc::toMap() const {
    return ValueMap{{"no", no}, {"total", total}};
}
SaleAnswerDoc SaleAnswerDoc::fromMap(const ValueMap& map) {
    return SaleAnswerDoc{asStr(map.value(u"no")), asInt(map.value(u"total"))};
}

ValueMap ProductAnswerDoc::toMap() const {
    return ValueMap{{"id", id}};
}
ProductAnswerDoc ProductAnswerDoc::fromMap(const ValueMap& map) {
    return ProductAnswerDoc{asStr(map.value(u"id"))};
}

ValueMap CatalogInfoDoc::toMap() const {
    return ValueMap{{"cats", cats}, {"units", units}};
}
CatalogInfoDoc CatalogInfoDoc::fromMap(const ValueMap& map) {
    return CatalogInfoDoc{asMap(map.value(u"cats")), asMap(map.value(u"units"))};
}

// Fast path: an id containing no escapable character is its own key, returned unchanged.
QString productKey(const QString& productId) {
    if (std::none_of(productId.cbegin(), productId.cend(), [](QChar c) { return needsEscape(c.unicode()); }))
        return productId;
    QString key;
    key.reserve(productId.size() + 8);
    for (const QChar c : productId) {
        if (!needsEscape(c.unicode())) {
            key += c;
            continue;
        }
        key += QChar(u'%');
        // Every escapable character is below 0x80, so it always takes exactly two upper-case hex
        // digits, e.g. "a/b" becomes "a%2Fb" and "5%" becomes "5%25".
        key += QStringLiteral("%1").arg(int(c.unicode()), 2, 16, QChar(u'0')).toUpper();
    }
    return key;
}

QString productIdOfKey(const QString& key) {
    // A key without '%' cannot hold an escape, so it is returned as it is.
    if (!key.contains(u'%')) return key;
    QString id;
    id.reserve(key.size());
    for (qsizetype i = 0; i < key.size(); ++i) {
        // Both digits must exist and be hex. A '%' near the end, or one followed by non-hex
        // characters, is copied literally, e.g. "50%" stays "50%".
        const int hi = i + 2 < key.size() ? hexDigit(key[i + 1]) : -1;
        const int lo = i + 2 < key.size() ? hexDigit(key[i + 2]) : -1;
        if (key[i] == u'%' && hi >= 0 && lo >= 0) {
            // Any %XX is decoded, even one productKey would not produce. Since productKey escapes
            // every '%', each id it writes still comes back unchanged, e.g. "a%2Fb" becomes "a/b".
            id += QChar(char16_t(hi * 16 + lo));
            i += 2;
        } else {
            id += key[i];
        }
    }
    return id;
}

}  // namespace cloud
