#pragma once
// services/catalog/: the catalogue (products, categories, promotions, people, levels and balances)
// in memory, with its index and search, its upkeep, smart names and the product a label prints.
//
// The shop's master data in memory: products, categories, promotions, customers and
// suppliers, the stock level of every product and the balances and points of every party,
// with the barcode, PLU and search index the counter asks at every scan and keystroke.
//
// One long-lived object, built at start-up over the main database and the settings, loaded
// before the posting engine replays, kept for the life of the process. Screens read the maps
// through the const accessors and rebuild on changed(). The levels, balances and points are
// derived state: after load() only the posting engine changes them, by telling the catalogue
// what a posting left in the main database (applyPosting); the catalogue itself never writes
// one. Everything runs on the UI thread.
#include "data/category.h"
#include "data/customer.h"
#include "data/product.h"
#include "data/promo.h"
#include "data/supplier.h"
#include "services/catalog/catalog_index.h"
#include "services/catalog/catalog_map.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace data {
class Db;
}
namespace platform {
class Clock;
}

namespace services {

class AppSettings;

// What one applied posting left in the main database's derived stores, read back after its
// transaction: the catalogue takes these values as they stand.
struct PostingChange {
    struct Party {
        QString id{};
        qint64 balance = 0;
        qint64 points = 0;  // customers only
    };
    QList<std::pair<QString, qint64>> levels{};  // product id -> level, thousandths
    QList<data::Product> products{};             // stored products the posting touched (cost)
    std::optional<Party> customer{};
    std::optional<Party> supplier{};
};

// What a scanned or typed code gives at the counter.
struct ScanResult {
    data::Product product;
    qint64 qty = 1000;     // thousandths: 1000 for a barcode, the pack size for a carton code
    bool weighed = false;  // true only for a scale label
};

class Catalog : public QObject {
    Q_OBJECT

  public:
    // Every map empty; nothing is read until load(). The clock (which must outlive the
    // catalogue) stamps saved products and decides which promotions are live.
    Catalog(data::Db& db, AppSettings& settings, const platform::Clock& clock, QObject* parent = nullptr);
    ~Catalog() override;

    data::Db& db() const { return _db; }
    AppSettings& settings() const { return _settings; }
    const platform::Clock& clock() const { return _clock; }

    // Reads every map from the main database into new maps, swaps them in whole, rebuilds the
    // indexes and notifies once. When a store cannot be read the error reaches the caller and
    // the catalogue stays as it was. A stored record without an id is skipped (with a warning).
    void load();

    // The maps, in load-then-insertion order.
    const CatalogMap<data::Product>& products() const { return _products; }
    const CatalogMap<data::Category>& categories() const { return _categories; }
    const CatalogMap<data::Promo>& promos() const { return _promos; }
    const CatalogMap<data::Customer>& customers() const { return _customers; }
    const CatalogMap<data::Supplier>& suppliers() const { return _suppliers; }
    const CatalogMap<qint64>& levels() const { return _levels; }              // product id -> thousandths
    const CatalogMap<qint64>& custBalances() const { return _custBalances; }  // piasters the customer owes
    const CatalogMap<qint64>& custPoints() const { return _custPoints; }      // loyalty points
    const CatalogMap<qint64>& supBalances() const { return _supBalances; }    // piasters the shop owes

    // The index over products, brought up to date after load and after every product save.
    // code (main, alternate or carton barcode) -> product id; the later product owns a shared code
    const QHash<QString, QString>& barcodeIndex() const { return _index.barcodes(); }
    // PLU padded to five characters -> product id
    const QHash<QString, QString>& pluIndex() const { return _index.plus(); }
    // The normalised search text of a product (name, barcode, PLU); empty when not indexed.
    QString searchText(const QString& productId) const { return _index.searchText(productId); }

    // Derived values, 0 when the id is not held.
    qint64 levelOf(const QString& productId) const { return _levels.value(productId, 0); }
    qint64 balanceOf(const QString& customerId) const { return _custBalances.value(customerId, 0); }
    qint64 pointsOf(const QString& customerId) const { return _custPoints.value(customerId, 0); }
    qint64 supplierBalance(const QString& supplierId) const { return _supBalances.value(supplierId, 0); }

    // Sum of the customer balances above 0; one stored past the money limit is left out.
    qint64 totalReceivables() const;
    // Sum of the supplier balances above 0; one stored past the money limit is left out.
    qint64 totalPayables() const;
    // Sum over every product with a level above 0 of valueAtCost(level, cost); none when a
    // level or cost stored out of range spoils it (or the sum passes 64 bits), which never
    // stops the figures beside it.
    std::optional<qint64> stockValueAtCost() const;
    // roundHalfUp(level * cost, 1000); none when the level passes a line's most or the cost the
    // money limit, figures an older build let in whose value would say nothing true.
    static std::optional<qint64> valueAtCost(qint64 level, qint64 cost);
    // Active products with minStock above 0 and a level at or below it, by name.
    QList<data::Product> lowStock() const;
    // Active products in map order.
    QList<data::Product> activeProducts() const;
    // Every category by sort, then name.
    QList<data::Category> categoryList() const;
    // Active promotions whose window holds the clock's now (bounds included; 0 = open), in map order.
    QList<data::Promo> livePromos() const;

    // Active customers whose normalised "name phone" holds the normalised text as one piece
    // (every active customer for a blank text), by name.
    QList<data::Customer> searchCustomers(const QString& text) const;

