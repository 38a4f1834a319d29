/*
 * Builds the printing settings tab: a detection card listing every printer the scan found,
 * followed by the lower half that addPrinterRoutes adds. The tab keeps only the latest system list
 * (_printers), the latest scan (_detected) and a busy flag. All visible content is thrown away and
 * rebuilt from these and the settings whenever the settings or the print log change, with rebuilds
 * merged by scheduleRebuild. load lists and scans printers, and each printer card can test a
 * printer or give it a role. Auto set-up picks the best printers from the scan, asks for
 * confirmation, then writes the printers and corrects every stored route.
 */
#include "ui/settings/printing_tab.h"

#include "core/i18n.h"
#include "services/print/doc_labels.h"
#include "services/print/print_service.h"
#include "services/print/printer_support.h"
#include "services/settings/app_settings.h"
#include "services/settings/print_route.h"
#include "ui/dialogs/dialogs.h"
#include "ui/guarded.h"
#include "ui/settings/printer_routes.h"
#include "ui/settings/setting_write.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/views.h"
#include "ui_kit/flow_layout.h"
#include "ui_kit/glyph_icons.h"
#include "ui_kit/theme.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <optional>

namespace ui {

namespace setting = services::setting;

namespace {


const QColor kAdviceAmber{0xD9, 0x77, 0x06};
const QColor kReceiptTeal{0x0F, 0x76, 0x6E};

// Every document kind, the test page included: the automatic set-up goes over them all.
QStringList allKinds() {
    // Keys are taken in the order print::Doc::labels() gives them, so the set-up walks the kinds
    // in that order.
    QStringList kinds;
    for (const print::DocKind& k : print::Doc::labels()) kinds << k.key;
    return kinds;
}

// Each of the four known kinds has its own colour; any other kind string, an empty one included,
// gets the advice amber.
QColor kindColor(const QString& kind) {
    if (kind == QStringLiteral("receipt")) return kReceiptTeal;
    if (kind == QStringLiteral("label")) return colors::kAmber;
    if (kind == QStringLiteral("office")) return colors::kInfo;
    if (kind == QStringLiteral("virtual")) return colors::kGrey;
    return kAdviceAmber;
}

// A linear search of the kind labels; a kind with no label shows its raw key instead of a title.
QString kindTitle(const QString& kind) {
    for (const auto& [key, title] : print::PKind::labels())
        if (key == kind) return title;
    return kind;
}

// The kind's picture, drawn so it needs no glyph of the typeface: a long receipt, a QR
// square, a printer, a document marked PDF, or a question mark.
QPixmap kindPicture(const QString& kind, const QColor& color, int size = 24) {
    // Office printers reuse the shared printer icon, so nothing is painted for them here.
    if (kind == QStringLiteral("office")) return printerIcon(color, size).pixmap(size, size);
    // The pixmap is twice the logical size with a pixel ratio of 2, so coordinates below stay in
    // logical units and stay sharp on high-DPI screens: size 24 gives a 48×48 pixmap drawn on a
    // 24×24 grid.
    QPixmap pm(size * 2, size * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.8));
    const double s = size;
    if (kind == QStringLiteral("receipt")) {
        // A tall slip from x 0.3 to 0.7 and y 0.1 to 0.9 of the size. With size 24 the three print
        // lines sit at y 7.2, 11.52 and 15.84.
        p.drawRect(QRectF(s * 0.3, s * 0.1, s * 0.4, s * 0.8));
        for (int i = 0; i < 3; ++i) p.drawLine(QPointF(s * 0.38, s * (0.3 + 0.18 * i)), QPointF(s * 0.62, s * (0.3 + 0.18 * i)));
    } else if (kind == QStringLiteral("label")) {
        // Three filled corner squares and two small squares toward the lower right form the
        // QR-like mark.
        p.setBrush(color);
        for (const QPointF at : {QPointF(0.15, 0.15), QPointF(0.6, 0.15), QPointF(0.15, 0.6)})
            p.drawRect(QRectF(s * at.x(), s * at.y(), s * 0.25, s * 0.25));
        p.drawRect(QRectF(s * 0.62, s * 0.62, s * 0.1, s * 0.1));
        p.drawRect(QRectF(s * 0.76, s * 0.76, s * 0.1, s * 0.1));
    } else {
        QFont f = p.font();
        f.setBold(true);
        // The three-letter word inside a frame needs a smaller font than the lone mark: size 24
        // gives 8 px text for virtual printers and 19 px for the question mark.
        f.setPixelSize(kind == QStringLiteral("virtual") ? int(s * 0.36) : int(s * 0.8));
        p.setFont(f);
        if (kind == QStringLiteral("virtual")) p.drawRect(QRectF(s * 0.15, s * 0.1, s * 0.7, s * 0.8));
        p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter,
                   kind == QStringLiteral("virtual") ? QStringLiteral("PDF") : QStringLiteral("?"));
    }
    return pm;
}

