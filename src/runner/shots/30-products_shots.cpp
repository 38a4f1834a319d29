// The catalogue's pictures for tovra_screens: the products page (categories, a stopped product,
// the three stock colours), the category dialog, the product editor for a new product with its
// extra options open and for an edit refused with an error, and the checkout's quick product
// edit in its two modes, over a demo shop of their own in each language.
#include "demo_services.h"
#include "../shot_windows.h"
#include "shot_registry.h"

#include "core/i18n.h"
#include "data/category.h"
#include "data/db.h"
#include "data/product.h"
#include "services/catalog/catalog.h"
#include "services/checkout/checkout.h"
#include "services/services.h"
#include "services/settings/app_settings.h"
#include "ui/checkout/fixed_session.h"
#include "ui/checkout/pos_screen.h"
#include "ui/checkout/quick_product_edit.h"
#include "ui/products/product_editor.h"
#include "ui/products/products_screen.h"
#include "ui/shell/shop_context.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTextStream>

namespace {

using shots::closeDialogs;
using shots::save;
using shots::visibleTop;

// One demo product. It holds its id, its Arabic and English names, a price, an index into the five
// seeded categories (-1 means none), its opening stock level, the minimum stock, and the weighted
// and active flags.
struct Item {
    const char* id;
    const char16_t* ar;
    const char* en;
    qint64 price;
    int category;  // -1: none
    qint64 level;
    qint64 minStock = 0;
    bool weighted = false;
    bool active = true;
};

// Fills an empty catalogue in one language. It saves five categories c0 to c4 (colour and sort
// taken from their index), then fourteen products, then every opening stock level in one posting.
void seed(services::Catalog& catalog, bool arabic) {
    const std::pair<const char16_t*, const char*> cats[] = {{u"بقالة", "Grocery"},
                                                            {u"ألبان", "Dairy"},
                                                            {u"مشروبات", "Drinks"},
                                                            {u"منظفات", "Cleaning"},
                                                            {u"خضار وفاكهة", "Fruit and veg"}};
    const qint64 colours[] = {0xFF0F766E, 0xFF2563EB, 0xFFF59E0B, 0xFFDC2626, 0xFF7C3AED};
    for (int i = 0; i < 5; ++i)
        catalog.saveCategory(data::Category{
            .id = QStringLiteral("c%1").arg(i),
            .name = arabic ? QString::fromUtf16(cats[i].first) : QString::fromUtf8(cats[i].second),
            .color = colours[i],
            .sort = i});
    // Rows with special settings: p4 is stopped, p6 and p13 are weighted, and p7 starts with a
    // negative level. p14 has no category, and p2 and p12 start below their minimum while p9
    // starts exactly at its minimum.
    const Item items[] = {
        {"p1", u"رز الضحى ١ كيلو", "Al Doha rice 1 kg", 3500, 0, 40000, 10000},
        {"p2", u"سكر كريستال", "Crystal sugar", 3000, 0, 8000, 10000},
        {"p3", u"مكرونة ريحانة", "Rihana pasta", 1250, 0, 0},
        {"p4", u"زيت عافية ٨٠٠ مل", "Afia oil 800 ml", 8900, 0, 12000, 0, false, false},
        {"p5", u"لبن جهينة لتر", "Juhayna milk 1 l", 3800, 1, 24000, 6000},
        {"p6", u"جبنة رومي", "Roumi cheese", 24000, 1, 3250, 0, true},
        {"p7", u"زبادي المراعي", "Almarai yoghurt", 900, 1, -2000},
        {"p8", u"شاي العروسة ٢٥٠ جم", "El Arosa tea 250 g", 4200, 2, 60000, 12000},
        {"p9", u"عصير بيتي مانجو", "Beyti mango juice", 1500, 2, 12000, 12000},
        {"p10", u"مياه نستله ١.٥ لتر", "Nestle water 1.5 l", 700, 2, 96000},
        {"p11", u"صابون لوكس", "Lux soap", 1800, 3, 30000},
        {"p12", u"مسحوق برسيل ١ كيلو", "Persil powder 1 kg", 9500, 3, 4000, 5000},
        {"p13", u"طماطم", "Tomatoes", 1200, 4, 18500, 0, true},
        {"p14", u"عيش فينو", "Fino bread", 250, -1, 50000},
    };
    services::PostingChange stock;
    int n = 0;
    for (const Item& it : items) {
        data::Product p = catalog.newProduct(arabic ? QString::fromUtf16(it.ar) : QString::fromUtf8(it.en));
        p.id = QString::fromLatin1(it.id);
        p.price = it.price;
        // Integer arithmetic, so a price of 1250 gives a cost of 937.
        p.cost = it.price * 3 / 4;
        p.categoryId = it.category < 0 ? QString() : QStringLiteral("c%1").arg(it.category);
        p.weighted = it.weighted;
        p.unit = it.weighted ? QStringLiteral("kg") : QStringLiteral("piece");
        // Weighted products get a five-digit PLU from the counter n in list order: p6 gets "00001"
        // and p13 gets "00002".
        if (it.weighted) p.plu = QStringLiteral("%1").arg(++n, 5, 10, QChar(u'0'));
        // The suffix is the number of products already saved plus 10, padded to five digits. If
        // the catalogue starts empty, p1 gets "6221000000010". p14 and the weighted products get
        // no barcode.
        if (!it.weighted && it.category >= 0)
            p.barcode = QStringLiteral("62210000%1").arg(catalog.products().size() + 10, 5, 10, QChar(u'0'));
        p.minStock = it.minStock;
        p.active = it.active;
        catalog.saveProduct(p);
        // Levels are gathered here and posted once after every product is saved.
        stock.levels.append({p.id, it.level});
    }
    catalog.applyPosting(stock);
}

// A cashier who may change prices and nothing else of a product.
class PriceOnlySession final : public ui::Session {
  public:
    // The user is "u2" with only the sell and priceChange permissions, and can() asks that user.
    const data::AppUser* current() const override { return &_user; }
    bool hasUsers() const override { return true; }
    bool hasBusinessData() const override { return true; }
    bool can(const QString& p) const override { return _user.can(p); }
    ui::ApprovalAnswer approve(const QString&, const QString&,
                               const std::optional<services::perm::DiscountAsk>&) override {
        return {};
    }
    qint64 approvalsLockedUntil() const override { return 0; }
    void audit(const QString&, const QString&) override {}
    QString dataDir() const override { return {}; }

