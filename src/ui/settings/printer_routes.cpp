/*
 * Builds the printer section of the settings. It starts with a card of manual choices: a printer
 * for each role, the receipt paper, what happens when there is no printer, print switches, and a
 * link to the receipt design. Then come one route row per document kind, a test-page button and
 * the latest print log entries. The combo boxes write their setting only when the user picks an
 * entry (activated). If the write fails, a combo puts itself back to the stored value, and a route
 * row asks the caller's refresh to rebuild. printerNames and shownPrinter keep the printer lists
 * consistent: a stored printer that is not in the current list shows as the first, default entry.
 * addPrinterRoutes is the entry point and receives printers that have already been listed, plus
 * whether listing is still busy.
 */
#include "ui/settings/printer_routes.h"

#include "core/dates.h"
#include "core/i18n.h"
#include "services/print/doc_labels.h"
#include "services/print/print_service.h"
#include "services/settings/app_settings.h"
#include "services/settings/print_route.h"
#include "ui/guarded.h"
#include "ui/settings/setting_switch.h"
#include "ui/settings/setting_write.h"
#include "ui/settings/settings_screen.h"
#include "ui/settings/settings_tabs.h"
#include "ui/settings/toggle_switch.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/views.h"
#include "ui_kit/glyph_icons.h"
#include "ui_kit/theme.h"

#include <QDateTime>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <tuple>