QLabel* small(const QString& text, const QColor& color, double pt) {
    auto* l = new QLabel(text);
    // Plain text, so printer names, driver names and notes that look like markup are shown
    // literally.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: %2pt;").arg(color.name()).arg(pt));
    return l;
}

int rounded(double mm) {
    // lround rounds halves away from zero, so a detected label width of 57.5 mm is stored as 58.
    return int(std::lround(mm));
}

// The three lines the automatic set-up asks about: what becomes the receipt, label and A4
// printer.
QString setupLines(const print::BestPrinters& best) {
    // The receipt line adds the paper label after the name; each role with no printer shows its
    // own notice instead of a name.
    const QString receipt = best.receipt ? best.receipt->name + QStringLiteral(" (") + best.receipt->paperLabel() +
                                               QStringLiteral(")")
                                         : i18n::tr(QStringLiteral("مفيش طابعة حرارية"));
    const QString label = best.label ? best.label->name : i18n::tr(QStringLiteral("مفيش"));
    const QString office =
        best.office ? best.office->name : i18n::tr(QStringLiteral("مفيش — التقارير هتطلع على طابعة الفواتير"));
    return i18n::trf(QStringLiteral("الفواتير: {0}"), {receipt}) + QLatin1Char('\n') +
           i18n::trf(QStringLiteral("الليبل: {0}"), {label}) + QLatin1Char('\n') + QStringLiteral("A4: ") + office;
}

QString setupQuestion(const print::BestPrinters& best) {
    // The three lines, a blank line, then the question, as one body for the confirmation dialog.
    return i18n::trf(QStringLiteral("{0}\n\nأطبّق الإعداد ده؟"), {setupLines(best)});
}

// Writes the printer's role, and what it can tell of its paper. False when a write was refused.
bool giveRole(QWidget* context, services::AppSettings& s, const print::DetectedPrinter& printer, const QString& role) {
    if (role == QStringLiteral("receipt")) {
        // The name is written first, so a refused name write leaves the paper untouched. The paper
        // is stored only when it is a known roll (t58 or t80); any other detected paper keeps the
        // stored one.
        if (!writeSetting(context, s, setting::kReceiptPrinter, printer.name)) return false;
        if (printer.paper == QStringLiteral("t58") || printer.paper == QStringLiteral("t80"))
            return writeSetting(context, s, setting::kReceiptPaper, printer.paper);
        return true;
    }
    if (role == QStringLiteral("label")) {
        if (!writeSetting(context, s, setting::kLabelPrinter, printer.name)) return false;
        // Label size is stored only when both width and height were detected, as one change
        // rounded to whole millimetres.
        if (printer.labelW && printer.labelH)
            return writeSettings(context, s,
                                 services::SettingsChange()
                                     .put(setting::kLabelWidthMm, qint64(rounded(*printer.labelW)))
                                     .put(setting::kLabelHeightMm, qint64(rounded(*printer.labelH))));
        return true;
    }
    // Any role other than receipt or label, "a4" included, sets the A4 printer.
    return writeSetting(context, s, setting::kA4Printer, printer.name);
}

