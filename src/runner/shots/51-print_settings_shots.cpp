// The printing settings: the receipt design tab wide (preview beside) and narrow (preview
// below), and the printing tab with the printers found and the document routes, in Arabic and
// English, over a shop of their own and a scripted set of installed printers.
#include "runner/shot_windows.h"
#include "runner/shots/scene_clock.h"
#include "runner/shots/shot_registry.h"

#include "core/i18n.h"
#include "data/db.h"
#include "platform/printing.h"
#include "platform/secret_box.h"
#include "services/print/print_service.h"
#include "services/services.h"
#include "services/settings/app_settings.h"
#include "services/settings/print_route.h"
#include "services/settings/shop_links.h"
#include "ui/checkout/fixed_session.h"
#include "ui/settings/printing_tab.h"
#include "ui/settings/receipt_tab.h"
#include "ui/shell/no_printer_question.h"
#include "ui/shell/shop_context.h"
#include "ui_kit/theme.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A receipt printer on USB, a label printer on the network and the system's PDF printer.
class ShotPrinting final : public platform::Printing {
  public:
    // Three printers, none offline, all with status 0 and XP-80C as the default. Both printers()
    // and inventory() read this one list, so the printer picker and the inventory agree.
    QList<platform::PrinterInventoryRow> rows{
        {.name = QStringLiteral("XP-80C"), .driver = QStringLiteral("XP-80C"), .port = QStringLiteral("USB001"),
         .isDefault = true, .offline = false, .status = 0, .papers = {QStringLiteral("80 x 297 mm")}},
        {.name = QStringLiteral("Zebra GK420d"), .driver = QStringLiteral("ZDesigner GK420d"),
         .port = QStringLiteral("192.168.1.40"), .isDefault = false, .offline = false, .status = 0,
         .papers = {QStringLiteral("50 x 30 mm")}},
        {.name = QStringLiteral("Microsoft Print to PDF"), .driver = QStringLiteral("Microsoft Print To PDF"),
         .port = QStringLiteral("PORTPROMPT:"), .isDefault = false, .offline = false, .status = 0, .papers = {}},
    };

    // Builds each PrinterInfo from a row's name, port, driver and default flag; papers and status
    // are left out.
    QCoro::Task<QList<platform::PrinterInfo>> printers() override {
        QList<platform::PrinterInfo> list;
        for (const auto& r : rows) list << platform::PrinterInfo{r.name, r.port, r.driver, r.isDefault};
        co_return list;
    }
    // The print calls finish at once with true and produce no output. printWithDialog returns an
    // empty string, not std::nullopt, and savePdf reports false.
    QCoro::Task<bool> printPdf(QString, platform::PageFormat, QString, platform::PdfSource) override { co_return true; }
    QCoro::Task<bool> printPages(QString, platform::RasterDocument) override { co_return true; }
    QCoro::Task<std::optional<QString>> printWithDialog(platform::RasterDocument) override {
        co_return QString();
    }
    QCoro::Task<bool> savePdf(QByteArray, QString) override { co_return false; }
    // Reports Sent for whatever printer is named and echoes that name back.
    platform::RawSendResult sendRaw(const QString& printer, QByteArrayView, const QString&) override {
        return {platform::RawStatus::Sent, printer, {}};
    }
    QCoro::Task<QList<platform::PrinterInventoryRow>> inventory() override { co_return rows; }
};

// Polls done every 20 ms for at most 5000 ms, then waits 50 ms more so repaints after the change
// can land. It returns whether or not done became true, so a timeout still leads to a picture.
void waitFor(const std::function<bool()>& done) {
    for (QDeadlineTimer t(5000); !done() && !t.hasExpired();) QTest::qWait(20);
    QTest::qWait(50);
}