namespace ui {

namespace setting = services::setting;

namespace {


// Amber for a notice that asks the shop to act.
const QColor kRoutesAmber{0xD9, 0x77, 0x06};

// The document kinds a route row is shown for: every kind but the test page, whose route comes
// from the defaults or the automatic set-up.
QStringList routedKinds() {
    // Keeps the order of the document labels and drops only the test kind.
    QStringList kinds;
    for (const print::DocKind& k : print::Doc::labels())
        if (k.key != QStringLiteral("test")) kinds << k.key;
    return kinds;
}

// The source text is translated here, so callers pass the untranslated text.
QLabel* noticeLabel(const QString& source) {
    auto* l = new QLabel(i18n::tr(source));
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(kRoutesAmber.name()));
    return l;
}

// Selects the entry whose data is value; the first entry when none is.
void selectData(QComboBox* box, const QString& value) {
    // An unknown value falls back to index 0. With the receipt paper box, t58 selects index 1, and
    // a value that is not there selects 80 mm.
    const int at = box->findData(value);
    box->setCurrentIndex(at < 0 ? 0 : at);
}

// A titled choice: the title above its combo box, the box named for tests and bound to the title.
std::pair<QWidget*, QComboBox*> titledCombo(const QString& titleSource, const QString& objectName) {
    // The title is the combo's buddy, so its mnemonic and accessible name point at the box. The
    // caller parents the returned widget.
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(4);
    auto* title = new QLabel(i18n::tr(titleSource));
    col->addWidget(title);
    auto* combo = new QComboBox;
    combo->setObjectName(objectName);
    title->setBuddy(combo);
    col->addWidget(combo);
    return {box, combo};
}

// A labelled choice of one printer-name setting: the system default first, then each listed
// printer once.
QWidget* printerPicker(services::AppSettings& settings, const services::TextSetting& key,
                       const QString& label, const QStringList& names) {
    QWidget* box = nullptr;
    QComboBox* combo = nullptr;
    // The combo is named after the setting's key text.
    std::tie(box, combo) = titledCombo(label, key.keyText());
    // Empty data stands for the system default, which is also what an empty stored setting means.
    combo->addItem(i18n::tr(QStringLiteral("الطابعة الافتراضية للنظام")), QString());
    for (const QString& n : names) combo->addItem(n, n);
    // A stored printer that is missing from the listed names is shown as the system default entry.
    selectData(combo, shownPrinter(settings.get(key), names));
    // activated fires only on a user choice, not on the setCurrentIndex of a rollback, so
    // restoring never writes again. The key is copied into the lambda; settings must outlive the
    // combo.
    QObject::connect(combo, &QComboBox::activated, combo, [combo, &settings, key](int index) {
        const QString chosen = combo->itemData(index).toString();
        if (!writeSetting(combo, settings, key, chosen))
            selectData(combo, shownPrinter(settings.get(key), {}));
    });
    return box;
}

QWidget* receiptPaperPicker(services::AppSettings& settings) {
    QWidget* box = nullptr;
    QComboBox* combo = nullptr;
    std::tie(box, combo) = titledCombo(QStringLiteral("عرض ورق الفواتير"), QStringLiteral("receiptPaper"));
    combo->addItem(i18n::tr(QStringLiteral("80 مم")), QStringLiteral("t80"));
    combo->addItem(i18n::tr(QStringLiteral("58 مم")), QStringLiteral("t58"));
    selectData(combo, settings.receiptPaper());
    QObject::connect(combo, &QComboBox::activated, combo, [combo, &settings](int index) {
        QString paper = combo->itemData(index).toString();
        // An empty choice falls back to the setting's default value instead of storing an empty
        // paper.
        if (paper.isEmpty()) paper = setting::kReceiptPaper.defaultValue();
        if (!writeSetting(combo, settings, setting::kReceiptPaper, paper))
            selectData(combo, settings.receiptPaper());
    });
    return box;
}

// What a print does with no printer to go to: ask (until answered), the system dialog, or
// nothing. The owner's answer to the question shows here and is changed here.
QWidget* withoutPrinterPicker(services::AppSettings& settings) {
    QWidget* box = nullptr;
    QComboBox* combo = nullptr;
    std::tie(box, combo) =
        titledCombo(QStringLiteral("لما مايبقاش فيه طابعة"), setting::kWithoutPrinter.keyText());
    // Empty data means the question has not been answered yet, so it will be asked.
    combo->addItem(i18n::tr(QStringLiteral("اسأل أول مرة")), QString());
    combo->addItem(i18n::tr(QStringLiteral("اطبع من نافذة النظام")), QStringLiteral("dialog"));
    combo->addItem(i18n::tr(QStringLiteral("متطبعش")), QStringLiteral("none"));
    selectData(combo, settings.get(setting::kWithoutPrinter));
    QObject::connect(combo, &QComboBox::activated, combo, [combo, &settings](int index) {
        if (!writeSetting(combo, settings, setting::kWithoutPrinter, combo->itemData(index).toString()))
            selectData(combo, settings.get(setting::kWithoutPrinter));
    });
    return box;
}

QComboBox* denseCombo(const QString& objectName) {
    auto* combo = new QComboBox;
    combo->setObjectName(objectName);
    // The dense property is a dynamic property that style sheets can select on.
    combo->setProperty("dense", true);
    return combo;
}

// One document kind's route: on or off, printer, paper and copies. Every change stores the
// route read at this build whole, so the kind stops following the printer settings from then on.
QWidget* routeRow(services::AppSettings& settings, const QString& kind, const QStringList& names,
                  const std::function<void()>& refresh) {
    // Read once at this build. Each change below copies this snapshot, applies one field and
    // stores the route whole.
    const services::PrintRoute route = settings.route(kind);
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    auto* on = new ToggleSwitch;
    on->setObjectName(QStringLiteral("routeOn"));
    on->setChecked(route.enabled);
    row->addWidget(on);

    auto* title = new QLabel(print::Doc::title(kind));
    title->setStyleSheet(QStringLiteral("font-weight: bold;"));
    title->setMinimumWidth(60);
    row->addWidget(title, 3);

    auto* printer = denseCombo(QStringLiteral("routePrinter"));
    // Empty data here means the route follows the printer setting of its kind.
    printer->addItem(i18n::tr(QStringLiteral("حسب النوع (افتراضي)")), QString());
    for (const QString& n : names) printer->addItem(n, n);
    printer->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Keeps the box at least eight characters wide, however long the printer names are.
    printer->setMinimumContentsLength(8);
    selectData(printer, shownPrinter(route.printer, names));
    row->addWidget(printer, 3);

    auto* paper = denseCombo(QStringLiteral("routePaper"));
    paper->addItem(i18n::tr(QStringLiteral("80مم")), QStringLiteral("t80"));
    paper->addItem(i18n::tr(QStringLiteral("58مم")), QStringLiteral("t58"));
    paper->addItem(QStringLiteral("A4"), QStringLiteral("a4"));
    paper->addItem(i18n::tr(QStringLiteral("ليبل")), QStringLiteral("label"));
    paper->setFixedWidth(90);
    selectData(paper, route.paper);
    row->addWidget(paper);

    auto* copies = denseCombo(QStringLiteral("routeCopies"));
    // Offers 1 to 5 copies, each entry's data being its count.
    for (int n = 1; n <= 5; ++n) copies->addItem(i18n::trf(QStringLiteral("{0} نسخة"), {n}), n);
    copies->setMinimumWidth(70);
    copies->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // A stored count outside 1 to 5 is clamped before it becomes an index: 7 selects the fifth
    // entry (index 4), and 0 selects the first.
    copies->setCurrentIndex(int(std::clamp<qint64>(route.copies, 1, 5)) - 1);
    row->addWidget(copies);

    // The card is the context of every connection below, so they end when the card is deleted. Its
    // object name carries the kind for lookups.
    auto* card = new TovraCard(body, 8);
    card->setObjectName(QStringLiteral("route:") + kind);
    auto store = [card, &settings, kind, route, refresh](auto change) {
        services::PrintRoute next = route;
        change(next);
        // When the write fails, refresh rebuilds the rows from what the settings really hold.
        if (!storeRoute(card, settings, kind, next)) refresh();
    };
    QObject::connect(on, &QAbstractButton::toggled, card, [store](bool v) { store([v](auto& r) { r.enabled = v; }); });
    QObject::connect(printer, &QComboBox::activated, card, [store, printer](int i) {
        const QString chosen = printer->itemData(i).toString();
        store([chosen](auto& r) { r.printer = chosen; });
    });
    QObject::connect(paper, &QComboBox::activated, card, [store, paper](int i) {
        const QString chosen = paper->itemData(i).toString();
        // An empty paper is stored as t80.
        store([chosen](auto& r) { r.paper = chosen.isEmpty() ? QStringLiteral("t80") : chosen; });
    });
    QObject::connect(copies, &QComboBox::activated, card, [store, copies](int i) {
        const qint64 n = copies->itemData(i).toLongLong();
        // A count of zero or less is stored as 1.
        store([n](auto& r) { r.copies = n > 0 ? n : 1; });
    });
    return card;
}

QCoro::Task<> printReceiptTestPage(QWidget* context, print::PrintService* service) {
    // The widget may be gone when printing finishes, so the toast is shown only if it is still
    // alive.
    QPointer<QWidget> alive(context);
    if (!service) co_return;
    // The test kind with the service's own test page; the last argument is passed as true.
    const print::PrintResult r = co_await service->printDoc(QStringLiteral("test"), service->docs().testPage(),
                                                            std::nullopt, true);
    if (!alive) co_return;
    // Success gives a plain toast. Otherwise the service's message is toasted, in red only when
    // the result is an error.
    if (r.ok())
        toast(context, i18n::tr(QStringLiteral("اتبعتت صفحة الاختبار")));
    else
        toast(context, r.message, r.isError());
}

QWidget* logRow(const print::PrintLogEntry& e) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("printLogRow"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    auto* icon = new QLabel(e.ok ? QStringLiteral("✔") : QStringLiteral("⚠"));
    icon->setStyleSheet(QStringLiteral("color: %1; font-size: 16px;").arg((e.ok ? colors::kGreen : colors::kRed).name()));
    h->addWidget(icon, 0, Qt::AlignTop);
    auto* col = new QVBoxLayout;
    col->setSpacing(0);
    // An entry without a printer name was printed on the default printer.
    const QString printer = e.printer.isEmpty() ? i18n::tr(QStringLiteral("الافتراضية")) : e.printer;
    auto* title = new QLabel(print::Doc::title(e.kind) + QStringLiteral(" → ") + printer);
    title->setTextFormat(Qt::PlainText);
    title->setObjectName(QStringLiteral("printLogTitle"));
    col->addWidget(title);
    // The log time is in milliseconds since the epoch and is shown in local time, followed by the
    // message if there is one.
    QString sub = core::fmtDateTime(QDateTime::fromMSecsSinceEpoch(e.time).toLocalTime());
    if (!e.message.isEmpty()) sub += QStringLiteral(" — ") + e.message;
    auto* subtitle = new QLabel(sub);
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setWordWrap(true);
    subtitle->setStyleSheet(themed(QStringLiteral("color: {muted}; font-size: 12px;")));
    col->addWidget(subtitle);
    h->addLayout(col, 1);
    return row;
}

}  // namespace