// The printer a kind left without one takes when there is no default printer to fall back on:
// labels the label printer, everything else the receipt printer, else the office printer.
std::optional<print::DetectedPrinter> printerForKindWithout(const QString& kind, const print::BestPrinters& best) {
    // Label and shelf label kinds look to the label printer, all others to the receipt printer.
    // When that one is absent the office printer is used, so a receipt kind with only an office
    // printer found gets the office printer.
    const bool labelKind = kind == QStringLiteral("label") || kind == QStringLiteral("shelfLabel");
    const std::optional<print::DetectedPrinter>& own = labelKind ? best.label : best.receipt;
    return own ? own : best.office;
}

// Writes the chosen printers, then goes over every document kind's route as the settings now
// give it: a printer the scan did not find is cleared, and a roll route on the default printer
// takes the receipt printer's paper. Without a default printer an empty one would open the
// system dialog at every print, so such a kind takes a printer the scan found. Routes are read from the settings, never from the tab's
// controls, so a rebuild of the tab between the writes takes nothing away. False when a write
// was refused (said in an error toast over context, which may be null once the tab closed).
bool applySetup(QWidget* context, services::AppSettings& s, const print::BestPrinters& best,
                const QList<print::DetectedPrinter>& detected) {
    if (best.receipt) {
        // Unlike giveRole, the receipt paper is written as detected, whatever its value. Each
        // write stops the set-up at the first refusal; the writes before it stay stored.
        if (!writeSetting(context, s, setting::kReceiptPrinter, best.receipt->name)) return false;
        if (!writeSetting(context, s, setting::kReceiptPaper, best.receipt->paper)) return false;
    }
    if (best.label) {
        if (!writeSetting(context, s, setting::kLabelPrinter, best.label->name)) return false;
        if (best.label->labelW && best.label->labelH &&
            !writeSettings(context, s,
                           services::SettingsChange()
                               .put(setting::kLabelWidthMm, qint64(rounded(*best.label->labelW)))
                               .put(setting::kLabelHeightMm, qint64(rounded(*best.label->labelH)))))
            return false;
    }
    if (best.office && !writeSetting(context, s, setting::kA4Printer, best.office->name)) return false;

    // Collects the found names and whether any found printer is the system default; both decide
    // the route corrections below.
    QSet<QString> names;
    bool aDefault = false;
    for (const print::DetectedPrinter& p : detected) {
        names.insert(p.name);
        aDefault = aDefault || p.isDefault;
    }
    for (const QString& kind : allKinds()) {
        services::PrintRoute route = s.route(kind);
        bool changed = false;
        // A route naming a printer missing from this scan loses it and falls back to the default
        // printer.
        if (!route.printer.isEmpty() && !names.contains(route.printer)) {
            route.printer.clear();
            changed = true;
        }
        const bool labelKind = kind == QStringLiteral("label") || kind == QStringLiteral("shelfLabel");
        const bool roll = route.paper == QStringLiteral("t58") || route.paper == QStringLiteral("t80");
        // Only unnamed roll routes of non-label kinds follow the receipt printer's paper. For
        // example, a route on t80 with no printer, when the chosen receipt printer uses t58,
        // becomes t58.
        if (!labelKind && roll && best.receipt && route.printer.isEmpty() && route.paper != best.receipt->paper) {
            route.paper = best.receipt->paper;
            changed = true;
        }
        // With no default printer, an unnamed route would open the system dialog at every print.
        // It takes the printer printerForKindWithout gives, if any.
        if (route.printer.isEmpty() && !aDefault) {
            if (const std::optional<print::DetectedPrinter> found = printerForKindWithout(kind, best)) {
                route.printer = found->name;
                changed = true;
            }
        }
        // Only changed routes are written, so untouched kinds are not rewritten. The route is
        // stored whole after all three corrections.
        if (changed && !storeRoute(context, s, kind, route)) return false;
    }
    return true;
}

}  // namespace

