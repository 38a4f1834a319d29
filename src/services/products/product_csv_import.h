#pragma once
// Reading a product file (product_csv.h) into the catalogue: each line updates the product it
// names, by main barcode or, without a barcode, by name, or adds a new one with its opening
// stock; a missing category is created; a weighed product without a scale code gets one.
//
// Lines are matched in order, each seeing the products and categories of the lines before it,
// exactly as if every line were written on its own; but they are written in chunks: a chunk's
// new categories and changed products in one catalogue save, its opening stocks in one stock
// posting, so a file of thousands of lines costs tens of device flushes and the screens
// rebuild once per chunk. A product the file leaves as it was is not written again.
//
// Every product is held to the catalogue's product rule (catalog_products.h): a line it refuses
// ends the import there with its reason, the lines before it written. When a chunk's opening
// stocks cannot be booked after its products were written, the import ends naming those
// products, and they stay owed their opening stock: importing the same file again books it.
//
// A line whose barcode is no product's main barcode but another product's alternate or carton
// barcode is not imported (it would give one code two owners); the result counts it. A
// negative price or cost reads as unreadable: the product keeps its value.
#include "services/errors/engine_error.h"

#include <QString>
#include <QStringList>

namespace services {

class Catalog;
class Engine;

struct ProductCsvImport {
    enum class Status {
        Imported,  // every line was read; count lines imported
        Empty,     // fewer than two non-blank lines: nothing read
        Failed,    // a write failed: count lines written before it, error says why
    };
    Status status = Status::Imported;
    int count = 0;           // lines imported (products added or updated), all written
    int ownedElsewhere = 0;  // lines left out: their barcode is another product's extra code
    QString error{};         // Failed: the failure's own message
    // Failed while booking opening stocks: the products written without theirs. Importing the
    // same file again books them.
    QStringList stockMissing{};
    // New products written without a cost (a user who may not see costs): for the owner to
    // complete, as their sales count as profit until then.
    QStringList costMissing{};
};

class ProductCsvImporter {
  public:
    struct Options {
        // Without it the cost cells are ignored (a user who may not see costs).
        bool withCost = true;
        // Lines per written chunk.
        int chunkLines = 1000;
    };

    // Stock is booked under actor; the services outlive the importer.
    ProductCsvImporter(Catalog& catalog, Engine& engine, Actor actor, Options options);

    // Imports the file's text (see the file's head). Never throws: a failing write ends the
    // import with Failed, keeping the chunks written before it.
    ProductCsvImport importText(QString text);

  private:
    Catalog& _catalog;
    Engine& _engine;
    Actor _actor;
    Options _options;
};

}  // namespace services