  private:
    data::AppUser _user{.id = "u2", .name = "Mona", .role = "cashier", .perms = {"sell", "priceChange"}};
};

// The quick edit of product id over a checkout of the session's user.
void shootQuickEdit(services::Services& s, ui::Session& session, const QString& id, const QString& dir,
                    const QString& name) {
    // Builds a checkout screen over the services and session, opens the quick edit for product id
    // on it, and processes events so the dialog is shown before it is looked up.
    ui::ShopContext shop = ui::shopContextOf(s, session);
    ui::PosScreen pos(shop);
    pos.resize(1280, 800);
    pos.show();
    auto task = ui::showQuickEditProduct(&pos, shop, id);
    QApplication::processEvents();
    // The dialog over the dimmed checkout it was opened from (the dialog alone to a scene visitor).
    QWidget* d = visibleTop(QStringLiteral("quickEditDialog"));
    if (d && shots::sceneVisitor()) {
        save(d, dir, name);
    } else if (d) {
        // The checkout is grabbed and dimmed with black at alpha 100, and the dialog is drawn
        // centred on it. A 1280x800 back with a 600x400 dialog puts the dialog at (340,200).
        QImage back = pos.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage front = d->grab().toImage();
        QPainter painter(&back);
        painter.fillRect(back.rect(), QColor(0, 0, 0, 100));
        painter.drawImage((back.width() - front.width()) / 2, (back.height() - front.height()) / 2, front);
        painter.end();
        const QString path = QDir(dir).filePath(name + u'-' + i18n::appLang() + QStringLiteral(".png"));
        if (back.save(path)) QTextStream(stdout) << path << "\n";
    }
    closeDialogs();
}

// For each language, a fresh demo shop is seeded with beeps off. All shots are taken under an
// owner session, except the price-only quick edit, which uses its own cashier session. The
// database is closed before the next language.
void shootProducts(const QString& dir) {
    for (const QString& lang : {QStringLiteral("ar"), QStringLiteral("en")}) {
        shots::DemoServices demo(lang);
        services::Services& s = *demo;
        s.settings->set(QStringLiteral("scanBeep"), false);
        seed(*s.catalog, lang == u"ar");
        {
            ui::FixedSession owner(data::AppUser{.id = "u1", .name = "Sara", .role = "owner"});
            ui::ShopContext shop = ui::shopContextOf(s, owner);
            ui::ProductsScreen screen(shop);
            screen.setObjectName(QStringLiteral("page"));
            screen.resize(1280, 800);
            screen.show();
            // Stopped products are shown, so the inactive p4 appears on the page.
            screen.setShowStopped(true);
            save(&screen, dir, QStringLiteral("30-products"));

            auto categories = screen.openCategories();
            save(visibleTop(QStringLiteral("categoryDialog")), dir, QStringLiteral("30-products-categories"));
            closeDialogs();

            auto fresh = ui::editProduct(&screen, shop);
            if (QWidget* d = visibleTop(QStringLiteral("productEditor"))) {
                d->findChild<QLineEdit*>(QStringLiteral("nameField"))
                    ->setText(lang == u"ar" ? QStringLiteral("بن محوج ٢٥٠ جم")
                                            : QStringLiteral("Mahawag coffee 250 g"));
                d->findChild<QLineEdit*>(QStringLiteral("priceField"))->setText(QStringLiteral("95"));
                d->findChild<QLineEdit*>(QStringLiteral("costField"))->setText(QStringLiteral("78.5"));
                d->findChild<QLineEdit*>(QStringLiteral("openingField"))->setText(QStringLiteral("24"));
                // The extra options are opened, and the dialog is resized after that so the whole
                // editor fits in the shot.
                d->findChild<QPushButton*>(QStringLiteral("extraToggle"))->click();
                d->resize(640, 1180);  // tall enough for every field and the extra options
                save(d, dir, QStringLiteral("30-product-editor-new"));
            }
            closeDialogs();

            // This dereferences find without checking, so "p5" must have been seeded above.
            auto edit = ui::editProduct(&screen, shop, *s.catalog->products().find(QStringLiteral("p5")));
            if (QWidget* d = visibleTop(QStringLiteral("productEditor"))) {
                // Gives p5 the barcode that p1 gets in an empty catalogue. It then presses save
                // and shoots the editor as it stands after that press.
                d->findChild<QLineEdit*>(QStringLiteral("barcodeField"))
                    ->setText(QStringLiteral("6221000000010"));
                d->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
                save(d, dir, QStringLiteral("30-product-editor-error"));
            }
            closeDialogs();

            // The owner gets the quick edit of p6 and the price-only cashier gets that of p8. Each
            // is on a new checkout screen over the same services.
            shootQuickEdit(s, owner, QStringLiteral("p6"), dir, QStringLiteral("30-quick-edit-full"));
            PriceOnlySession cashier;
            shootQuickEdit(s, cashier, QStringLiteral("p8"), dir, QStringLiteral("30-quick-edit-price"));
        }
        s.db->close();
    }
}

// Registers this set under "30-products", so shootRegistered runs it when its filter asks for it
// or names no set.
TOVRA_SHOT_SET("30-products", shootProducts);

}  // namespace
