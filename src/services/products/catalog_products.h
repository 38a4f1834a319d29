#pragma once
// services/products/: a product through every door, with the one rule and the one save (an opening
// stock and the audit go through the engine) and the product file in and out.
//
// The one rule of what a product may be and the one way a single product is saved, for every
// door a product comes through: the product editor, the quick edit at the counter, the bulk
// add, the product file and the owner's phone. Each door gets the same answer to the same
// product; only the words of a refusal are the ones its users know, and the order of the
// refusals follows the order in which its form shows the fields.
//
// The check holds the numbers to the counter's own limits: no price or cost above
// 10,000,000.00 (as the money prompts refuse), no quantity above a million units (the largest
// line the counter rings up), a tax rate of 0 to 100 %. Inside those bounds every product the
// program computes (a quantity times a price or a cost, a price times a rate) fits in 64 bits.
//
// The save writes the product, then its opening stock, then the audit line: the screens only
// show the answer.
#include "core/quantity.h"
#include "data/app_user.h"
#include "data/product.h"
#include "services/errors/engine_error.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace services {

class Catalog;
class Engine;

// Where a product comes from.
enum class ProductDoor {
    Editor,     // the product editor of the products page
    QuickEdit,  // the quick edit at the counter: a price change first of all
    BulkAdd,    // a department's products at a scanner's pace
    Import,     // the product file: a price may be empty, an opening stock may be short
    Phone,      // the owner's phone: numbers sent as they are
};

// Why a product was refused, and which field to point at.
struct ProductRefusal {
    enum class Field { Name, Barcode, AltBarcodes, CartonBarcode, Plu, Price, Cost, Tax, MinStock, PackSize, Opening };
    Field field = Field::Name;
    QString text{};           // translated, ready to show
    QString ownerId{};        // a taken code: the product that holds it
};

// What a save answered.
struct ProductSave {
    enum class Kind {
        Saved,        // product as stored, its opening stock booked, the audit written
        Refused,      // the check refused it; nothing was written (refusal)
        Failed,       // the product could not be written; nothing was written (message)
        StockFailed,  // the product is saved (product) but its opening stock is not, or waits (message)
    };
    Kind kind = Kind::Saved;
    data::Product product{};
    std::optional<ProductRefusal> refusal{};
    QString message{};
};

class CatalogProducts {
  public:
    // The largest tax rate, in basis points: 100 %.
    static constexpr qint64 kMaxTaxBps = 10'000;

    // The catalogue and engine outlive this object; it keeps no state of its own.
    CatalogProducts(Catalog& catalog, Engine& engine);

    // The first refusal of the product as door hands it over, with opening the stock it would
    // book (thousandths; 0 for none; below 0 only for a product file's new product); none when
    // the product may be saved. Names are checked as the catalogue keeps them; codes against
    // every other product's main, alternate and carton codes and scale code, its own never
    // counting. Reads only.
    std::optional<ProductRefusal> check(const data::Product& product, ProductDoor door, qint64 opening = 0) const;

    // Checks, then saves the product as actor: a weighed product without a scale code gets the
    // next free one; a new product's opening stock above 0 is booked; the audit line
    // ("product_add", "product_edit", or at the counter "product_quick_edit" with "price_change"
    // when the price moved) is written. Never throws: what failed is in the answer.
    ProductSave save(const Actor& actor, data::Product product, ProductDoor door, qint64 opening = 0);

    // The bulk add's save as user (null: nobody signed in). Refused, with nothing written,
    // unless the user may manage products; then a product without a code gets the next internal
    // one when internalCode asks (never a weighed one: its scale code names it), and it is
    // saved as save() does through the bulk add's door.
    ProductSave addInBulk(const data::AppUser* user, data::Product product, qint64 opening, bool internalCode);

    // The reason an opening stock is booked under, as the stock report shows it.
    static QString openingReason(ProductDoor door);

  private:
    Catalog& _catalog;
    Engine& _engine;
};

}  // namespace services