QWidget* printingTab(ShopContext& shop, QWidget* parent) {
    // The caller receives a plain QWidget; the tab is parented to parent.
    return new PrintingTab(shop, parent);
}

PrintingTab::PrintingTab(ShopContext& shop, QWidget* parent) : QWidget(parent), _shop(shop) {
    setObjectName(QStringLiteral("printingTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scroll = scrollingPage(new QWidget, this);
    layout->addWidget(_scroll);
    connect(&_shop.settings, &services::AppSettings::changed, this, &PrintingTab::scheduleRebuild);
    if (_shop.print) connect(_shop.print, &print::PrintService::logChanged, this, &PrintingTab::scheduleRebuild);
    // The first rebuild shows the tab at once with empty lists. load then marks it busy and
    // rebuilds again with the progress bar.
    rebuild();
    runGuarded(load());
}

void PrintingTab::scheduleRebuild() {
    // One action writes several settings in a row, and a write may come from a control of the
    // content being replaced: rebuild once, after the current turn of the event loop.
    if (_rebuildQueued) return;
    _rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        // The flag is cleared before rebuilding, so a change made during the rebuild queues one
        // more.
        _rebuildQueued = false;
        rebuild();
    });
}

void PrintingTab::rebuild() {
    // The scroll position is read before the content is replaced and set back at the end, so a
    // rebuild does not jump to the top.
    const int scrolled = _scroll->verticalScrollBar()->value();
    auto* inner = new QWidget;
    auto* outer = new QVBoxLayout(inner);
    outer->setContentsMargins(16, 16, 16, 16);
    outer->setSpacing(10);

    // The detection card.
    auto* detection = new QWidget;
    auto* d = new QVBoxLayout(detection);
    d->setContentsMargins(0, 0, 0, 0);
    d->setSpacing(8);
    auto* header = new QHBoxLayout;
    auto* spark = new QLabel(QStringLiteral("✦"));
    spark->setStyleSheet(themed(QStringLiteral("color: {primary}; font-size: 20px;")));
    header->addWidget(spark, 0, Qt::AlignTop);
    auto* heads = new QVBoxLayout;
    auto* title = new QLabel(i18n::tr(QStringLiteral("الطابعات المتوصلة")));
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    heads->addWidget(title);
    heads->addWidget(small(i18n::tr(QStringLiteral("البرنامج بيتعرّف على كل طابعة: نوعها ومقاس ورقها وطريقة توصيلها — من "
                                             "مكتبة فيها أشهر الموديلات (Xprinter, Epson, Rongta, HPRT, Zebra, TSC…)")),
                           colors::kGrey, 9));
    header->addLayout(heads, 1);
    auto* refresh = new QPushButton(QStringLiteral("⟳ ") + i18n::tr(QStringLiteral("تحديث")));
    refresh->setObjectName(QStringLiteral("refreshPrinters"));
    setButtonKind(refresh, QStringLiteral("text"));
    // While a load runs, refresh and auto set-up are disabled, so neither starts again from these
    // buttons before the scan ends.
    refresh->setEnabled(!_busy);
    connect(refresh, &QPushButton::clicked, this, [this] { runGuarded(load()); });
    header->addWidget(refresh, 0, Qt::AlignTop);
    auto* autoButton = new QPushButton(QStringLiteral("⚡ ") + i18n::tr(QStringLiteral("إعداد تلقائي")));
    autoButton->setObjectName(QStringLiteral("autoSetup"));
    setButtonKind(autoButton, QStringLiteral("filled"));
    autoButton->setEnabled(!_busy);
    connect(autoButton, &QPushButton::clicked, this, [this] { runGuarded(autoSetup()); });
    header->addWidget(autoButton, 0, Qt::AlignTop);
    d->addLayout(header);
    // An indeterminate bar (range 0 to 0) shows while busy. The no-printer notice appears only
    // after a finished load found nothing.
    if (_busy) {
        auto* bar = new QProgressBar;
        bar->setObjectName(QStringLiteral("loadingPrinters"));
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setMaximumHeight(4);
        d->addWidget(bar);
    } else if (_detected.isEmpty()) {
        QLabel* none = small(i18n::tr(QStringLiteral("مفيش طابعات متركّبة على الجهاز — وصّل الطابعة ونزّل تعريفها (الـ CD أو "
                                               "موقع الشركة)، وبعدين دوس تحديث. لحد كده الطباعة هتفتح نافذة النظام.")),
                             kAdviceAmber, 10);
        none->setObjectName(QStringLiteral("noInstalledPrinters"));
        d->addWidget(none);
    }
    for (const print::DetectedPrinter& p : _detected) d->addWidget(detectedCard(p));
    auto* detectionCard = new TovraCard(detection, 16);
    detectionCard->setObjectName(QStringLiteral("detection"));
    outer->addWidget(detectionCard);

    // The callback is handed to the lower half and may run after the tab is gone, so it goes
    // through a guarded pointer.
    QPointer<PrintingTab> self(this);
    addPrinterRoutes(outer, _shop, _printers, _busy, [self] {
        if (self) self->scheduleRebuild();
    });
    outer->addStretch();

    // The old content is taken out before the new one is set, and deleted later rather than at
    // once. The control whose signal started this rebuild may live in it and still be on the call
    // stack.
    QWidget* old = _scroll->takeWidget();
    _scroll->setWidget(inner);
    if (old) old->deleteLater();
    // The scroll bar clamps the restored value if the new content is shorter.
    _scroll->verticalScrollBar()->setValue(scrolled);
}

