#pragma once
// The catalogue's barcode, PLU and search index over its products, owned by Catalog.
//
// It always holds what a rebuild over every product in map order would give: a code shared by
// two products belongs to the one indexed last, a PLU is keyed padded to five characters. A
// rebuild of a supermarket's catalogue costs more than a save may take, so after the first
// build only the products whose indexed fields changed are taken out and put back; each code
// remembers every product slot that claims it, and the highest slot owns it, which is exactly
// the rebuild's "last one wins".
//
// Search answers what a pass over every product in name order would, stopping at its limit;
// the pass skips every product whose text lacks one of the two rarest one- or two-character
// pieces of the query, which a word it holds would have to contain.
#include "data/product.h"
#include "services/catalog/catalog_map.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <unordered_map>
#include <vector>

namespace services {

// The five-character PLU key of the index: padded on the left with "0"; a longer PLU is taken whole.
QString pluKeyOf(const QString& plu);

class CatalogIndex {
  public:
    // An empty index over the map; nothing is read until update().
    explicit CatalogIndex(const CatalogMap<data::Product>& products) : _products(products) {}

    // Brings the index in line with the map, exactly as a rebuild over every product in map
    // order would. A full rebuild when the map was loaded or replaced or lost an entry;
    // otherwise only the given products (when their indexed fields changed) and any product
    // added to the map since the last pass.
    void update(const QStringList& changedIds = {});
    // Takes over an index that other built over another map with update(), after that map was
    // swapped whole with this one's (CatalogMap::swap) and neither changed since: the load builds
    // its index on a worker over the map it is about to swap in.
    void adopt(CatalogIndex&& other);

    // code (main, alternate or carton barcode) -> product id
    const QHash<QString, QString>& barcodes() const { return _barcodeIndex; }
    // PLU padded to five characters -> product id
    const QHash<QString, QString>& plus() const { return _pluIndex; }
    // The normalised search text of a product (name, barcode, PLU); empty when not indexed.
    QString searchText(const QString& productId) const;
    // Products whose search text holds every token of the normalised query, in any order
    // (every product for a blank query), of the category when one is given, only the active
    // ones unless told; by name, at most limit.
    QList<data::Product> search(const QString& query, const QString& categoryId, int limit,
                                bool onlyActive) const;

  private:
    // What was indexed for one product slot: the fields the indexes read, as they were then.
    struct Indexed {
        bool live = false;
        QString name;
        QString barcode;
        QStringList altBarcodes;
        QString cartonBarcode;
        QString plu;
        QString text;  // its normalised search text

        bool sameFields(const data::Product& p) const {
            return name == p.name && barcode == p.barcode && altBarcodes == p.altBarcodes &&
                   cartonBarcode == p.cartonBarcode && plu == p.plu;
        }
        // Calls f with each barcode index entry it claims, without repeats: main, alternates, carton.
        template <typename F>
        void forEachCode(F&& f) const {
            if (!barcode.isEmpty()) f(barcode);
            for (qsizetype i = 0; i < altBarcodes.size(); ++i) {
                const QString& alt = altBarcodes[i];
                if (!alt.isEmpty() && alt != barcode && !altBarcodes.first(i).contains(alt)) f(alt);
            }
            if (!cartonBarcode.isEmpty() && cartonBarcode != barcode && !altBarcodes.contains(cartonBarcode))
                f(cartonBarcode);
        }
    };

    struct NameEntry {
        QString name;
        qsizetype slot;
    };

    void rebuild();
    void addGrams(qsizetype slot, const QString& text);
    void removeGrams(qsizetype slot, const QString& text);
    // appendName: the name entry goes last, for the caller to sort into place.
    void indexSlot(qsizetype slot, bool appendName = false);
    void unindexSlot(qsizetype slot);
    // A code's owner is the highest slot that claims it; the claims of a code held by one slot
    // alone are the index entry itself, so only shared codes keep a list.
    void claim(QHash<QString, QString>& index, QHash<QString, std::vector<qsizetype>>& shared,
               const QString& code, qsizetype slot);
    void unclaim(QHash<QString, QString>& index, QHash<QString, std::vector<qsizetype>>& shared,
                 const QString& code, qsizetype slot);

    const CatalogMap<data::Product>& _products;
    QHash<QString, QString> _barcodeIndex;
    QHash<QString, QString> _pluIndex;
    // Every product slot that holds a code claimed by more than one, ascending: the highest owns
    // it, as in a rebuild. A code of one product has no entry (a list per code would cost a
    // supermarket's catalogue tens of thousands of allocations at every load).
    QHash<QString, std::vector<qsizetype>> _sharedBarcodes;
    QHash<QString, std::vector<qsizetype>> _sharedPlus;
    // Per product slot, what was indexed for it.
    std::vector<Indexed> _indexed;
    // Every indexed product by name, then map order: search walks it and stops at its limit.
    std::vector<NameEntry> _byName;
    // Every one- and two-character piece of the search texts -> the product slots whose text
    // holds it, ascending. A query word can only be inside a text that holds all of its
    // pieces, so search checks only the texts that hold the two rarest pieces of the query.
    std::unordered_map<quint64, std::vector<qint32>> _grams;
    quint64 _indexedGeneration = ~quint64(0);
};

}  // namespace services
