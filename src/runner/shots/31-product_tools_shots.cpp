// The products screen's tools for tovra_screens: the product file dialog after an export and
// after a refused import, the smart arrange with proposals and with nothing to sort, and the
// department bulk add with three products and a scanned code that another product owns, over
// a demo shop of their own in each language.
#include "demo_services.h"
#include "../shot_windows.h"
#include "shot_registry.h"

#include "core/i18n.h"
#include "data/category.h"
#include "data/db.h"
#include "data/product.h"
#include "services/catalog/catalog.h"
#include "services/services.h"
#include "services/settings/app_settings.h"
#include "ui/checkout/fixed_session.h"
#include "ui/guarded.h"
#include "ui/products/bulk_add_dialog.h"
#include "ui/products/csv_dialog.h"
#include "ui/products/smart_arrange_dialog.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/file_chooser.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>

namespace {

using shots::save;

// Answers every file dialog with one path.
class ShotChooser final : public ui::FileChooser {
  public:
    // Both overrides ignore their arguments and hand back `path` at once. The export and the
    // import therefore never wait on a real file dialog, provided `path` is set before each call.
    QCoro::Task<std::optional<QString>> savePath(QWidget*, QString, QString) override { co_return path; }
    QCoro::Task<std::optional<QString>> openPath(QWidget*, QString, QStringList) override { co_return path; }
    // Set by the caller before each export or import; the save and open requests both return it
    // unchanged.
    QString path;
};

// Picks the Arabic UTF-16 literal or the English UTF-8 literal, so each seeded name appears once
// per language in the tables below.
QString text(bool arabic, const char16_t* ar, const char* en) {
    return arabic ? QString::fromUtf16(ar) : QString::fromUtf8(en);
}

// Saves three categories, c0 to c2, sorted by their index, then ten products. Seven of the
// products carry category -1 and are saved with no category.
void seed(services::Catalog& catalog, bool arabic) {
    const qint64 colours[] = {0xFF0F766E, 0xFF2563EB, 0xFFF59E0B};
    const std::pair<const char16_t*, const char*> cats[] = {
        {u"مشروبات", "Drinks"}, {u"ألبان", "Dairy"}, {u"بقالة", "Grocery"}};
    // The bound of 3 must match the lengths of both `colours` and `cats`.
    for (int i = 0; i < 3; ++i)
        catalog.saveCategory(data::Category{.id = QStringLiteral("c%1").arg(i),
                                            .name = text(arabic, cats[i].first, cats[i].second),
                                            .color = colours[i],
                                            .sort = i});
    struct Item {
        const char16_t* ar;
        const char* en;
        int category;
    };
    const Item items[] = {
        {u"شاي العروسة ٢٥٠ جم", "El Arosa tea 250 g", 0}, {u"لبن جهينة لتر", "Juhayna milk 1 l", 1},
        {u"سكر الأسرة", "Al Osra sugar", 2},               {u"بسكويت شوكولاتة", "Biscuit chocolate", -1},
        {u"بسكويت سادة", "Biscuit plain", -1},             {u"بسكويت بالتمر", "Biscuit dates", -1},
        {u"شيبسي جبنة", "Chips cheese", -1},               {u"شيبسي طماطم", "Chips tomato", -1},
        {u"عصير مانجو", "Juice mango", -1},               {u"عصير جوافة", "Juice guava", -1},
    };
    // One counter drives each product's id, barcode and price, so all three stay in step.
    int n = 0;
    for (const Item& it : items) {
        data::Product p = catalog.newProduct(text(arabic, it.ar, it.en));
        p.id = QStringLiteral("p%1").arg(n);
        // `n++` runs after the barcode is built but before the price. For the first product: n=0
        // gives barcode "6221000000010" and id "p0", then n becomes 1, so the price is 1000+250*1
        // = 1250. For the tenth product: barcode "6221000000019", price 1000+250*10 = 3500.
        p.barcode = QStringLiteral("62210000000%1").arg(10 + n++);
        p.price = 1000 + 250 * n;
        // A negative category index maps to an empty id, meaning the product is uncategorised.
        p.categoryId = it.category < 0 ? QString() : QStringLiteral("c%1").arg(it.category);
        catalog.saveProduct(p);
    }
}

void shootProductTools(const QString& dir) {
    // Each language gets its own DemoServices, so the Arabic and English runs share no shop data.
    for (const QString& lang : {QStringLiteral("ar"), QStringLiteral("en")}) {
        const bool arabic = lang == u"ar";
        shots::DemoServices demo(lang);
        services::Services& s = *demo;
        s.settings->set(QStringLiteral("scanBeep"), false);
        seed(*s.catalog, arabic);
        ShotChooser chooser;
        // Installs the local chooser for every dialog below. It is cleared again before `chooser`
        // leaves scope at the end of this iteration.
        ui::FileChooser::setCurrent(&chooser);
        {
            // The inner block destroys the window and every dialog before the chooser is reset and
            // the database is closed.
            ui::FixedSession owner(data::AppUser{.id = "u1", .name = "Sara", .role = "owner"});
            ui::ShopContext shop = ui::shopContextOf(s, owner);
            QWidget window;
            window.resize(1280, 800);
            window.show();

            {
                ui::ProductCsvDialog csv(shop, &window);
                csv.show();
                chooser.path = demo.tmp.filePath(QStringLiteral("tovra-products-2026-03-05.csv"));
                // `exportCsv()` writes to the path just set; `runGuarded` drives the task before
                // the shot is taken.
                ui::runGuarded(csv.exportCsv());
                save(&csv, dir, QStringLiteral("31-product-csv-saved"));
                // A file saved in the Windows Arabic code page.
                chooser.path = demo.tmp.filePath(QStringLiteral("old-list.csv"));
                // The bytes are written only if the file opens. `importPicked()` then reads this
                // file through the chooser, and the resulting dialog state is saved as the error
                // shot.
                QFile old(chooser.path);
                if (old.open(QIODevice::WriteOnly)) old.write("x\n\xD4\xC7\xED,5,3\n");
                old.close();
                ui::runGuarded(csv.importPicked());
                save(&csv, dir, QStringLiteral("31-product-csv-error"));
            }
            {
                ui::SmartArrangeDialog smart(shop, &window);
                smart.show();
                save(&smart, dir, QStringLiteral("31-smart-arrange"));
                smart.apply();
            }
            {
                ui::SmartArrangeDialog nothing(shop, &window);
                nothing.show();
                save(&nothing, dir, QStringLiteral("31-smart-arrange-empty"));
            }
            {
                ui::BulkAddDialog bulk(shop, &window);
                bulk.show();
                // Finds each input of the bulk-add form by its object name.
                const auto fieldOf = [&](const char* name) {
                    return bulk.findChild<QLineEdit*>(QString::fromLatin1(name));
                };
                // Each tuple holds the barcode, the Arabic name, the English name, the price and
                // the stock. The third line has neither a barcode nor a stock.
                const std::tuple<const char*, const char16_t*, const char*, const char*, const char*> lines[] = {
                    {"6221000000501", u"كركديه ٢٥٠ جم", "Hibiscus 250 g", "18", "24"},
                    {"6221000000502", u"ينسون ١٠٠ جم", "Anise 100 g", "12.5", "36"},
                    {"", u"قرفة سايبة", "Loose cinnamon", "9", ""},
                };
                for (const auto& [code, ar, en, price, stock] : lines) {
                    fieldOf("barcodeField")->setText(QString::fromLatin1(code));
                    fieldOf("nameField")->setText(text(arabic, ar, en));
                    fieldOf("priceField")->setText(QString::fromLatin1(price));
                    fieldOf("stockField")->setText(QString::fromLatin1(stock));
                    // Each `save()` records one product; the next pass overwrites all four fields.
                    bulk.save();
                }
                // This is the barcode the seed gave product p0 (n=0), so `onBarcode()` meets a
                // code that an existing product already owns.
                fieldOf("barcodeField")->setText(QStringLiteral("6221000000010"));
                bulk.onBarcode();
                bulk.resize(1100, 720);
                save(&bulk, dir, QStringLiteral("31-bulk-add"));
            }
        }
        // Must run before `chooser` is destroyed at the end of the loop body.
        ui::FileChooser::setCurrent(nullptr);
        shots::closeDialogs();
        // Closes the database before `demo` is destroyed.
        s.db->close();
    }
}

TOVRA_SHOT_SET("31-product_tools", shootProductTools);

}  // namespace