QWidget* PrintingTab::detectedCard(const print::DetectedPrinter& printer) {
    const QColor color = kindColor(printer.kind);
    const bool isVirtual = printer.kind == QStringLiteral("virtual");
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);

    auto* badge = new QLabel;
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(kindPicture(printer.kind, color));
    QColor tint = color;
    tint.setAlpha(30);
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(tint.name(QColor::HexArgb)));
    row->addWidget(badge, 0, Qt::AlignTop);

    auto* col = new QVBoxLayout;
    col->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    auto* name = new QLabel(printer.name);
    name->setTextFormat(Qt::PlainText);
    name->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14.5px;"));
    name->setMinimumWidth(40);
    titleRow->addWidget(name, 0);
    if (printer.isDefault) titleRow->addWidget(pill(i18n::tr(QStringLiteral("الافتراضية")), colors::kInfo));
    // Each stored role printer is compared with this name, so one printer holding several roles
    // gets one chip per role.
    const std::pair<services::TextSetting, const char*> roles[] = {
        {setting::kReceiptPrinter, "الفواتير"}, {setting::kLabelPrinter, "الليبل"}, {setting::kA4Printer, "A4"}};
    for (const auto& [key, role] : roles)
        if (_shop.settings.get(key) == printer.name) {
            QWidget* chip = pill(QStringLiteral("✓ ") + i18n::tr(QString::fromUtf8(role)), colors::kGreen);
            chip->setObjectName(QStringLiteral("roleChip"));
            titleRow->addWidget(chip);
        }
    titleRow->addStretch();
    col->addLayout(titleRow);

    auto* chips = new QWidget;
    auto* flow = new FlowLayout(chips, 6);
    flow->addWidget(pill(kindTitle(printer.kind), color));
    // Virtual printers get no paper pill here, and below they get neither a test button nor a role
    // menu.
    if (!isVirtual) flow->addWidget(pill(printer.paperLabel(), colors::kGrey));
    if (printer.model) flow->addWidget(pill(printer.model->vendor + QLatin1Char(' ') + printer.model->model, colors::kGrey));
    flow->addWidget(pill(printer.connection(), colors::kGrey));
    if (printer.offline) flow->addWidget(pill(i18n::tr(QStringLiteral("أوفلاين")), colors::kRed));
    if (printer.model && printer.model->cutter) flow->addWidget(pill(i18n::tr(QStringLiteral("قطّاعة")), colors::kGrey));
    if (printer.model && printer.model->drawer) flow->addWidget(pill(i18n::tr(QStringLiteral("درج")), colors::kGrey));
    col->addWidget(chips);

    if (!printer.driver.isEmpty())
        col->addWidget(small(i18n::trf(QStringLiteral("التعريف: {0}"), {printer.driver}), colors::kGrey, 8.5));
    const QString offlineWord = i18n::tr(QStringLiteral("أوفلاين"));
    const QString driverWord = i18n::tr(QStringLiteral("تعريف"));
    bool aboutDriver = false;
    for (const QString& note : printer.notes) {
        // Notes containing the offline word or "Generic" are shown in amber. Any note mentioning
        // the driver word, for a printer with a known model, shows the vendor's support page when
        // one exists.
        const bool warn = note.contains(offlineWord) || note.contains(QStringLiteral("Generic"));
        col->addWidget(small(QStringLiteral("• ") + note, warn ? kAdviceAmber : colors::kGrey, 9));
        aboutDriver = aboutDriver || note.contains(driverWord);
    }
    if (printer.model && aboutDriver) {
        const QString page = print::vendorSupportPage(printer.model->vendor);
        if (!page.isEmpty()) {
            QLabel* support = small(i18n::trf(QStringLiteral("صفحة تعريفات {0}: {1}"), {printer.model->vendor, page}),
                                    colors::kInfo, 8.5);
            support->setObjectName(QStringLiteral("supportPage"));
            // The support line can be selected with the mouse, so its address can be copied.
            support->setTextInteractionFlags(Qt::TextSelectableByMouse);
            col->addWidget(support);
        }
    }
    row->addLayout(col, 1);

    if (!isVirtual) {
        auto* testButton = new QToolButton;
        testButton->setObjectName(QStringLiteral("testPrinter"));
        testButton->setIcon(printerIcon(TovraTheme::current().colors.primary));
        testButton->setToolTip(i18n::tr(QStringLiteral("صفحة اختبار")));
        testButton->setAutoRaise(true);
        // The printer is captured by value, so the click still has its data after a reload
        // replaces _detected.
        connect(testButton, &QToolButton::clicked, this, [this, printer] { runGuarded(test(printer)); });
        row->addWidget(testButton, 0, Qt::AlignTop);

        auto* menuButton = new QToolButton;
        menuButton->setObjectName(QStringLiteral("useFor"));
        menuButton->setText(QStringLiteral("⋮"));
        menuButton->setToolTip(i18n::tr(QStringLiteral("استخدمها لـ…")));
        menuButton->setAutoRaise(true);
        menuButton->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(menuButton);
        const std::pair<const char*, const char*> items[] = {{"استخدمها للفواتير", "receipt"},
                                                             {"استخدمها لليبل", "label"},
                                                             {"استخدمها لـ A4 والتقارير", "a4"}};
        for (const auto& [text, role] : items) {
            QAction* a = menu->addAction(i18n::tr(QString::fromUtf8(text)));
            const QString r = QString::fromLatin1(role);
            a->setObjectName(QStringLiteral("use:") + r);
            // Each action carries its role key, "receipt", "label" or "a4", which giveRole
            // matches.
            connect(a, &QAction::triggered, this, [this, printer, r] { runGuarded(use(printer, r)); });
        }
        menuButton->setMenu(menu);
        row->addWidget(menuButton, 0, Qt::AlignTop);
    }

    auto* card = new TovraCard(body, 12);
    // The card's object name holds the printer name, so each card can be found by printer.
    card->setObjectName(QStringLiteral("printer:") + printer.name);
    return card;
}

