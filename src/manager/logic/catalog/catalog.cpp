/*
 * Holds the stock and cart logic of the manager phone on top of the core money and quantity
 * readers. The stock node becomes products sorted by name, which are filtered, searched by barcode
 * and checked for sale. The cart keeps product ids with quantities in thousandths, and its total
 * is added up in core::Wide. ProductForm moves a product into text fields, problem() checks them
 * and names the first field that does not read, and upsertArgs or adjustArgs then build the order
 * maps.
 */
#include "manager/logic/catalog/catalog.h"

#include "core/constants.h"
#include "core/figure_refusal.h"
#include "core/i18n.h"
#include "core/money.h"
#include "core/rounding.h"
#include "manager/logic/hub/hub.h"

#include <algorithm>

namespace manager {

using mireld::Value;
using mireld::ValueMap;

namespace {

// A quantity typed on the form, read as the counter reads it; one leading "-" is kept, so a
// shortfall typed is sent and refused by the till in its own words rather than dropped unsaid.
std::optional<qint64> typedQty(const QString& text) {
    const QString t = text.trimmed();
    // Text without a leading minus goes straight to core::parseQty. Otherwise the rest is parsed
    // and negated, so "-3" gives minus the value of "3".
    if (!t.startsWith(u'-')) return core::parseQty(t);
    const std::optional<qint64> q = core::parseQty(QStringView(t).mid(1));
    return q ? std::optional<qint64>(-*q) : std::nullopt;
}

}  // namespace

// For example, 1200 gives "12", 1205 gives "12.05" and -5 gives "-0.05".
QString _pounds(qint64 piasters) {
    if (piasters % 100 == 0) return QString::number(piasters / 100);
    const QString sign = piasters < 0 ? QStringLiteral("-") : QString();
    const quint64 a = piasters < 0 ? quint64(0) - quint64(piasters) : quint64(piasters);
    return sign + QString::number(a / 100) + u'.' + QStringLiteral("%1").arg(a % 100, 2, 10, QChar(u'0'));
}

QColor MProduct::color() const {
    if (out()) return QColor(0xDC, 0x26, 0x26);
    if (low()) return QColor(0xF5, 0x9E, 0x0B);
    return QColor(0x16, 0xA3, 0x4A);
}

QList<MProduct> _products(const ValueMap& stock) {
    QList<MProduct> out;
    out.reserve(stock.size());
    for (const auto& e : stock) out.append(MProduct(cloud::productIdOfKey(e.key), asMap(e.value)));
    std::stable_sort(out.begin(), out.end(), [](const MProduct& a, const MProduct& b) { return a.name() < b.name(); });
    return out;
}

QList<MProduct> visibleProducts(const QList<MProduct>& products, const QString& search, StockFilter filter) {
    // Search digits are converted to ASCII before the case-sensitive match on name or barcode.
    const QString q = core::toWesternDigits(search.trimmed());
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

void Cart::add(const QString& id, qint64 qty) {
    for (Entry& e : _entries)
        if (e.id == id) {
            e.qty += qty;
            return;
        }
    _entries.append(Entry{id, qty});
}

void Cart::minus(const QString& id, bool weighted) {
    for (qsizetype i = 0; i < _entries.size(); ++i) {
        if (_entries[i].id != id) continue;
        // A non-weighted line drops by 1000 and is removed at zero or below. A weighted line is
        // removed at once.
        if (!weighted) _entries[i].qty -= 1000;
        if (weighted || _entries[i].qty <= 0) _entries.removeAt(i);
        return;
    }
}

qint64 Cart::total(const QList<MProduct>& products) const {
    // Each line is added as a core::Wide value, and heldTo64 narrows the sum once at the end.
    core::Wide sum = 0;
    for (const Entry& e : _entries)
        for (const MProduct& p : products)
            if (p.id() == e.id) {
                sum += core::wideLineAmount(p.price(), e.qty);
                break;
            }
    return core::heldTo64(sum);
}

cloud::SaleOrderDoc Cart::order(const QString& pay, const QString& who) const {
    cloud::SaleOrderDoc doc{{}, pay, who};
    for (const Entry& e : _entries) doc.lines.append(cloud::SaleOrderLineDoc{e.id, e.qty});
    return doc;
}

bool Cart::operator==(const Cart& other) const {
    if (_entries.size() != other._entries.size()) return false;
    for (qsizetype i = 0; i < _entries.size(); ++i)
        if (_entries[i].id != other._entries[i].id || _entries[i].qty != other._entries[i].qty) return false;
    return true;
}

QList<MProduct> sellable(const QList<MProduct>& products) {
    QList<MProduct> out;
    // A product is sellable only when it is active and its price is positive.
    for (const MProduct& p : products)
        if (p.active() && p.price() > 0) out.append(p);
    return out;
}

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

// A missing name or a price that is not positive refuses the form first. Then the cost's refusal
// text from readField is returned if it has one. Empty fields are accepted.
std::optional<QString> ProductForm::problem(bool isNew) const {
    if (name.trimmed().isEmpty()) return i18n::tr(QStringLiteral("اكتب اسم الصنف"));
    const std::optional<qint64> p = core::parseMoney(price);
    if (!p || *p <= 0) return i18n::tr(QStringLiteral("اكتب سعر البيع"));
    // A cost, a quantity or an alert level that does not read is said, naming its field, and
    // nothing is sent: it is never left out unsaid.
    if (const QString why =
            core::readField(core::Reader::Money, cost, i18n::tr(QStringLiteral("التكلفة"))).refusal;
        !why.isEmpty())
        return why;
    // The quantity field is named differently for a new product and for a stock count, so the
    // refusal names the field the user sees.
    const QString qtyLabel = isNew ? QStringLiteral("الكمية الموجودة") : QStringLiteral("الرصيد الفعلي");
    for (const auto& [text, label] :
         {std::pair{qty, qtyLabel}, std::pair{minStock, QStringLiteral("نبّهني لما يوصل")}})
        if (!text.trimmed().isEmpty() && !typedQty(text)) return core::unreadFigure(i18n::tr(label));
    return std::nullopt;
}

ValueMap ProductForm::upsertArgs(const std::optional<MProduct>& product) const {
    // The alert level is read through typedQty, so a leading minus is kept. Category and opening
    // quantity are sent only when creating a product.
    cloud::ProductOrderDoc doc{product ? product->id() : QString(),
                               name.trimmed(),
                               core::toWesternDigits(barcode.trimmed()),
                               core::parseMoney(price).value_or(0),
                               core::parseMoney(cost),
                               typedQty(minStock),
                               unit,
                               weighted(),
                               std::nullopt,
                               std::nullopt};
    if (!product) {
        doc.categoryId = categoryId;
        doc.qty = typedQty(qty);
    }
    return doc.toMap();
}

std::optional<ValueMap> ProductForm::adjustArgs(const MProduct& product) const {
    const std::optional<qint64> q = typedQty(qty);
    // No count order is built when the quantity does not read or equals the current quantity.
    if (!q || *q == product.qty()) return std::nullopt;
    return cloud::StockCountDoc{product.id(), *q, i18n::tr(QStringLiteral("تعديل من الموبايل"))}.toMap();
}

}  // namespace manager
