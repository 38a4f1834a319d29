#include "services/products/product_csv_import.h"

#include "core/bidi_text.h"
#include "core/digits.h"
#include "core/i18n.h"
#include "core/ids.h"
#include "core/money.h"
#include "core/percent.h"
#include "core/quantity.h"
#include "data/category.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/lenient.h"
#include "data/product.h"
#include "mireld/mireld_database.h"
#include "services/catalog/catalog.h"
#include "services/errors/error_words.h"
#include "services/posting/engine.h"
#include "services/products/catalog_products.h"
#include "services/products/product_csv.h"
#include "services/store_names.h"

#include <QDebug>
#include <QHash>
#include <QList>
#include <QSet>
#include <algorithm>
#include <exception>

namespace services {

namespace {

using data::Category;
using data::Product;

// The lines worth reading: byte-order marks gone, cut at "\n" or "\r\n", blank ones dropped.
QStringList fileLines(QString text) {
    text.remove(QChar(0xFEFF));
    QStringList lines;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        if (!line.trimmed().isEmpty()) lines.append(line.toString());
    }
    return lines;
}

// A money cell: nothing for an unreadable or negative amount, which no product may carry.
std::optional<qint64> readAmount(const QString& cell) {
    const std::optional<qint64> amount = core::parseMoney(cell);
    if (!amount || *amount < 0) return std::nullopt;
    return amount;
}

// An opening quantity, signed: a shop may start with a shortfall. 0 when unreadable.
qint64 readQuantity(const QString& cell) {
    QString t = core::toWesternDigits(cell).trimmed();
    const bool negative = t.startsWith(u'-');
    if (negative) t.remove(0, 1);
    const std::optional<qint64> q = core::parseQty(t);
    return q ? (negative ? -*q : *q) : 0;
}

// A tax percentage as basis points, read exactly as every form reads it; nothing when
// unreadable (a sign or an exponent included), so the rate stays.
std::optional<qint64> readTax(const QString& cell) {
    return core::parsePercent(cell);
}

// The chunk's products were written, their opening stocks were not.
struct StockNotBooked {
    QString reason{};
    QStringList names{};
};

// Names as the catalogue keeps them, for matching lines against products still unwritten.
QString storedName(const QString& name) {
    return core::withoutBidiOverrides(name).trimmed();
}

// One import over a catalogue: the indexes a line is matched with, kept up to date line by
// line, and the chunk not yet written.
class ImportRun {
  public:
    ImportRun(Catalog& catalog, Engine& engine, const Actor& actor,
              const ProductCsvImporter::Options& options)
        : _catalog(catalog), _engine(engine), _actor(actor), _options(options), _rule(catalog, engine) {
        // Owed only while no posting ever gave the product a stock level.
        for (const mireld::ValueMap& row : data::dbAll(catalog.db().main(), data::st(stores::kOpeningsOwed))) {
            const QString id = data::_s(row[u"id"]);
            if (catalog.products().contains(id) && !catalog.levels().contains(id)) _owed.insert(id);
        }
        int ordinal = 0;
        for (const auto& e : catalog.products()) {
            const Product& p = e.value;
            _ordinal.insert(p.id, ordinal);
            if (!p.barcode.isEmpty()) _byBarcode.insert(p.barcode, p.id);
            addName(storedName(p.name), ordinal, p.id);
            ++ordinal;
        }
        _nextOrdinal = ordinal;
        for (const auto& e : catalog.categories()) _categoryByName.insert(e.value.name, e.value.id);
        _categoryCount = int(catalog.categories().size());
        _reason = i18n::tr(QStringLiteral("رصيد افتتاحي"));
    }

    ProductCsvImport run(const QStringList& lines) {
        ProductCsvImport result;
        try {
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QStringList cells = splitProductCsvLine(lines[i]);
                const QString name = productCsvUnguard(cells[0]);
                if (name.isEmpty()) continue;
                // A line the catalogue will refuse is written on its own, after the lines
                // before it, so that the import stops exactly there with the catalogue's message.
                const bool refused = refusedCategory(cells);
                if (refused) flush();
                const Read read = readLine(cells, name);
                if (read == Read::OwnedElsewhere) {
                    ++result.ownedElsewhere;
                    continue;
                }
                if (read == Read::Refused) {
                    flush();
                    throw EngineError(_refusal);
                }
                if (refused || _pendingLines >= _options.chunkLines) flush();
            }
            flush();
        } catch (const StockNotBooked& e) {
            result.status = ProductCsvImport::Status::Failed;
            result.error = e.reason;
            result.stockMissing = e.names;
        } catch (const EngineError& e) {
            result.status = ProductCsvImport::Status::Failed;
            result.error = e.message();
        } catch (const std::exception& e) {
            result.status = ProductCsvImport::Status::Failed;
            result.error = errorSentence(e);
        }
        result.count = _written;
        result.costMissing = _costMissing;
        return result;
    }

  private:
    struct Named {
        int ordinal;
        QString id;
    };

