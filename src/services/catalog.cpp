/*
 * Keeps the shop's master data in memory: load reads each main-database store into fresh maps,
 * swaps them all in, reindexes and emits changed once. Derived amounts (levels, balances, points)
 * are read as integers keyed by id. The other methods compute only from the loaded maps: owed
 * totals, stock value at cost, and filtered, ordered product, category and promotion lists.
 */
#include "services/catalog.h"

#include "core/rounding.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/lenient.h"
#include "platform/clock.h"
#include "services/app_settings.h"

#include <QDebug>
#include <algorithm>

namespace services {

using data::Category;
using data::Customer;
using data::Product;
using data::Promo;
using data::Supplier;
using mireld::ValueMap;

namespace {

// A stored record's id as every record type reads it.
QString idOf(const ValueMap& m) {
    return data::_s(m[u"id"]);
}

template <typename T>
void loadRecords(data::Db& db, const char* store, CatalogMap<T>& into) {
    const QList<ValueMap> rows = data::dbAll(db.main(), data::st(QString::fromLatin1(store)));
    // into is filled in place; load hands in fresh maps, so a throw part way leaves only a
    // discarded partial map.
    into.reserve(rows.size());
    for (const ValueMap& m : rows) {
        T item = T::fromMap(m);
        // A record without an id is skipped with a warning rather than stored under an empty key.
        if (item.id.isEmpty()) {
            qWarning().noquote() << "catalogue: skipped a record of" << store << "without an id";
            continue;
        }
        const QString id = item.id;
        into.insert(id, std::move(item));
    }
}

// key -> integer amount of a derived store; amounts are read leniently (a real rounds).
void loadAmounts(data::Db& db, const char* store, const char* amountKey, CatalogMap<qint64>& into,
                 const char* secondKey = nullptr, CatalogMap<qint64>* second = nullptr) {
    const QList<ValueMap> rows = data::dbAll(db.main(), data::st(QString::fromLatin1(store)));
    into.reserve(rows.size());
    const QString amount = QString::fromLatin1(amountKey);
    const QString other = secondKey ? QString::fromLatin1(secondKey) : QString();
    for (const ValueMap& m : rows) {
        const QString id = idOf(m);
        if (id.isEmpty()) {
            qWarning().noquote() << "catalogue: skipped a record of" << store << "without an id";
            continue;
        }
        into.insert(id, data::_i(m[amount]));
        // Only cust_bal passes a second map, so a customer's points come from the same row as its
        // balance and share its id.
        if (second) second->insert(id, data::_i(m[other]));
    }
}

}  // namespace

Catalog::Catalog(data::Db& db, AppSettings& settings, QObject* parent)
    : QObject(parent), _db(db), _settings(settings) {}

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
    loadRecords(_db, "products", nextProducts);
    loadRecords(_db, "categories", nextCategories);
    loadRecords(_db, "promos", nextPromos);
    loadRecords(_db, "customers", nextCustomers);
    loadRecords(_db, "suppliers", nextSuppliers);
    loadAmounts(_db, "levels", "qty", nextLevels);
    loadAmounts(_db, "cust_bal", "bal", nextCustBalances, "points", &nextCustPoints);
    loadAmounts(_db, "sup_bal", "bal", nextSupBalances);

    // The swaps start only once every read succeeded; afterwards the next maps hold the old
    // contents and are dropped on return.
    products.swap(nextProducts);
    categories.swap(nextCategories);
    promos.swap(nextPromos);
    customers.swap(nextCustomers);
    suppliers.swap(nextSuppliers);
    levels.swap(nextLevels);
    custBalances.swap(nextCustBalances);
    custPoints.swap(nextCustPoints);
    supBalances.swap(nextSupBalances);
    // _reindex runs after products is swapped in, so it sees the new maps; changed comes last so
    // listeners see maps and indexes of one load.
    _reindex();
    emit changed();
}

qint64 Catalog::totalReceivables() const {
    qint64 sum = 0;
    for (const auto& e : custBalances)
        if (e.value > 0) sum += e.value;
    return sum;
}

qint64 Catalog::totalPayables() const {
    qint64 sum = 0;
    for (const auto& e : supBalances)
        if (e.value > 0) sum += e.value;
    return sum;
}

qint64 Catalog::stockValueAtCost() const {
    qint64 sum = 0;
    for (const auto& e : products) {
        const qint64 level = levelOf(e.key);
        // A level of 2500 at cost 121 gives roundHalfUp(302500, 1000) = 303.
        if (level > 0) sum += core::roundHalfUp(level * e.value.cost, 1000);
    }
    return sum;
}

namespace {
template <typename T>
void sortByName(QList<T>& list) {
    // stable_sort keeps map order among equal names.
    std::stable_sort(list.begin(), list.end(), [](const T& a, const T& b) { return a.name < b.name; });
}
}  // namespace

QList<Product> Catalog::lowStock() const {
    QList<Product> out;
    for (const auto& e : products) {
        const Product& p = e.value;
        // minStock 0 turns the check off; a level equal to minStock already counts as low.
        if (p.active && p.minStock > 0 && levelOf(e.key) <= p.minStock) out.append(p);
    }
    sortByName(out);
    return out;
}

QList<Product> Catalog::activeProducts() const {
    QList<Product> out;
    out.reserve(products.size());
    for (const auto& e : products)
        if (e.value.active) out.append(e.value);
    return out;
}

QList<Category> Catalog::categoryList() const {
    QList<Category> out;
    out.reserve(categories.size());
    for (const auto& e : categories) out.append(e.value);
    std::stable_sort(out.begin(), out.end(), [](const Category& a, const Category& b) {
        // Categories with the same sort fall back to name order.
        return a.sort != b.sort ? a.sort < b.sort : a.name < b.name;
    });
    return out;
}

QList<Promo> Catalog::livePromos() const {
    // Read once, so every promotion is tested against the same moment.
    const qint64 now = platform::Clock::instance().nowMs();
    QList<Promo> out;
    for (const auto& e : promos) {
        const Promo& p = e.value;
        // A bound of 0 is open and both bounds are inclusive: from 1000 to 2000 holds now 2000 but
        // not 2001.
        if (p.active && (p.from == 0 || p.from <= now) && (p.to == 0 || p.to >= now)) out.append(p);
    }
    return out;
}

}  // namespace services
