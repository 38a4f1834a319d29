/*
 * Turns text typed on the phone into fixed-point integers: piasters hold hundredths (scale 2) and
 * milli values hold thousandths (scale 3). It also turns piasters back into text for the product
 * form. The stock list is built from the stock node, sorted by name, filtered by search and state,
 * and searched by barcode. The cart keeps product ids with quantities in thousandths, totals them
 * against product prices and becomes a sale order. ProductForm fills its text fields from a
 * product and turns them back into upsert and stock-count argument maps.
 */
#include "manager/logic/catalog.h"

#include "core/constants.h"
#include "core/i18n.h"
#include "core/quantity.h"
#include "manager/logic/hub.h"

#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace manager {

using mireld::Value;
using mireld::ValueMap;

// Maps the Arabic-Indic digits U+0660 to U+0669 to ASCII digits and U+066B to '.', leaving every
// other character as it is.
QString toWestern(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669) c = QChar(u'0' + (u - 0x0660));
        else if (u == 0x066B) c = QChar(u'.');
    }
    return out;
}

namespace {

// The decimal text times 10^scale, rounded half away from zero; read digit by digit so that
// "1.005" is exactly 1.005 and never the double just below it.
std::optional<qint64> scaled(const QString& raw, int scale) {
    // The pattern captures sign, whole digits, fraction digits and exponent. Either digit group
    // may be empty on its own, but text with neither, such as "." or "-", is refused below.
    static const QRegularExpression number(QStringLiteral(R"(^([+-]?)(\d*)(?:\.(\d*))?(?:[eE]([+-]?\d+))?$)"));
    QString text = toWestern(raw);
    // A comma is read as the decimal point, so "12,5" gives 12.5.
    text.replace(u',', u'.');
    const QRegularExpressionMatch m = number.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    const QString whole = m.captured(2);
    const QString frac = m.captured(3);
    if (whole.isEmpty() && frac.isEmpty()) return std::nullopt;
    // The exponent only matters up to a few hundred: beyond that the value is 0 or too big.
    qint64 exp = 0;
    if (m.capturedLength(4) > 0) {
        const QString e = m.captured(4);
        const bool neg = e.startsWith(u'-');
        const QString digits = e.mid(e.startsWith(u'-') || e.startsWith(u'+') ? 1 : 0);
        for (QChar d : digits) {
            // The clamp stops exp * 10 from overflowing on a very long exponent.
            exp = std::min<qint64>(exp * 10 + (d.unicode() - u'0'), 100000);
        }
        if (neg) exp = -exp;
    }
    QString digits = whole + frac;
    // Worked example: "1.005" at scale 2 gives digits "1005" and shift 0 + 2 - 3 = -1. One digit
    // is dropped, leaving "100", and the dropped '5' rounds it up to 101.
    const qint64 shift = exp + scale - frac.size();  // the value is digits * 10^shift
    while (digits.size() > 1 && digits.startsWith(u'0')) digits.remove(0, 1);
    const bool zero = std::all_of(digits.begin(), digits.end(), [](QChar c) { return c == u'0'; });
    // Any all-zero number returns 0 whatever its sign or exponent, so "-0.00" gives 0.
    if (zero) return 0;
    QString kept = digits;
    bool up = false;
    if (shift >= 0) {
        // The leading digit is nonzero, so appending more than 19 zeros cannot fit in qint64.
        if (shift > 19) return std::nullopt;
        kept += QString(int(shift), u'0');
    } else {
        const qint64 drop = -shift;
        // Example: "0.0004" at scale 2 gives digits "4" and shift -2. Both places are dropped, so
        // the result is 0.
        if (drop > digits.size()) return 0;  // below half of the last place
        kept = digits.left(digits.size() - int(drop));
        // Only the first dropped digit decides the rounding. The magnitude is rounded before the
        // sign is applied, which makes it half away from zero: "-1.005" gives -101.
        up = digits.at(digits.size() - int(drop)).unicode() >= u'5';
    }
    // qint64 has at most 19 digits, so a longer digit string cannot fit.
    if (kept.size() > 19) return std::nullopt;
    quint64 value = 0;
    for (QChar d : kept) {
        const quint64 next = value * 10 + quint64(d.unicode() - u'0');
        if (value > (std::numeric_limits<quint64>::max() - 9) / 10) return std::nullopt;
        value = next;
    }
    if (up) ++value;
    if (value > quint64(std::numeric_limits<qint64>::max())) return std::nullopt;
    const qint64 v = qint64(value);
    return m.captured(1) == u"-" ? -v : v;
}

}  // namespace