    void addName(const QString& name, int ordinal, const QString& id) {
        QList<Named>& list = _byName[name];
        const auto at = std::upper_bound(list.begin(), list.end(), ordinal,
                                         [](int o, const Named& n) { return o < n.ordinal; });
        list.insert(at, Named{ordinal, id});
    }
    void removeName(const QString& name, const QString& id) {
        const auto it = _byName.find(name);
        if (it == _byName.end()) return;
        it->removeIf([&](const Named& n) { return n.id == id; });
        if (it->isEmpty()) _byName.erase(it);
    }

    // The product a line stands for: by main barcode, or by name without one; none for a new
    // one. Empty optional with owned set: the code belongs to another product's extra codes.
    std::optional<QString> find(const QString& name, const QString& barcode, bool& owned) const {
        owned = false;
        if (!barcode.isEmpty()) {
            if (const auto it = _byBarcode.constFind(barcode); it != _byBarcode.cend()) return *it;
            owned = _catalog.barcodeIndex().contains(barcode);
            return std::nullopt;
        }
        const auto it = _byName.constFind(name);
        if (it == _byName.cend()) return std::nullopt;
        return it->last().id;
    }

    // A new category whose name the catalogue will refuse.
    bool refusedCategory(const QStringList& cells) const {
        if (cells.size() < 7 || cells[6].isEmpty()) return false;
        const QString category = productCsvUnguard(cells[6]);
        return core::withoutBidiOverrides(category).size() > Catalog::kMaxNameLength &&
               !_categoryByName.contains(category);
    }

    Product current(const QString& id) const {
        if (const auto it = _pending.constFind(id); it != _pending.cend()) return *it;
        return _catalog.products().value(id);
    }

    enum class Read { Pending, OwnedElsewhere, Refused };

    // Reads one line into the pending chunk; a line the product rule refuses changes nothing
    // and leaves its reason in _refusal.
    Read readLine(const QStringList& cells, const QString& name) {
        const QString barcode = cells.size() > 1 ? core::toWesternDigits(cells[1]) : QString();
        bool owned = false;
        const std::optional<QString> found = find(name, barcode, owned);
        if (owned) return Read::OwnedElsewhere;

        const bool created = !found;
        Product p = created ? _catalog.newProduct(name) : current(*found);
        const QString oldName = storedName(p.name);
        p.name = name;
        if (!barcode.isEmpty()) p.barcode = barcode;
        if (cells.size() >= 3)
            if (const auto price = readAmount(cells[2])) p.price = *price;
        if (cells.size() >= 4 && _options.withCost)
            if (const auto cost = readAmount(cells[3])) p.cost = *cost;
        if (cells.size() >= 6 && !cells[5].isEmpty()) {
            p.unit = cells[5];
            p.weighted = cells[5] == u"kg";
        }
        if (cells.size() >= 8)
            if (const auto tax = readTax(cells[7])) p.taxRateBps = *tax;
        // The quantity is an opening stock: booked for a new product, and for one whose opening
        // stock an earlier import saved it without.
        const qint64 opening = cells.size() >= 5 && (created || _owed.contains(p.id)) ? readQuantity(cells[4]) : 0;
        if (const auto refused = _rule.check(p, ProductDoor::Import, opening)) {
            // Which line it was, unless the reason is the name itself.
            _refusal = refused->field == ProductRefusal::Field::Name
                           ? refused->text
                           : i18n::trf(QStringLiteral("«{0}»: {1}"), {name, refused->text});
            return Read::Refused;
        }
        if (cells.size() >= 7 && !cells[6].isEmpty()) p.categoryId = categoryOf(productCsvUnguard(cells[6]));
        // Numbered when the chunk is written, in the order the lines asked, with one counter write.
        if (p.weighted && p.plu.isEmpty() && !_pluWanted.contains(p.id)) {
            _pluWanted.insert(p.id);
            _pluOrder.append(p.id);
        }

        if (created) {
            _ordinal.insert(p.id, _nextOrdinal);
            addName(storedName(p.name), _nextOrdinal, p.id);
            ++_nextOrdinal;
            if (!p.barcode.isEmpty()) _byBarcode.insert(p.barcode, p.id);
            // Without the right to see costs the file's costs are not read: the owner completes them.
            if (!_options.withCost) _costMissing.append(p.name);
        } else if (const QString newName = storedName(p.name); newName != oldName) {
            removeName(oldName, p.id);
            addName(newName, _ordinal.value(p.id), p.id);
        }
        if (opening != 0 && !_stockFor.contains(p.id)) {
            _stockFor.insert(p.id);
            _stock.append(StockAdjustment{p, opening, _reason});
        }
        if (!_pending.contains(p.id)) _order.append(p.id);
        _pending.insert(p.id, std::move(p));
        ++_pendingLines;
        return Read::Pending;
    }

    // The id of the last category of that name, created (pending) when there is none.
    QString categoryOf(const QString& name) {
        if (const auto it = _categoryByName.constFind(name); it != _categoryByName.cend()) return *it;
        const Category category{
            .id = _catalog.newId(), .name = name, .color = 0xFF0F766E, .sort = _categoryCount};
        ++_categoryCount;
        _categoryByName.insert(core::withoutBidiOverrides(name), category.id);
        _newCategories.append(category);
        return category.id;
    }