QCoro::Task<> PrintingTab::load() {
    QPointer<PrintingTab> self(this);
    // busy is set and the tab rebuilt before anything is awaited, so the bar shows and the buttons
    // are disabled for the whole load.
    _busy = true;
    rebuild();
    print::PrintService* service = _shop.print;
    // Both start now and run together; each gives the empty list on any error.
    std::optional<QCoro::Task<QList<platform::PrinterInfo>>> listing;
    // Without a print service nothing is listed, and printers stays empty.
    if (service) listing.emplace(service->listPrinters());
    auto scanning = print::PrinterDetector::scan();
    QList<platform::PrinterInfo> printers;
    if (listing) printers = co_await std::move(*listing);
    QList<print::DetectedPrinter> detected = co_await std::move(scanning);
    // The tab may be destroyed while awaiting; no member is touched after that.
    if (!self) co_return;
    // When the scan finds nothing, each listed printer is analysed from its name, model and
    // default flag, so the cards still show what the system lists.
    if (detected.isEmpty())
        for (const platform::PrinterInfo& p : printers)
            detected << print::PrinterDetector::analyze(p.name, p.model, p.isDefault);
    // Both lists are replaced together and busy is cleared before one final rebuild.
    _printers = printers;
    _detected = detected;
    _busy = false;
    rebuild();
}

