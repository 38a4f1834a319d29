// Changes to the catalogue's master data and the numbering of new PLUs and internal barcodes.
// Every change is written first and reaches memory only once the write has succeeded.
#include "core/bidi_text.h"
#include "core/i18n.h"
#include "core/ids.h"
#include "core/figure_refusal.h"
#include "core/quantity.h"
#include "core/scale_barcode.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/lenient.h"
#include "mireld/filter.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_finder.h"
#include "platform/clock.h"
#include "services/catalog/catalog.h"
#include "services/errors/engine_error.h"
#include "services/settings/app_settings.h"
#include "services/store_names.h"

#include <QSet>
#include <algorithm>
#include <memory>

namespace services {

using data::Category;
using data::Customer;
using data::Product;
using data::Promo;
using data::Supplier;

namespace {

using stores::kProducts;

// Expiry batches whose productId is one of a set.
class ProductIn final : public mireld::Filter {
  public:
    explicit ProductIn(QSet<QString> ids) : _ids(std::move(ids)) {}
    // Only the record's productId field is read; a record whose productId is missing or not text
    // never matches, so it is never removed by the purge.
    bool matchesRecord(const mireld::Value&, const mireld::Value& value) const override {
        const mireld::Value id = value[u"productId"];
        return id.isText() && _ids.contains(id.asText());
    }
    QString toString() const override { return QStringLiteral("productId in purged set"); }