void shootPrintSettings(const QString& dir) {
    for (const QString& lang : {QStringLiteral("ar"), QStringLiteral("en")}) {
        // Each language gets a new folder for its key file and shop, so nothing is shared between
        // passes.
        QTemporaryDir tmp;
        auto box = platform::makeKeyFileSecretBox(tmp.filePath(QStringLiteral("key/secret.key")));
        const std::unique_ptr<services::Services> s =
            services::Services::init(shots::sceneOptions(tmp.filePath(QStringLiteral("Tovra")), box.get()));
        // Installed after the services, which may install the system's printing for themselves.
        ShotPrinting printing;
        // Installs the scripted printers for the rest of the pass. printing is declared before
        // keep, so it outlives the scope guard that points at it.
        platform::ScopedPrinting keep(printing);
        const bool ar = lang == u"ar";
        i18n::setAppLang(lang);
        // The receipt language is set along with the app language, so the receipt preview is drawn
        // in the language being shot.
        i18n::setReceiptLang(lang);
        qApp->setLayoutDirection(i18n::appDirection());
        ui::TovraTheme::apply(*qApp, ui::TovraTheme::build(QStringLiteral("green"), false));
        // Two shop links are stored as a list of maps under shopLinks: a location with coordinates
        // and a label in the pass's language, and a WhatsApp number with an empty label.
        const services::ShopLink location{QStringLiteral("location"), QStringLiteral("30.0444,31.2357"),
                                          ar ? QStringLiteral("مكاننا") : QStringLiteral("Find us")};
        const services::ShopLink whatsapp{QStringLiteral("whatsapp"), QStringLiteral("01001234567"), {}};
        s->settings->setMany({{QStringLiteral("lang"), lang},
                              {QStringLiteral("receiptLang"), lang},
                              {QStringLiteral("storeName"), ar ? QStringLiteral("سوبر ماركت النور") : QStringLiteral("Al Nour Market")},
                              {QStringLiteral("storePhone"), QStringLiteral("0223456789")},
                              {QStringLiteral("storeAddress"), ar ? QStringLiteral("١٢ شارع التحرير، الدقي") : QStringLiteral("12 Tahrir St, Dokki")},
                              {QStringLiteral("receiptPrinter"), QStringLiteral("XP-80C")},
                              {QStringLiteral("labelPrinter"), QStringLiteral("Zebra GK420d")},
                              {QStringLiteral("shopLinks"), mireld::Value(mireld::ValueList{mireld::Value(location.toMap()),
                                                                                            mireld::Value(whatsapp.toMap())})}});
        // A route is stored for the day report so that the routes section has a set route to show.
        s->settings->setRoute(QStringLiteral("dayReport"), {true, QString(), 2, QStringLiteral("a4")});
        // Two log entries are written directly: a receipt sent to XP-80C, and a label to the Zebra
        // that failed with a translated refusal. The printing tab therefore has one success and
        // one failure to list.
        s->print->_log(QStringLiteral("receipt"), QStringLiteral("XP-80C"), true, {});
        s->print->_log(QStringLiteral("label"), QStringLiteral("Zebra GK420d"), false,
                       i18n::tr(QStringLiteral("الطابعة رفضت المهمة")));
        ui::FixedSession owner(data::AppUser{.id = "u1", .name = "Owner", .role = "owner"});
        ui::ShopContext shop = ui::shopContextOf(*s, owner);
        {
            // Each tab is built in its own block, so it is destroyed before the next one is shown.
            ui::ReceiptTab wide(shop);
            wide.resize(1100, 820);
            wide.show();
            // Waits, for at most 5 s, until the receipt preview has rendered an image. Without
            // this wait, the picture could show an empty preview.
            waitFor([&] { return !wide.image().isEmpty(); });
            shots::save(&wide, dir, QStringLiteral("51-receipt-design-wide"));
        }
        {
            ui::ReceiptTab narrow(shop);
            narrow.resize(760, 1000);
            narrow.show();
            waitFor([&] { return !narrow.image().isEmpty(); });
            shots::save(&narrow, dir, QStringLiteral("51-receipt-design-narrow"));
        }
        {
            ui::PrintingTab tab(shop);
            tab.resize(1000, 1100);
            tab.show();
            // Waits until the tab is no longer busy, so the printers from ShotPrinting are listed
            // before the picture.
            waitFor([&] { return !tab.busy(); });
            shots::save(&tab, dir, QStringLiteral("51-printing-tab"));
            // Scrolls to the bottom to bring the document routes into view. If the tab has no
            // scroll area, only the first picture is taken.
            if (auto* scroll = tab.findChild<QScrollArea*>()) {
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                shots::save(&tab, dir, QStringLiteral("51-printing-routes"));
            }
        }
        {
            // The question at a receipt's first print with no printer to go to.
            QWidget counter;
            counter.resize(1280, 720);
            counter.show();
            // The handle is kept in asking until the block ends. The question is found by its
            // object name; if it never appears within the wait, visibleTop returns null and save
            // is called with null.
            auto asking = ui::askNoPrinter(&counter, QStringLiteral("receipt"));
            waitFor([] { return shots::visibleTop(QStringLiteral("noPrinterQuestion")) != nullptr; });
            shots::save(shots::visibleTop(QStringLiteral("noPrinterQuestion")), dir, QStringLiteral("51-no-printer-question"));
            shots::closeDialogs();
        }
        s->db->close();
    }
    // Both languages are set back to Arabic and right to left for the shot sets that run
    // afterwards.
    i18n::setAppLang(QStringLiteral("ar"));
    i18n::setReceiptLang(QStringLiteral("ar"));
    qApp->setLayoutDirection(Qt::RightToLeft);
}

}  // namespace

TOVRA_SHOT_SET("51-print-settings", shootPrintSettings);