// Drops duplicate names and keeps the first occurrence in its place: A, B, A becomes A, B.
QStringList printerNames(const QList<platform::PrinterInfo>& printers) {
    QStringList names;
    for (const platform::PrinterInfo& p : printers)
        if (!names.contains(p.name)) names << p.name;
    return names;
}

// An empty stored name stays empty, and a listed name is returned as it is. A name missing from
// the list becomes empty: with names A and B, stored C gives the empty string.
QString shownPrinter(const QString& stored, const QStringList& names) {
    return stored.isEmpty() || names.contains(stored) ? stored : QString();
}

bool storeRoute(QWidget* context, services::AppSettings& settings, const QString& kind,
                const services::PrintRoute& route) {
    // The text names the route's kind in the failure message that guardedSettingsWrite reports.
    return guardedSettingsWrite(context, QStringLiteral("the route of ") + kind,
                                [&] { settings.setRoute(kind, route); });
}

void addPrinterRoutes(QVBoxLayout* column, ShopContext& shop, const QList<platform::PrinterInfo>& printers,
                      bool busy, const std::function<void()>& refresh) {
    services::AppSettings& s = shop.settings;
    const QStringList names = printerNames(printers);

    auto* manual = new QWidget;
    auto* m = new QVBoxLayout(manual);
    m->setContentsMargins(0, 0, 0, 0);
    m->setSpacing(6);
    auto* title = new QLabel(i18n::tr(QStringLiteral("الاختيار اليدوي")));
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    m->addWidget(title);
    // The notice appears only after listing has finished with no printers, not while it is still
    // running.
    if (!busy && printers.isEmpty()) {
        QLabel* none = noticeLabel(QStringLiteral("مفيش طابعات متعرّف عليها — هتتفتح نافذة الطباعة بتاعة النظام"));
        none->setObjectName(QStringLiteral("noListedPrinters"));
        m->addWidget(none);
    }
    m->addWidget(printerPicker(s, setting::kReceiptPrinter, QStringLiteral("طابعة الفواتير (حرارية)"), names));
    m->addWidget(receiptPaperPicker(s));
    m->addWidget(printerPicker(s, setting::kLabelPrinter, QStringLiteral("طابعة الليبل (الموزونات)"), names));
    m->addWidget(
        printerPicker(s, setting::kA4Printer, QStringLiteral("طابعة A4 (كشوف الحساب والتقارير)"), names));
    m->addWidget(withoutPrinterPicker(s));
    addDivider(m);
    m->addWidget(new SettingSwitch(
        s, setting::kReceiptPreview, QStringLiteral("عرض الفاتورة على الشاشة بعد كل بيعة"),
        QStringLiteral("بتشوف الفاتورة زي ما هتتطبع بالظبط وتختار: طباعة (Enter) أو من غير طباعة (Esc)")));
    m->addWidget(new SettingSwitch(s, setting::kAutoPrintSale,
                                   QStringLiteral("طباعة الفاتورة تلقائياً بعد كل بيعة (لو شاشة الفاتورة مقفولة)")));
    m->addWidget(new SettingSwitch(s, setting::kAskBeforePrint,
                                   QStringLiteral("اسأل قبل الطباعة (اطبع / من غير طباعة)"),
                                   QStringLiteral("تظهر نافذة بعد كل بيعة تختار منها")));
    m->addWidget(new SettingSwitch(s, setting::kOpenDrawerOnSale,
                                   QStringLiteral("فتح درج الكاشير مع البيع النقدي"),
                                   QStringLiteral("اقفله لو مفيش درج متوصل بطابعة الفواتير")));
    auto* design = new QPushButton(
        i18n::tr(QStringLiteral("اسم المحل واللوجو والباركود والـ QR وشكل الفاتورة ← افتح «شكل الفاتورة»")));
    design->setIcon(salesIcon(TovraTheme::current().colors.primary));
    design->setObjectName(QStringLiteral("openReceiptDesign"));
    setButtonKind(design, QStringLiteral("outlined"));
    // Switches to the receipt design tab of the settings screen that contains the button.
    QObject::connect(design, &QPushButton::clicked, design,
                     [design] { SettingsScreen::selectTabFrom(design, kReceiptDesignTab); });
    m->addWidget(design, 0, Qt::AlignLeading);
    auto* manualCard = new TovraCard(manual, 16);
    manualCard->setObjectName(QStringLiteral("manualChoice"));
    column->addWidget(manualCard);

    column->addWidget(new SectionTitle(i18n::tr(QStringLiteral("توجيه المستندات — إيه يتطبع وعلى أنهي طابعة"))));
    // One row per routed kind, each reading its route from the settings at this build.
    for (const QString& kind : routedKinds()) column->addWidget(routeRow(s, kind, names, refresh));

    auto* test = new QPushButton(i18n::tr(QStringLiteral("طباعة صفحة اختبار على طابعة الفواتير")));
    test->setObjectName(QStringLiteral("testReceiptRoute"));
    test->setIcon(printerIcon(TovraTheme::current().colors.primary));
    setButtonKind(test, QStringLiteral("outlined"));
    // The service pointer is copied into the lambda. When it is null, the test does nothing.
    print::PrintService* service = shop.print;
    QObject::connect(test, &QPushButton::clicked, test,
                     [test, service] { runGuarded(printReceiptTestPage(test, service)); });
    column->addWidget(test, 0, Qt::AlignLeading);
    addNote(column, QStringLiteral("فتح درج الكاشير: بيتبعت أمر ESC/POS القياسي (27,112,0,25,250) للطابعة مباشرة مع "
                                   "كل بيع نقدي (ويندوز)."));

    // The first eight entries of the log, in the log's own order.
    if (shop.print && !shop.print->log().isEmpty()) {
        column->addWidget(new SectionTitle(i18n::tr(QStringLiteral("آخر عمليات الطباعة"))));
        const QList<print::PrintLogEntry>& log = shop.print->log();
        for (qsizetype i = 0; i < log.size() && i < 8; ++i) column->addWidget(logRow(log[i]));
    }
}

}  // namespace ui