std::optional<qint64> _toPiasters(const QString& text) {
    return scaled(text, 2);
}

std::optional<qint64> _toMilli(const QString& text) {
    return scaled(text, 3);
}

// Whole pounds print without decimals and other amounts print two digits after the point: 1200
// gives "12", 1205 gives "12.05" and -5 gives "-0.05". The magnitude is taken through unsigned
// negation.
QString _pounds(qint64 piasters) {
    if (piasters % 100 == 0) return QString::number(piasters / 100);
    const QString sign = piasters < 0 ? QStringLiteral("-") : QString();
    const quint64 a = piasters < 0 ? quint64(0) - quint64(piasters) : quint64(piasters);
    return sign + QString::number(a / 100) + u'.' + QStringLiteral("%1").arg(a % 100, 2, 10, QChar(u'0'));
}

QColor MProduct::color() const {
    // out is checked before low, so a product that is both gets the out colour.
    if (out()) return QColor(0xDC, 0x26, 0x26);
    if (low()) return QColor(0xF5, 0x9E, 0x0B);
    return QColor(0x16, 0xA3, 0x4A);
}

QList<MProduct> _products(const ValueMap& stock) {
    QList<MProduct> out;
    out.reserve(stock.size());
    for (const auto& e : stock) out.append(MProduct(cloud::productIdOfKey(e.key), asMap(e.value)));
    // The stable sort keeps the stock node's order among products with equal names.
    std::stable_sort(out.begin(), out.end(), [](const MProduct& a, const MProduct& b) { return a.name() < b.name(); });
    return out;
}

QList<MProduct> visibleProducts(const QList<MProduct>& products, const QString& search, StockFilter filter) {
    // The search is trimmed and its digits are converted to ASCII. An empty search lets every
    // product through. Otherwise the text must appear as a case-sensitive substring of the name or
    // the barcode, and then the filter is applied.
    const QString q = toWestern(search.trimmed());
    QList<MProduct> out;
    for (const MProduct& p : products) {
        if (!q.isEmpty() && !p.name().contains(q) && !p.barcode().contains(q)) continue;
        if (filter == StockFilter::low && !p.low()) continue;
        if (filter == StockFilter::out && !p.out()) continue;
        if (filter == StockFilter::stopped && p.active()) continue;
        out.append(p);
    }
    return out;
}

std::optional<MProduct> byBarcode(const QList<MProduct>& products, const QString& code) {
    for (const MProduct& p : products)
        if (p.barcode() == code) return p;
    return std::nullopt;
}

// Picks the first device whose presence at server time is online, else the first device listed. It
// returns none when there are no devices.
std::optional<QString> _defaultDev(const MgrData& mgr) {
    const QList<DeviceView> devices = mgr.mirror().devices();
    if (devices.isEmpty()) return std::nullopt;
    const qint64 now = mgr.serverNow();
    for (const DeviceView& d : devices)
        if (d.presence(now) == Presence::online) return d.id();
    return devices.first().id();
}

QString unitLabel(const QString& unit) {
    return core::kUnits().value(unit, unit);
}

qint64 Cart::qtyOf(const QString& id) const {
    for (const Entry& e : _entries)
        if (e.id == id) return e.qty;
    return 0;
}

// Adding an id already in the cart raises that line's quantity. A new id is appended, so lines
// keep their insertion order.
void Cart::add(const QString& id, qint64 qty) {
    for (Entry& e : _entries)
        if (e.id == id) {
            e.qty += qty;
            return;
        }
    _entries.append(Entry{id, qty});
}

