#include "services/catalog/catalog.h"

#include "core/arabic_search.h"
#include "core/digits.h"
#include "core/money_limit.h"
#include "core/quantity.h"
#include "core/rounding.h"
#include "core/scale_barcode.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/lenient.h"
#include "mireld/mireld_record_snapshot.h"
#include "platform/clock.h"
#include "services/settings/app_settings.h"
#include "services/store_names.h"

#include <QDebug>
#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>

namespace services {

using data::Category;
using data::Customer;
using data::Product;
using data::Promo;
using data::Supplier;
using mireld::ValueMap;

namespace {

// From this many products the load builds their index on a worker; below it a thread costs
// more than it saves.
constexpr qsizetype kIndexOnWorkerFrom = 2000;

// A stored record's id as every record type reads it.
QString idOf(const ValueMap& m) {
    return data::_s(m[u"id"]);
}

// Each record is read straight from the store's snapshot, with no list of maps between.
template <typename T>
void loadRecords(data::Db& db, const QString& store, CatalogMap<T>& into) {
    const auto rows = data::st(store).find(db.main());
    into.reserve(qsizetype(rows.size()));
    for (const auto& row : rows) {
        T item = T::fromMap(row.value().asMap());
        if (item.id.isEmpty()) {
            qWarning().noquote() << "catalogue: skipped a record of" << store << "without an id";
            continue;
        }
        const QString id = item.id;
        into.insert(id, std::move(item));
    }
}

// key -> integer amount of a derived store; amounts are read leniently (a real rounds).
void loadAmounts(data::Db& db, const QString& store, const char* amountKey, CatalogMap<qint64>& into,
                 const char* secondKey = nullptr, CatalogMap<qint64>* second = nullptr) {
    const auto rows = data::st(store).find(db.main());
    into.reserve(qsizetype(rows.size()));
    const QString amount = QString::fromLatin1(amountKey);
    const QString other = secondKey ? QString::fromLatin1(secondKey) : QString();
    for (const auto& row : rows) {
        const ValueMap& m = row.value().asMap();
        const QString id = idOf(m);
        if (id.isEmpty()) {
            qWarning().noquote() << "catalogue: skipped a record of" << store << "without an id";
            continue;
        }
        into.insert(id, data::_i(m[amount]));
        if (second) second->insert(id, data::_i(m[other]));
    }
}

}  // namespace

Catalog::Catalog(data::Db& db, AppSettings& settings, const platform::Clock& clock, QObject* parent)
    : QObject(parent), _db(db), _settings(settings), _clock(clock) {}

Catalog::~Catalog() = default;

void Catalog::load() {
    // Everything is read into fresh maps first: a failed read leaves the catalogue whole, and
    // nothing ever sees one map of the new load beside another of the old.
    CatalogMap<Product> nextProducts;
    CatalogMap<Category> nextCategories;
    CatalogMap<Promo> nextPromos;
    CatalogMap<Customer> nextCustomers;
    CatalogMap<Supplier> nextSuppliers;
    CatalogMap<qint64> nextLevels, nextCustBalances, nextCustPoints, nextSupBalances;
    loadRecords(_db, stores::kProducts, nextProducts);

    // The index of a supermarket's products costs as much as reading all the other stores: it
    // is built on a worker meanwhile, over the new products, which nothing else touches until
    // the worker is joined.
    CatalogIndex nextIndex(nextProducts);
    std::exception_ptr indexFailed;
    std::jthread indexer;  // joined on every way out, an error of the reads below included
    if (nextProducts.size() >= kIndexOnWorkerFrom) {
        try {
            indexer = std::jthread([&] {
                try {
                    nextIndex.update();
                } catch (...) {
                    indexFailed = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            // No thread to spare: built below.
        }
    }
    loadRecords(_db, stores::kCategories, nextCategories);
    loadRecords(_db, stores::kPromos, nextPromos);
    loadRecords(_db, stores::kCustomers, nextCustomers);
    loadRecords(_db, stores::kSuppliers, nextSuppliers);
    loadAmounts(_db, stores::kLevels, "qty", nextLevels);
    loadAmounts(_db, stores::kCustBal, "bal", nextCustBalances, "points", &nextCustPoints);
    loadAmounts(_db, stores::kSupBal, "bal", nextSupBalances);

    if (indexer.joinable()) {
        indexer.join();
        if (indexFailed) std::rethrow_exception(indexFailed);
    } else {
        nextIndex.update();
    }

    _products.swap(nextProducts);
    _categories.swap(nextCategories);
    _promos.swap(nextPromos);
    _customers.swap(nextCustomers);
    _suppliers.swap(nextSuppliers);
    _levels.swap(nextLevels);
    _custBalances.swap(nextCustBalances);
    _custPoints.swap(nextCustPoints);
    _supBalances.swap(nextSupBalances);
    _index.adopt(std::move(nextIndex));
    emit changed();
}

namespace {
// The balances above 0, each within the money limit: one stored past it (by an older build)
// spoils its own figure, left out here, never the total. Sums of balances within the limit
// cannot pass 64 bits for any number of parties a shop has.
template <typename Balances>
qint64 owedWithinTheLimit(const Balances& balances) {
    qint64 sum = 0;
    for (const auto& e : balances)
        if (e.value > 0 && core::withinMoneyLimit(e.value)) sum += e.value;
    return sum;
}
}  // namespace

qint64 Catalog::totalReceivables() const {
    return owedWithinTheLimit(_custBalances);
}

qint64 Catalog::totalPayables() const {
    return owedWithinTheLimit(_supBalances);
}

std::optional<qint64> Catalog::stockValueAtCost() const {
    qint64 sum = 0;
    for (const auto& e : _products) {
        const qint64 level = levelOf(e.key);
        if (level <= 0) continue;
        const std::optional<qint64> value = valueAtCost(level, e.value.cost);
        const std::optional<qint64> after = value ? core::addAmounts(sum, *value) : std::nullopt;
        if (!after) return std::nullopt;
        sum = *after;
    }
    return sum;
}

std::optional<qint64> Catalog::valueAtCost(qint64 level, qint64 cost) {
    if (!core::withinLineQty(level) || !core::withinMoneyLimit(cost)) return std::nullopt;
    // Within both limits the product is at most 10^18: it fits.
    return core::lineGross(cost, level);
}

namespace {
template <typename T>
void sortByName(QList<T>& list) {
    std::stable_sort(list.begin(), list.end(), [](const T& a, const T& b) { return a.name < b.name; });
}
}  // namespace

QList<Product> Catalog::lowStock() const {
    QList<Product> out;
    for (const auto& e : _products) {
        const Product& p = e.value;
        if (p.active && p.minStock > 0 && levelOf(e.key) <= p.minStock) out.append(p);
    }
    sortByName(out);
    return out;
}

QList<Product> Catalog::activeProducts() const {
    QList<Product> out;
    out.reserve(_products.size());
    for (const auto& e : _products)
        if (e.value.active) out.append(e.value);
    return out;
}

QList<Category> Catalog::categoryList() const {
    QList<Category> out;
    out.reserve(_categories.size());
    for (const auto& e : _categories) out.append(e.value);
    std::stable_sort(out.begin(), out.end(), [](const Category& a, const Category& b) {
        return a.sort != b.sort ? a.sort < b.sort : a.name < b.name;
    });
    return out;
}

QList<Promo> Catalog::livePromos() const {
    const qint64 now = _clock.nowMs();
    QList<Promo> out;
    for (const auto& e : _promos) {
        const Promo& p = e.value;
        if (p.liveAt(now)) out.append(p);
    }
    return out;
}

void Catalog::applyPosting(const PostingChange& change) {
    for (const auto& [productId, level] : change.levels) _levels.insert(productId, level);
    QStringList touched;
    for (const Product& product : change.products) {
        touched.append(product.id);
        _products.insert(product.id, product);
    }
    if (!touched.isEmpty()) _index.update(touched);
    if (change.customer) {
        _custBalances.insert(change.customer->id, change.customer->balance);
        _custPoints.insert(change.customer->id, change.customer->points);
    }
    if (change.supplier) _supBalances.insert(change.supplier->id, change.supplier->balance);
    emit changed();
}

std::optional<ScanResult> Catalog::scan(const QString& typed) const {
    const QString code = core::toWesternDigits(typed).trimmed();
    if (code.isEmpty()) return std::nullopt;

    if (const auto id = _index.barcodes().constFind(code); id != _index.barcodes().cend()) {
        const Product* p = _products.find(*id);
        // A missing or stopped product does not end the scan: the code may still be a scale label.
        if (p && p->active) {
            const bool carton = code == p->cartonBarcode && p->packSize > 0 && code != p->barcode;
            return ScanResult{*p, carton ? p->packSize : 1000, false};
        }
    }

    const auto label =
        core::parseScaleBarcode(code, _settings.scalePricePrefix(), _settings.scaleWeightPrefix());
    if (!label) return std::nullopt;
    const auto id = _index.plus().constFind(label->plu);
    if (id == _index.plus().cend()) return std::nullopt;
    const Product* p = _products.find(*id);
    if (!p || !p->active) return std::nullopt;
    if (label->isPrice) {
        if (p->price < 1) return std::nullopt;
        return ScanResult{*p, core::roundHalfUp(qint64(label->value) * 1000, p->price), true};
    }
    return ScanResult{*p, label->value, true};
}

QList<Customer> Catalog::searchCustomers(const QString& text) const {
    const QString needle = core::normalizeArabic(text);
    QList<Customer> out;
    for (const auto& e : _customers) {
        const Customer& c = e.value;
        if (!c.active) continue;
        if (needle.isEmpty() || core::normalizeArabic(QString(c.name + u' ' + c.phone)).contains(needle))
            out.append(c);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Customer& a, const Customer& b) { return a.name < b.name; });
    return out;
}

}  // namespace services