    void flush() {
        if (_pendingLines == 0) return;
        const QStringList plus = _catalog.nextPlus(int(_pluOrder.size()));
        for (qsizetype i = 0; i < plus.size(); ++i) _pending[_pluOrder[i]].plu = plus[i];
        _pluOrder.clear();
        _pluWanted.clear();
        QList<Product> changed;
        for (const QString& id : std::as_const(_order)) {
            const Product& p = _pending[id];
            const Product* held = _catalog.products().find(id);
            if (!held || !(*held == p)) changed.append(p);
        }
        if (!changed.isEmpty() || !_newCategories.isEmpty()) _catalog.saveProducts(changed, _newCategories);
        _newCategories.clear();
        _pending.clear();
        _order.clear();
        _written += _pendingLines;
        _pendingLines = 0;
        _stockFor.clear();
        const QList<StockAdjustment> stock = std::exchange(_stock, {});
        try {
            _engine.adjustStock(_actor, stock);
        } catch (const PostingIncomplete& e) {
            // Written, not yet applied: the ledger holds these stocks and the next posting (or a
            // start) books them. Owed, the same file would book them a second time.
            settle(stock);
            qWarning().noquote() << "Product import: opening stocks written, not yet applied -" << e.what();
            throw StockNotBooked{.reason = storedPostingWords(e)};
        } catch (const std::exception& e) {
            owe(stock, e);
        }
        settle(stock);
    }

    // The chunk's products are stored but their opening stocks are not: each is marked as
    // owed, so that importing the same file again books it, and the import ends naming them.
    [[noreturn]] void owe(const QList<StockAdjustment>& stock, const std::exception& e) {
        qWarning().noquote() << "Product import: opening stocks not booked -" << e.what();
        StockNotBooked failure{.reason = i18n::trf(QStringLiteral("الرصيد الافتتاحي ما اتسجلش: {0}"),
                                                   {errorWords(e)})};
        for (const StockAdjustment& line : stock) failure.names.append(line.product.name);
        try {
            _catalog.db().main().transaction([&](mireld::MireldTransaction& txn) {
                for (const StockAdjustment& line : stock)
                    data::dbPut(txn, data::st(stores::kOpeningsOwed), line.product.id,
                                mireld::ValueMap{{"id", line.product.id}});
            });
        } catch (const std::exception& again) {
            qWarning().noquote() << "Product import: the owed opening stocks were not marked -" << again.what();
        }
        throw failure;
    }

    // Owed opening stocks this chunk booked are owed no more.
    void settle(const QList<StockAdjustment>& stock) {
        QStringList paid;
        for (const StockAdjustment& line : stock)
            if (_owed.remove(line.product.id)) paid.append(line.product.id);
        if (paid.isEmpty()) return;
        try {
            _catalog.db().main().transaction([&](mireld::MireldTransaction& txn) {
                for (const QString& id : std::as_const(paid)) data::dbDel(txn, data::st(stores::kOpeningsOwed), id);
            });
        } catch (const std::exception& e) {
            // Harmless: a product with a stock level is never owed its opening stock again.
            qWarning().noquote() << "Product import: owed opening stocks not cleared -" << e.what();
        }
    }

    Catalog& _catalog;
    Engine& _engine;
    const Actor& _actor;
    const ProductCsvImporter::Options& _options;
    CatalogProducts _rule;
    QString _reason;
    QString _refusal;           // the last refused line's reason
    QSet<QString> _owed;        // products whose opening stock an earlier import could not book
    QStringList _costMissing;   // new products written without a cost

    QHash<QString, QString> _byBarcode;    // main barcode -> last product holding it
    QHash<QString, QList<Named>> _byName;  // trimmed name -> products, in catalogue order
    QHash<QString, int> _ordinal;          // product id -> place in catalogue order
    int _nextOrdinal = 0;
    QHash<QString, QString> _categoryByName;  // name -> last category of that name
    int _categoryCount = 0;

    // The chunk not yet written.
    QHash<QString, Product> _pending;
    QStringList _order;  // pending ids, first seen first: new products keep the file's order
    QList<Category> _newCategories;
    QList<StockAdjustment> _stock;
    QSet<QString> _stockFor;  // pending products with an opening stock line
    QSet<QString> _pluWanted;  // pending products that get a scale code at the write
    QStringList _pluOrder;
    int _pendingLines = 0;
    int _written = 0;
};

}  // namespace

ProductCsvImporter::ProductCsvImporter(Catalog& catalog, Engine& engine, Actor actor, Options options)
    : _catalog(catalog), _engine(engine), _actor(std::move(actor)), _options(options) {
    _options.chunkLines = std::max(1, _options.chunkLines);
}

ProductCsvImport ProductCsvImporter::importText(QString text) {
    const QStringList lines = fileLines(std::move(text));
    if (lines.size() < 2) return ProductCsvImport{.status = ProductCsvImport::Status::Empty};
    ImportRun run(_catalog, _engine, _actor, _options);
    return run.run(lines);
}

}  // namespace services