// A weighted line is removed whole. Any other line loses 1000 and is removed at zero or below, so
// 1500 becomes 500 and 500 is removed. An id not in the cart changes nothing.
void Cart::minus(const QString& id, bool weighted) {
    for (qsizetype i = 0; i < _entries.size(); ++i) {
        if (_entries[i].id != id) continue;
        if (!weighted) _entries[i].qty -= 1000;
        if (weighted || _entries[i].qty <= 0) _entries.removeAt(i);
        return;
    }
}

// The quantity is in thousandths and the integer division truncates toward zero. For example,
// price 2500 with qty 1500 gives 3750.
qint64 lineAmount(qint64 price, qint64 qty) {
    return price * qty / 1000;
}

// A line whose product is not in products adds nothing.
qint64 Cart::total(const QList<MProduct>& products) const {
    qint64 sum = 0;
    for (const Entry& e : _entries)
        for (const MProduct& p : products)
            if (p.id() == e.id) {
                sum += lineAmount(p.price(), e.qty);
                break;
            }
    return sum;
}

cloud::SaleOrderDoc Cart::order(const QString& pay, const QString& who) const {
    cloud::SaleOrderDoc doc{{}, pay, who};
    for (const Entry& e : _entries) doc.lines.append(cloud::SaleOrderLineDoc{e.id, e.qty});
    return doc;
}

// Comparison depends on order: the same lines in a different order are unequal.
bool Cart::operator==(const Cart& other) const {
    if (_entries.size() != other._entries.size()) return false;
    for (qsizetype i = 0; i < _entries.size(); ++i)
        if (_entries[i].id != other._entries[i].id || _entries[i].qty != other._entries[i].qty) return false;
    return true;
}

QList<MProduct> sellable(const QList<MProduct>& products) {
    QList<MProduct> out;
    for (const MProduct& p : products)
        if (p.active() && p.price() > 0) out.append(p);
    return out;
}

// With no product, only the given barcode is filled in. Zero cost and zero alert level show as
// empty fields. Commas are stripped from the formatted quantities because scaled would read a
// comma as a decimal point.
ProductForm ProductForm::from(const std::optional<MProduct>& product, const QString& barcode) {
    ProductForm f;
    if (!product) {
        f.barcode = barcode;
        return f;
    }
    f.name = product->name();
    f.barcode = product->barcode();
    f.price = _pounds(product->price());
    f.cost = product->cost() == 0 ? QString() : _pounds(product->cost());
    f.qty = core::fmtQty(product->qty(), product->weighted()).remove(u',');
    f.minStock = product->min() == 0 ? QString() : core::fmtQty(product->min()).remove(u',');
    f.unit = product->unit().isEmpty() ? QStringLiteral("piece") : product->unit();
    return f;
}

std::optional<QString> ProductForm::problem() const {
    if (name.trimmed().isEmpty()) return i18n::tr(QStringLiteral("اكتب اسم الصنف"));
    const std::optional<qint64> p = _toPiasters(price);
    if (!p || *p <= 0) return i18n::tr(QStringLiteral("اكتب سعر البيع"));
    return std::nullopt;
}

ValueMap ProductForm::upsertArgs(const std::optional<MProduct>& product) const {
    // An existing product keeps its id, and a new one sends an empty id. Cost and alert level are
    // none when empty or unreadable. The price falls back to 0, which problem() refuses
    // beforehand.
    cloud::ProductOrderDoc doc{product ? product->id() : QString(),
                               name.trimmed(),
                               toWestern(barcode.trimmed()),
                               _toPiasters(price).value_or(0),
                               _toPiasters(cost),
                               _toMilli(minStock),
                               unit,
                               weighted(),
                               std::nullopt,
                               std::nullopt};
    // Category and opening quantity are sent only when creating a product. An existing product's
    // quantity goes through adjustArgs instead.
    if (!product) {
        doc.categoryId = categoryId;
        doc.qty = _toMilli(qty);
    }
    return doc.toMap();
}

std::optional<ValueMap> ProductForm::adjustArgs(const MProduct& product) const {
    const std::optional<qint64> q = _toMilli(qty);
    // No count order is built when the quantity does not read or equals the current quantity.
    if (!q || *q == product.qty()) return std::nullopt;
    return cloud::StockCountDoc{product.id(), *q, i18n::tr(QStringLiteral("تعديل من الموبايل"))}.toMap();
}

}  // namespace manager