    // The product a scanned or typed code names: barcode (carton rule), else scale label,
    // else nothing. Arabic-Indic digits and surrounding blanks are accepted.
    std::optional<ScanResult> scan(const QString& code) const;

    // Products whose search text holds every token of the normalised query, in any order
    // (every product for a blank query), of the category when one is given, only the active
    // ones unless told; by name, at most limit.
    QList<data::Product> search(const QString& query, const QString& categoryId = {}, int limit = 60,
                                bool onlyActive = true) const {
        return _index.search(query, categoryId, limit, onlyActive);
    }

    // At most 8 other active products whose names are alike (nameSimilarity above 0), with
    // 0.1 more for the same non-empty category; most similar first, equals in map order.
    QList<data::Product> similarTo(const data::Product& product) const;
    // The same products ordered by their category's sort (no known category: after every
    // category), then by kind of goods, then by name; equals keep their order.
    QList<data::Product> arrange(const QList<data::Product>& list) const;

    // The longest name of a product, category, customer or supplier, in UTF-16 units.
    static constexpr qsizetype kMaxNameLength = 120;

    // --- Master data changes. Each writes the main database first and changes memory only
    // after the write succeeded; a database error reaches the caller. Names are kept without
    // the bidi embedding and override controls; a longer name than kMaxNameLength throws
    // EngineError before anything is written. Levels, balances, points
    // and a product's cost after a goods receipt are never written here (the posting engine's).

    // Stamps updatedAt with now, stores the product, puts it into products (a new one goes
    // last), brings the indexes up to date and notifies. Answers the product as stored.
    data::Product saveProduct(data::Product product);
    // Stores the new categories and every product in one transaction with one shared
    // updatedAt, the categories first so that no stored product names a category the database
    // lacks. Held products get the stored form in their place, new ones go last in list order
    // (as saveProduct puts them), then the categories likewise; one index update, one
    // notification. All or nothing: a name too long throws before anything is written.
    void saveProducts(QList<data::Product> list, QList<data::Category> categories = {});
    // Saves the product stopped (active false). Nothing is removed; an id not held does nothing.
    void deleteProduct(const QString& id);
    // In one transaction deletes the products, their levels and every expiry batch of theirs,
    // then reloads everything (one notification). Sales, ledgers and parties keep their ids.
    void purgeProducts(const QStringList& ids);
    // Stores the category, puts it into categories, notifies.
    void saveCategory(const data::Category& category);
    // Deletes the category, then stores each of its products with an empty categoryId and
    // its updatedAt unchanged, one write after another; notifies once at the end. A failure
    // part way leaves what was written written, memory in line with it, and no notification.
    void deleteCategory(const QString& id);
    // Stores the promotion, puts it into promos, notifies. Throws EngineError, storing nothing,
    // when a figure its kind uses is not above zero or passes its limit: a rate above 100 %, an
    // amount, a fixed price or an invoice minimum past the money limit, a quantity past one
    // line's most. The editor and every other door leave these to this one check.
    void savePromo(const data::Promo& promo);
    // Deletes the promotion (no error when absent), removes it from promos, notifies.
    void deletePromo(const QString& id);
    // Stores the customer, puts it into customers, notifies.
    void saveCustomer(const data::Customer& customer);
    // Stores the supplier, puts it into suppliers, notifies.
    void saveSupplier(const data::Supplier& supplier);

    // A new unsaved product: a new id, the name, 15 % tax for a Saudi shop, defaults otherwise.
    data::Product newProduct(const QString& name) const;
    // A new unsaved customer: a new id and the time it was made, defaults otherwise.
    data::Customer newCustomer() const;
    // A new time-ordered id for a category, supplier or promotion about to be saved.
    QString newId() const;
    // The name of the product that holds code (exactly as given) in the barcode index, unless
    // that product is exceptId; nothing otherwise.
    std::optional<QString> barcodeOwner(const QString& code, const QString& exceptId = {}) const;
    // The name of the product that holds the PLU (compared as the index pads it to five
    // characters) in the PLU index, unless that product is exceptId; nothing otherwise.
    std::optional<QString> pluOwner(const QString& plu, const QString& exceptId = {}) const;
    // The next five-digit PLU no product holds: the counter "plu" of store seq is advanced
    // past every taken PLU and stored at once, even if the PLU is never used.
    QString nextPlu();
    // count PLUs at once, the same ones count calls of nextPlu would give, with one counter write.
    QStringList nextPlus(int count);
    // The next internal EAN-13 ("299", nine counter digits, check digit) no product holds;
    // the counter "barcode" of store seq is stored at once the same way.
    QString nextInternalBarcode();

    // For the posting engine, once per applied posting (also one found applied already): takes
    // the levels, balances, points and stored products the posting left, then notifies once. A
    // product not held is added; a held product's barcodes, PLU and name are kept in the index
    // as they were unless they changed.
    void applyPosting(const PostingChange& change);

  signals:
    // After every load, save and delete, and every posting that touched the derived maps.
    void changed();

  private:
    data::Db& _db;
    AppSettings& _settings;
    const platform::Clock& _clock;

    CatalogMap<data::Product> _products;
    CatalogMap<data::Category> _categories;
    CatalogMap<data::Promo> _promos;
    CatalogMap<data::Customer> _customers;
    CatalogMap<data::Supplier> _suppliers;
    CatalogMap<qint64> _levels;
    CatalogMap<qint64> _custBalances;
    CatalogMap<qint64> _custPoints;
    CatalogMap<qint64> _supBalances;
    // Over _products, declared after it.
    CatalogIndex _index{_products};
};

}  // namespace services