  private:
    QSet<QString> _ids;
};

// The counter n of record key of store seq; 0 when the record or n is absent.
qint64 counter(data::Db& db, const QString& key) {
    // No record under the key gives 0, so the first number handed out is 1.
    const auto record = data::dbGet(db.main(), data::st(stores::kSeq), key);
    // A negative counter (never written by this program) would number with a minus sign.
    return record ? std::max<qint64>(0, data::_i(record->value(u"n"))) : 0;
}

// Overwrites the whole record with just the counter n, keeping the last number handed out.
void storeCounter(data::Db& db, const QString& key, qint64 n) {
    data::dbPut(db.main(), data::st(stores::kSeq), key, mireld::ValueMap{{"n", n}});
}

}  // namespace

namespace {

// A name as it is kept: without the direction overrides that could make it print as another
// text, and refused beyond the longest name a receipt, a label or a list can show.
QString keptName(const QString& name) {
    // Overrides are removed before the length check, so the limit counts only the characters that
    // are kept.
    const QString kept = core::withoutBidiOverrides(name);
    if (kept.size() > Catalog::kMaxNameLength)
        throw EngineError(i18n::trf(QStringLiteral("الاسم طويل قوي — الحد {0} حرف"), {Catalog::kMaxNameLength}));
    return kept;
}

// Holds the figures a promotion's kind uses above zero (nothing or less would sell the goods for
// nothing, or list a promotion that never applies) and to their limits: a rate to 100 %, money
// to the money limit, a quantity to one line's most. Throws EngineError with the first one out.
void checkPromoFigures(const Promo& p) {
    const QString rateAbove = i18n::tr(QStringLiteral("نسبة الخصم ماتزيدش عن 100%"));
    // A buy-x-get-y promotion is checked on its quantities and getPct alone; its value and
    // threshold are not looked at.
    if (p.type == u"buy_x_get_y") {
        if (p.buyQty < 1 || p.getQty < 1) throw EngineError(i18n::tr(QStringLiteral("اكتب كميات العرض")));
        refuseWith(core::qtyRefusal(p.buyQty));
        refuseWith(core::qtyRefusal(p.getQty));
        // getPct and the rate kinds' value are refused above 10000, with the message for more than
        // 100 %.
        if (p.getPct > 10000) throw EngineError(rateAbove);
        return;
    }
    if (p.value <= 0) throw EngineError(i18n::tr(QStringLiteral("اكتب قيمة العرض أكبر من صفر")));
    // These two kinds hold a rate in value; every other kind holds money and goes to the money
    // limit.
    if (p.type == u"percent_off" || p.type == u"invoice_threshold") {
        if (p.value > 10000) throw EngineError(rateAbove);
    } else {
        refuseWith(core::moneyRefusal(p.value));
    }
    // Only invoice_threshold reads threshold, so the other kinds may carry any figure there.
    if (p.type != u"invoice_threshold") return;
    if (p.threshold <= 0) throw EngineError(i18n::tr(QStringLiteral("اكتب حد الفاتورة أكبر من صفر")));
    refuseWith(core::moneyRefusal(p.threshold));
}

}  // namespace

Product Catalog::saveProduct(Product product) {
    // keptName throws before anything is written, so a refused name leaves both the database and
    // memory untouched.
    product.name = keptName(product.name);
    product.updatedAt = _clock.nowMs();
    data::dbPut(_db.main(), data::st(kProducts), product.id, product.toMap());
    _products.insert(product.id, product);
    // Only this id is passed. The index skips it when its indexed fields are unchanged, and a
    // newly added product is picked up as a new slot.
    _index.update({product.id});
    emit changed();
    return product;
}

void Catalog::saveProducts(QList<Product> list, QList<Category> categories) {
    // Every name is checked before the transaction, so one name that is too long refuses the whole
    // batch. All products share one updatedAt.
    const qint64 now = _clock.nowMs();
    for (Category& c : categories) c.name = keptName(c.name);
    for (Product& p : list) {
        p.name = keptName(p.name);
        p.updatedAt = now;
    }
    _db.main().transaction([&](mireld::MireldTransaction& txn) {
        for (const Category& c : std::as_const(categories))
            data::dbPut(txn, data::st(stores::kCategories), c.id, c.toMap());
        for (const Product& p : std::as_const(list)) data::dbPut(txn, data::st(kProducts), p.id, p.toMap());
    });
    for (const Category& c : std::as_const(categories)) _categories.insert(c.id, c);
    QStringList ids;
    ids.reserve(list.size());
    for (const Product& p : std::as_const(list)) {
        ids.append(p.id);
        _products.insert(p.id, p);
    }
    // A single update with every id: products new to the map join the name order in one merge.
    _index.update(ids);
    emit changed();
}

// Nothing is removed. The product is saved as inactive, so it keeps its barcodes and PLU in the
// index. An unknown id does nothing.
void Catalog::deleteProduct(const QString& id) {
    const Product* held = _products.find(id);
    if (!held) return;
    Product stopped = *held;
    stopped.active = false;
    saveProduct(std::move(stopped));
}

void Catalog::purgeProducts(const QStringList& ids) {
    // The set drops repeated ids. Each product, its record in the levels store and its expiry
    // batches go in one transaction.
    const QSet<QString> purged(ids.cbegin(), ids.cend());
    _db.main().transaction([&](mireld::MireldTransaction& txn) {
        for (const QString& id : purged) {
            data::dbDel(txn, data::st(kProducts), id);
            data::dbDel(txn, data::st(stores::kLevels), id);
        }
        data::st(stores::kBatches)
            .remove(txn, mireld::MireldFinder(std::make_shared<ProductIn>(purged)));
    });
    // A full reload follows, because the map loses entries and the index can only catch up with a
    // rebuild.
    load();
}

void Catalog::saveCategory(const Category& given) {
    Category category = given;
    category.name = keptName(category.name);
    data::dbPut(_db.main(), data::st(stores::kCategories), category.id, category.toMap());
    _categories.insert(category.id, category);
    emit changed();
}

void Catalog::deleteCategory(const QString& id) {
    data::dbDel(_db.main(), data::st(stores::kCategories), id);
    _categories.remove(id);
    QStringList moved;
    // The ids are gathered first so the map is not changed while it is walked.
    for (const auto& e : _products)
        if (e.value.categoryId == id) moved.append(e.key);
    for (const QString& productId : std::as_const(moved)) {
        Product p = _products.value(productId);
        p.categoryId.clear();
        // Each product is written on its own, outside a transaction. The index is left alone,
        // since categoryId is not among its fields and search reads the category from the map.
        data::dbPut(_db.main(), data::st(kProducts), p.id, p.toMap());
        _products.insert(productId, std::move(p));
    }
    emit changed();
}

void Catalog::savePromo(const Promo& promo) {
    // The figures are checked before the write, so an EngineError leaves the promotion unsaved.
    checkPromoFigures(promo);
    data::dbPut(_db.main(), data::st(stores::kPromos), promo.id, promo.toMap());
    _promos.insert(promo.id, promo);
    emit changed();
}

void Catalog::deletePromo(const QString& id) {
    data::dbDel(_db.main(), data::st(stores::kPromos), id);
    _promos.remove(id);
    emit changed();
}

void Catalog::saveCustomer(const Customer& given) {
    Customer customer = given;
    customer.name = keptName(customer.name);
    data::dbPut(_db.main(), data::st(stores::kCustomers), customer.id, customer.toMap());
    _customers.insert(customer.id, customer);
    emit changed();
}

void Catalog::saveSupplier(const Supplier& given) {
    Supplier supplier = given;
    supplier.name = keptName(supplier.name);
    data::dbPut(_db.main(), data::st(stores::kSuppliers), supplier.id, supplier.toMap());
    _suppliers.insert(supplier.id, supplier);
    emit changed();
}

Customer Catalog::newCustomer() const {
    const qint64 now = _clock.nowMs();
    return Customer{.id = core::uuidV7(now), .createdAt = now};
}

QString Catalog::newId() const {
    return core::uuidV7(_clock.nowMs());
}

// The name is not checked here; keptName applies only when the product is saved. The tax rate is
// 1500 when the settings' country is "sa", and 0 otherwise.
Product Catalog::newProduct(const QString& name) const {
    const qint64 now = _clock.nowMs();
    return Product{.id = core::uuidV7(now),
                   .name = name,
                   .taxRateBps = _settings.country() == u"sa" ? 1500 : 0,
                   .createdAt = now,
                   .updatedAt = now};
}

std::optional<QString> Catalog::barcodeOwner(const QString& code, const QString& exceptId) const {
    // The code is looked up exactly as given, with no padding, unlike the PLU lookup below.
    const auto id = _index.barcodes().constFind(code);
    // No owner is reported when the code is free or when it belongs to exceptId, the product being
    // edited.
    if (id == _index.barcodes().cend() || *id == exceptId) return std::nullopt;
    const Product* p = _products.find(*id);
    if (!p) return std::nullopt;
    return p->name;
}

std::optional<QString> Catalog::pluOwner(const QString& plu, const QString& exceptId) const {
    if (plu.isEmpty()) return std::nullopt;
    // The key is padded, so "42" and "00042" count as the same PLU.
    const auto id = _index.plus().constFind(pluKeyOf(plu));
    if (id == _index.plus().cend() || *id == exceptId) return std::nullopt;
    const Product* p = _products.find(*id);
    if (!p) return std::nullopt;
    return p->name;
}

QString Catalog::nextPlu() {
    return nextPlus(1).constFirst();
}

QStringList Catalog::nextPlus(int count) {
    const QString key = QStringLiteral("plu");
    // For example, a stored counter of 41 gives "00042"; if "00042" is already in the index, it
    // gives "00043". Numbers increase strictly, so one call never repeats a PLU.
    qint64 n = counter(_db, key);
    QStringList out;
    while (out.size() < count) {
        QString candidate;
        do {
            ++n;
            candidate = QStringLiteral("%1").arg(n, 5, 10, QChar(u'0'));
        } while (_index.plus().contains(candidate));
        out.append(candidate);
    }
    // The counter keeps the last number tried. A count of zero or less writes nothing and returns
    // an empty list.
    if (count > 0) storeCounter(_db, key, n);
    return out;
}

QString Catalog::nextInternalBarcode() {
    const QString key = QStringLiteral("barcode");
    qint64 n = counter(_db, key);
    QString candidate;
    do {
        ++n;
        // For n = 1 the head is "299000000001". left(9) keeps at most nine digits of n, and the
        // check digit makes the code 13 characters long.
        const QString head = QStringLiteral("299") + QStringLiteral("%1").arg(n, 9, 10, QChar(u'0')).left(9);
        candidate = head + QString::number(*core::ean13CheckDigit(head));
    } while (_index.barcodes().contains(candidate));
    storeCounter(_db, key, n);
    return candidate;
}

}  // namespace services
