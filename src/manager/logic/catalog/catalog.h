#pragma once
// The shop computer's catalogue as the phone sees it: a product of the cloud stock mirror read
// leniently, the owner's typed numbers read as the counter reads them, and the selling tab's
// cart. Pure: no widgets and no cloud.
#include "mireld/value.h"
#include "services/sync/vocabulary/cloud_documents.h"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

namespace manager {

class MgrData;

// The owner's typed money and quantities are read as the counter reads them (core::parseMoney,
// core::parseQty; the product form keeps a quantity's leading "-" for the till to refuse), and a
// line's amount is worked out as the counter's (core/rounding.h).
//
// An amount as the owner types it: "12" for 1200, "12.50" for 1250, "0.05" for 5.
QString _pounds(qint64 piasters);

// One row of stock/<dev> as the phone shows it: the product's id (its key decoded) and its
// stock document.
class MProduct {
  public:
    MProduct(QString id, cloud::StockDoc doc) : _id(std::move(id)), _doc(std::move(doc)) {}
    // A row as the cloud holds it, read leniently.
    MProduct(QString id, const mireld::ValueMap& record) : MProduct(std::move(id), cloud::StockDoc::fromMap(record)) {}

    const QString& id() const { return _id; }
    const cloud::StockDoc& doc() const { return _doc; }
    const QString& name() const { return _doc.name; }
    const QString& barcode() const { return _doc.barcode; }
    const QString& unit() const { return _doc.unit; }
    qint64 price() const { return _doc.price; }
    qint64 cost() const { return _doc.cost; }
    qint64 qty() const { return _doc.level; }
    qint64 min() const { return _doc.minStock; }
    bool weighted() const { return _doc.weighted; }
    bool active() const { return _doc.active; }
    bool out() const { return qty() < 1; }
    bool low() const { return !out() && min() > 0 && qty() <= min(); }
    QColor color() const;

  private:
    QString _id;
    cloud::StockDoc _doc;
};

// One product per entry of a stock map (its key decoded into the product id), by name (plain code-unit order).
QList<MProduct> _products(const mireld::ValueMap& stock);
// The products a search and a filter (0 all, 1 low, 2 out, 3 stopped) leave visible: the query
// is trimmed and made western, then found inside the name or the barcode.
enum class StockFilter { all = 0, low = 1, out = 2, stopped = 3 };
QList<MProduct> visibleProducts(const QList<MProduct>& products, const QString& search, StockFilter filter);
// The first product whose barcode is exactly code.
std::optional<MProduct> byBarcode(const QList<MProduct>& products, const QString& code);
// The first device online at the server's time, else the first device; none without devices.
std::optional<QString> _defaultDev(const MgrData& mgr);
// The unit key's label, or the key itself.
QString unitLabel(const QString& unit);

// The selling tab's cart: product id to thousandths, in the order products were first added.
class Cart {
  public:
    struct Entry {
        QString id;
        qint64 qty = 0;
    };

    const QList<Entry>& entries() const { return _entries; }
    bool isEmpty() const { return _entries.isEmpty(); }
    int count() const { return int(_entries.size()); }
    qint64 qtyOf(const QString& id) const;
    // Grows the product's entry (one unit when no quantity is given); a new one goes last.
    void add(const QString& id, qint64 qty = 1000);
    // Plus one unit.
    void plus(const QString& id) { add(id); }
    // A weighed entry goes; another shrinks by one unit and goes at 0 or less.
    void minus(const QString& id, bool weighted);
    void clear() { _entries.clear(); }
    // The phone's estimate: the sum of each entry's line amount, rounded as the counter rounds
    // it; an entry whose product is not among the sellable ones counts 0.
    qint64 total(const QList<MProduct>& sellable) const;
    // The sale order of this cart, its lines in cart order, paid by pay (a payment key) and
    // sold by who.
    cloud::SaleOrderDoc order(const QString& pay, const QString& who) const;
    bool operator==(const Cart& other) const;

  private:
    QList<Entry> _entries;
};

// The sellable products: on sale and priced above 0.
QList<MProduct> sellable(const QList<MProduct>& products);

// The product editor's six texts, unit and category, and the commands a save sends.
struct ProductForm {
    QString name;
    QString barcode;
    QString price;
    QString cost;
    QString qty;
    QString minStock;
    QString unit = QStringLiteral("piece");
    std::optional<QString> categoryId;

    // The texts an opening starts from: empty for a new product (but the barcode given),
    // the product's values for an existing one.
    static ProductForm from(const std::optional<MProduct>& product, const QString& barcode = {});
    bool weighted() const { return unit == u"kg"; }
    // "Enter the product name" or "Enter the selling price" when the form cannot be sent, or
    // the words naming a cost, a quantity (of a new product with isNew, else the stock counted)
    // or an alert level that does not read.
    std::optional<QString> problem(bool isNew = true) const;
    // upsert_product's arguments: a cost or alert level only when its text is a number, the
    // category and the opening quantity only for a new product.
    mireld::ValueMap upsertArgs(const std::optional<MProduct>& product) const;
    // adjust_stock's arguments after a saved edit, when the quantity text is a number other
    // than the recorded stock.
    std::optional<mireld::ValueMap> adjustArgs(const MProduct& product) const;
};

}  // namespace manager