QCoro::Task<> PrintingTab::use(print::DetectedPrinter printer, QString role) {
    // The confirmation toast shows only when every write giveRole made was accepted.
    if (giveRole(this, _shop.settings, printer, role)) toast(this, i18n::tr(QStringLiteral("اتظبطت")));
    co_return;
}

QCoro::Task<> PrintingTab::test(print::DetectedPrinter printer) {
    QPointer<PrintingTab> self(this);
    print::PrintService* service = _shop.print;
    // Without a print service the test does nothing and shows no message.
    if (!service) co_return;
    // The route is built from the card's printer and detected paper, not from any stored route, so
    // a test works before any role is given.
    const services::PrintRoute route(true, printer.name, 1, printer.paper);
    const print::PrintResult r =
        co_await service->printDoc(QStringLiteral("test"), service->docs().testPage(), std::nullopt, true, route);
    // The print is awaited, so the tab may already be closed; no toast is shown then.
    if (!self) co_return;
    if (r.ok())
        toast(this, i18n::trf(QStringLiteral("اتبعتت صفحة اختبار لـ {0}"), {printer.name}));
    else
        toast(this, r.message, r.isError());
}

QCoro::Task<> PrintingTab::autoSetup() {
    QPointer<PrintingTab> self(this);
    // The scan of this moment: a reload while the question is open does not change what was shown.
    const QList<print::DetectedPrinter> detected = _detected;
    // The best printers are picked from the snapshot, so the dialog and applySetup work from the
    // same scan.
    const print::BestPrinters best = print::PrinterDetector::pickBest(detected);
    // When no role can be filled, an error toast replaces the dialog and nothing is written.
    if (!best.receipt && !best.label && !best.office) {
        toast(this, i18n::tr(QStringLiteral("مالقيتش طابعة حقيقية متوصلة — وصّل الطابعة ونزّل تعريفها وبعدين دوس تحديث")), true);
        co_return;
    }
    // Named arguments, no temporaries in the awaited call: GCC 12 can destroy those twice.
    const QString title = i18n::tr(QStringLiteral("إعداد الطابعات تلقائياً"));
    const QString body = setupQuestion(best);
    const QString ok = QStringLiteral("طبّق");
    const bool yes = co_await confirmDialog(this, title, body, ok);
    // The dialog is awaited, so the tab may have closed meanwhile. A refusal or a closed tab
    // writes nothing.
    if (!yes || !self) co_return;
    // The snapshot is passed, not _detected, so the route corrections check names against the scan
    // that was shown.
    if (!applySetup(this, _shop.settings, best, detected)) co_return;
    // The settings writes may have caused the tab to be deleted, so the success toast is guarded
    // again.
    if (self) toast(self, i18n::tr(QStringLiteral("تمام — الطابعات اتظبطت")));
}

}  // namespace ui
