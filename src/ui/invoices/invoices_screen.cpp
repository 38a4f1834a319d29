/*
 * Builds the journal page and drives its loading. Periods and types are chosen with buttons, and
 * the search box narrows the rows. load either reads the newest rows with the period's figures at
 * once, or starts a stepped read of every entry that a 1 ms timer drives through readStep. Both
 * paths end in showSales, which hands off to showKept; showKept marks the buttons, sets the figure
 * tiles and fills the card rows. While a stepped read runs, the _arrived, _readRows and _readKept
 * fields hold its progress, and load or stopReading resets them before anything else. rowOf reuses
 * the existing sale objects, so an open invoice dialog stays tied to its row.
 */
#include "ui/invoices/invoices_screen.h"

#include "core/i18n.h"
#include "core/money.h"
#include "platform/clock.h"
#include "services/back_office/invoice_lookup.h"
#include "services/errors/error_words.h"
#include "services/posting/engine.h"
#include "ui/scanner/code_field.h"
#include "ui/guarded.h"
#include "ui/invoices/invoice_dialog.h"
#include "ui/invoices/invoice_icons.h"
#include "ui/invoices/invoice_row.h"
#include "ui/products/product_icons.h"
#include "ui/retranslate.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/card_list.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/views.h"
#include "ui_kit/flow_layout.h"
#include "ui_kit/glyph_icons.h"
#include "ui_kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace ui {

using i18n::tr;

InvoicesScreen::InvoicesScreen(ShopContext& shop, ShiftState& shift, QWidget* parent)
    : QWidget(parent), _shop(shop), _shift(shift), _invoices(shop.engine, shop.reports) {
    setObjectName(QStringLiteral("invoicesScreen"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(18, 14, 18, 10);
    col->setSpacing(10);

    // The search, the periods and the kinds wrap onto a second row where one row is too
    // narrow: the page never asks the window for more width than a small screen has.
    auto* topBox = new QWidget(this);
    auto* top = new FlowLayout(topBox, 10);
    _search = new QLineEdit(topBox);
    _search->setObjectName(QStringLiteral("invoiceSearch"));
    // A receipt's number is scanned from its barcode.
    takesCodes(_search);
    _search->setFixedWidth(320);
    _search->setMinimumHeight(40);
    _search->setClearButtonEnabled(true);
    _search->addAction(searchIcon(colors::kGrey), QLineEdit::LeadingPosition);
    top->addWidget(_search);
    // Every edit runs filterChanged. The first narrowing edit over the newest rows starts a read
    // of every entry.
    connect(_search, &QLineEdit::textChanged, this, &InvoicesScreen::filterChanged);
    connect(_search, &QLineEdit::returnPressed, this, [this] { runGuarded(openTyped()); });

    auto* periodsBox = new QWidget(topBox);
    auto* segments = new QHBoxLayout(periodsBox);
    segments->setContentsMargins(0, 2, 0, 2);
    segments->setSpacing(0);
    for (const QString& key : journal::periodKeys()) {
        auto* b = new QPushButton(periodsBox);
        b->setObjectName(QStringLiteral("period_") + key);
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setMinimumHeight(36);
        setButtonKind(b, QStringLiteral("outlined"));
        // The key is captured by value, so each button sets its own period.
        connect(b, &QPushButton::clicked, this, [this, key] { setPeriod(key); });
        segments->addWidget(b);
        // The button maps are read by showKept to mark the chosen button and by the language
        // handler to set labels.
        _periodButtons.insert(key, b);
    }
    top->addWidget(periodsBox);
    auto* typesBox = new QWidget(topBox);
    auto* types = new QHBoxLayout(typesBox);
    types->setContentsMargins(0, 4, 0, 4);
    types->setSpacing(10);
    for (const QString& key : typeKeys()) {
        auto* b = new QPushButton(typesBox);
        b->setObjectName(QStringLiteral("type_") + key);
        b->setCheckable(true);
        b->setAutoDefault(false);
        b->setMinimumHeight(32);
        setButtonKind(b, QStringLiteral("outlined"));
        connect(b, &QPushButton::clicked, this, [this, key] { setType(key); });
        types->addWidget(b);
        _typeButtons.insert(key, b);
    }
    top->addWidget(typesBox);
    col->addWidget(topBox);

    auto* figures = new QHBoxLayout();
    _count = new KpiTile(QStringLiteral("عدد الفواتير"), QStringLiteral("0"),
                         receiptIcon(TovraTheme::current().colors.primary, 22), TovraTheme::current().colors.primary);
    _count->setObjectName(QStringLiteral("invoiceCount"));
    _net = new KpiTile(QStringLiteral("صافي المبلغ"), core::fmtMoney(0), salesIcon(colors::kGreen, 22),
                       colors::kGreen);
    _net->setObjectName(QStringLiteral("invoiceNet"));
    _net->valueLabel()->setStyleSheet(QStringLiteral("color: %1;").arg(colors::kGreen.name()));
    figures->addWidget(_count, 1);
    figures->addWidget(_net, 1);
    figures->addStretch(2);
    col->addLayout(figures);

    // Page 0 holds the progress bar and page 1 holds the list. showKept picks between them from
    // _loading.
    _body = new QStackedWidget(this);
    auto* loadingPage = new QWidget(_body);
    auto* lp = new QVBoxLayout(loadingPage);
    _progress = new QProgressBar(loadingPage);
    _progress->setObjectName(QStringLiteral("invoicesLoading"));
    // A 0..0 range makes the bar an indeterminate busy bar. A stepped read sets a real range, and
    // the end of the read or a stop puts 0..0 back.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setMaximumHeight(4);
    lp->addWidget(_progress);
    // While every entry of the period is read: how far, and the way to stop.
    _readingLine = new QWidget(loadingPage);
    _readingLine->setObjectName(QStringLiteral("invoicesReading"));
    auto* rl = new QHBoxLayout(_readingLine);
    rl->setContentsMargins(0, 0, 0, 0);
    _readingText = new QLabel(_readingLine);
    _readingText->setTextFormat(Qt::PlainText);
    setTone(_readingText, QStringLiteral("muted"));
    rl->addWidget(_readingText, 1);
    auto* stop = new QPushButton(_readingLine);
    stop->setObjectName(QStringLiteral("stopReading"));
    stop->setAutoDefault(false);
    setButtonKind(stop, QStringLiteral("outlined"));
    connect(stop, &QPushButton::clicked, this, &InvoicesScreen::stopReading);
    rl->addWidget(stop);
    _readingLine->hide();
    lp->addWidget(_readingLine);
    lp->addStretch(1);
    // With a 1 ms interval, each month is read after the event loop has had a turn, so input and
    // painting go on between months.
    _stepper.setInterval(1);
    connect(&_stepper, &QTimer::timeout, this, &InvoicesScreen::readStep);
    _body->addWidget(loadingPage);
    _rows = new CardRows<SaleRef>([](const SaleRef& s) { return s->id; }, this);
    _list = new CardList(
        _rows, [this](const CardPaint& card) { paintInvoiceRow(card, *_rows->at(card.row)); }, kInvoiceRowHeight,
        _body);
    _list->setObjectName(QStringLiteral("invoiceList"));
    auto* empty = new EmptyState(QStringLiteral("مفيش فواتير"), receiptIcon(colors::kGrey, 64));
    empty->setObjectName(QStringLiteral("invoicesEmpty"));
    _list->setEmptyState(empty);
    _body->addWidget(_list);
    col->addWidget(_body, 1);
    connect(_list, &CardList::tapped, this, [this](int row) { runGuarded(open(_rows->at(row))); });

    onLanguageChange(this, [this] {
        _search->setPlaceholderText(i18n::tr(QStringLiteral("رقم الفاتورة / عميل / كاشير / صنف")));
        for (auto it = _periodButtons.begin(); it != _periodButtons.end(); ++it)
            it.value()->setText(i18n::tr(journal::periodLabel(it.key())));
        for (auto it = _typeButtons.begin(); it != _typeButtons.end(); ++it)
            it.value()->setText(i18n::tr(typeLabel(it.key())));
        if (auto* stopButton = findChild<QPushButton*>(QStringLiteral("stopReading")))
            stopButton->setText(i18n::tr(QStringLiteral("وقّف")));
        // The progress text is redone only while a read is under way, because other texts have
        // nothing to update.
        if (_reading)
            _readingText->setText(i18n::trf(QStringLiteral("بيقرا كل فواتير الفترة… {0} من {1} شهر"),
                                            {_reading->monthsRead(), _reading->monthCount()}));
    });
    // Built hidden by the shell: the first read waits until the page is shown.
    _follower = new StalePage(this, [this] { load(); });
    // Postings only poke the follower. Whether that reloads now or when the page is next shown is
    // up to StalePage.
    connect(&_shop.engine, &services::Engine::changed, _follower, &StalePage::poke);
    _follower->poke();
    // Marks the buttons and the tiles before the first load, with the list still on the loading
    // page.
    refreshView();
}

void InvoicesScreen::setPeriod(const QString& key) {
    // An unknown key falls back to today. A new period always reloads.
    _period = journal::periodKeys().contains(key) ? key : QStringLiteral("today");
    _follower->refreshNow();
}

void InvoicesScreen::setType(const QString& key) {
    // An unknown key falls back to all. A type change reloads only when filterChanged requires it.
    _type = typeKeys().contains(key) ? key : QStringLiteral("all");
    filterChanged();
}

bool InvoicesScreen::narrowed() const {
    return _type != u"all" || !invoiceQuery(_search->text()).isEmpty();
}

void InvoicesScreen::filterChanged() {
    // Reloads only when the list becomes narrowed while it holds just the newest rows and no load
    // is running. Otherwise the sales in memory are filtered again. During a stepped read this
    // only refilters, and readStep later compares the type and query it started with.
    if (narrowed() && !_whole && !_loading)
        _follower->refreshNow();
    else
        refreshView();
}

QList<SaleRef> InvoicesScreen::filtered() const {
    return filterInvoices(_sales, _type, _search->text());
}

bool InvoicesScreen::isStale() const {
    return _follower->stale();
}

void InvoicesScreen::load() {
    const journal::PeriodBounds b = journal::periodBounds(_period, platform::Clock::instance().nowMs());
    // Whether to read every entry is fixed at the start of the load, from the filters as they are
    // then.
    const bool whole = narrowed();
    // A read under way was for another period or choice.
    _stepper.stop();
    _reading.reset();
    _readingLine->hide();
    QList<data::Sale> read;
    services::InvoiceFigures figures;
    // On failure a toast is shown and the rows already on screen stay.
    try {
        if (whole) {
            _reading = _invoices.readAll(b.from, b.to);
        } else {
            figures = _invoices.figures(b.from, b.to);
            read = _invoices.newest(b.from, b.to, kMaxRows);
        }
    } catch (const std::exception& e) {
        toast(this, services::errorSentence(e), true);
        return;
    }
    if (!whole) {
        showRead(std::move(read), false, figures);
        return;
    }
    // Every entry, a month per turn of the window: the rows shown wait behind the progress line,
    // and each month's rows are made, and filtered, in the turn it comes in.
    _rowsById.clear();
    // Seeds the lookup with the shown rows, so the rows made during the read reuse their objects.
    for (const SaleRef& s : std::as_const(_sales)) _rowsById.insert(s->id, s);
    _arrived.clear();
    _arrivedAt = 0;
    _allTaken = false;
    _readRows.clear();
    _readKept.clear();
    // The type and query are snapshotted, because the month slices are filtered against these and
    // not against the live controls.
    _readType = _type;
    _readQuery = invoiceQuery(_search->text());
    _loading = true;
    _progress->setRange(0, _reading->monthCount());
    _progress->setValue(0);
    _readingText->setText(
        i18n::trf(QStringLiteral("بيقرا كل فواتير الفترة… {0} من {1} شهر"), {0, _reading->monthCount()}));
    _readingLine->show();
    // _loading is now true, so this shows the loading page with the tiles showing their
    // placeholder.
    refreshView();
    _stepper.start();
}

void InvoicesScreen::readStep() {
    // Guards against a timer tick that arrives after the read was reset.
    if (!_reading) {
        _stepper.stop();
        return;
    }
    try {
        _reading->step();
        // A new batch is taken only once the last one has been made into rows completely; until
        // then, newly read entries wait in the reading.
        if (_arrivedAt == _arrived.size()) {
            // Asked before the take: the last month may come in between, and is then taken next turn.
            _allTaken = _reading->done();
            _arrived = _reading->take();
            _arrivedAt = 0;
        }
    } catch (const std::exception& e) {
        toast(this, services::errorSentence(e), true);
        stopReading();
        return;
    }
    _progress->setValue(_reading->monthsRead());
    _readingText->setText(i18n::trf(QStringLiteral("بيقرا كل فواتير الفترة… {0} من {1} شهر"),
                                    {_reading->monthsRead(), _reading->monthCount()}));
    // A month's rows are made, and filtered, a slice per turn.
    const qsizetype end = std::min(_arrived.size(), _arrivedAt + kRowsPerTurn);
    for (; _arrivedAt < end; ++_arrivedAt) {
        SaleRef row = rowOf(std::move(_arrived[_arrivedAt]));
        if (invoiceMatches(*row, _readType, _readQuery)) _readKept.append(row);
        _readRows.append(std::move(row));
    }
    // Goes on until the last batch is taken and every entry in it is made.
    if (!_allTaken || _arrivedAt < _arrived.size()) return;
    _arrived.clear();
    _arrivedAt = 0;
    _stepper.stop();
    _reading.reset();
    _readingLine->hide();
    _progress->setRange(0, 0);
    _rowsById.clear();
    // The type or the search may have changed while the period was read.
    const bool keptHolds = _readType == _type && _readQuery == invoiceQuery(_search->text());
    showSales(std::exchange(_readRows, {}), true, {},
              keptHolds ? std::optional<QList<SaleRef>>(std::exchange(_readKept, {})) : std::nullopt);
    // Clears the kept rows on the path where they weren't moved out.
    _readKept.clear();
}

void InvoicesScreen::stopReading() {
    _stepper.stop();
    _reading.reset();
    _rowsById.clear();
    _arrived.clear();
    _arrivedAt = 0;
    _allTaken = false;
    _readRows.clear();
    _readKept.clear();
    _readingLine->hide();
    _progress->setRange(0, 0);
    // Taking the narrowing back means the next load reads only the newest rows.
    _type = QStringLiteral("all");
    {
        // Blocks textChanged, so clearing the search doesn't call filterChanged and start another
        // read.
        const QSignalBlocker quiet(_search);
        _search->clear();
    }
    load();
}

void InvoicesScreen::showRead(QList<data::Sale> read, bool whole, const services::InvoiceFigures& figures) {
    // Rows keep their objects: an invoice open over the list holds the same sale.
    _rowsById.clear();
    for (const SaleRef& s : std::as_const(_sales)) _rowsById.insert(s->id, s);
    QList<SaleRef> sales;
    sales.reserve(read.size());
    for (data::Sale& s : read) sales.append(rowOf(std::move(s)));
    // The lookup is used only during the build, so it holds no rows afterwards.
    _rowsById.clear();
    showSales(std::move(sales), whole, figures, std::nullopt);
}

SaleRef InvoicesScreen::rowOf(data::Sale&& read) const {
    if (SaleRef old = _rowsById.value(read.id)) {
        *old = std::move(read);
        return old;
    }
    return std::make_shared<data::Sale>(std::move(read));
}

void InvoicesScreen::showSales(QList<SaleRef> sales, bool whole, const services::InvoiceFigures& figures,
                               const std::optional<QList<SaleRef>>& kept) {
    // Counts every load that reaches the screen, from either path.
    ++_loads;
    _sales = std::move(sales);
    _whole = whole;
    _figures = figures;
    _loading = false;
    if (kept)
        showKept(*kept);
    else
        refreshView();
}

void InvoicesScreen::refreshView() {
    showKept(filtered());
}

void InvoicesScreen::showKept(const QList<SaleRef>& kept) {
    // The chosen segment and chip are filled, the others outlined.
    auto mark = [](QPushButton* b, bool chosen) {
        // Skips buttons already in the wanted state, so each refresh doesn't restyle them all.
        if (b->isChecked() == chosen && b->property("kind").isValid() &&
            (b->property("kind").toString() == u"filled") == chosen)
            return;
        b->setChecked(chosen);
        setButtonKind(b, chosen ? QStringLiteral("filled") : QStringLiteral("outlined"));
    };
    for (auto it = _periodButtons.begin(); it != _periodButtons.end(); ++it) mark(it.value(), it.key() == _period);
    for (auto it = _typeButtons.begin(); it != _typeButtons.end(); ++it) mark(it.value(), it.key() == _type);
    // Only a list of every entry of the period gives the figures of what it keeps; the newest
    // rows alone came with the figures of the whole period.
    const JournalFigures f = _whole || narrowed() ? journalFigures(kept) : _figures;
    if (_reading) {
        // The rows read so far are not the period's: no figure until every entry is in.
        _count->valueLabel()->setText(QStringLiteral("…"));
        _net->valueLabel()->setText(QStringLiteral("…"));
    } else {
        _count->valueLabel()->setText(QString::number(f.count));
        _net->valueLabel()->setText(QStringLiteral("\u2066") + core::fmtMoney(f.net) +
                                    QStringLiteral("\u2069"));
    }
    // Only the first kMaxRows kept rows are built, but the figures above count every kept row.
    _rows->setRows(kept.mid(0, kMaxRows));
    _body->setCurrentIndex(_loading ? 0 : 1);
}

QCoro::Task<> InvoicesScreen::openTyped() {
    std::optional<data::Sale> found;
    try {
        found = services::findInvoice(_shop.engine, _search->text());
    } catch (const std::exception& e) {
        // A lookup failure is reported, and found stays empty, so nothing opens.
        toast(this, services::errorSentence(e), true);
    }
    // Nothing opens when no invoice matches or the page is no longer shown.
    if (!found || !isVisible()) co_return;
    SaleRef sale;
    // Prefers the object of a row already shown, so the dialog and the row share one sale.
    for (const SaleRef& s : std::as_const(_sales))
        if (s->id == found->id) sale = s;
    if (!sale) sale = std::make_shared<data::Sale>(std::move(*found));
    co_await open(sale);
}

QCoro::Task<> InvoicesScreen::open(SaleRef sale) {
    // The screen may be destroyed while the dialog is awaited. The guard skips the refresh in that
    // case.
    const QPointer<InvoicesScreen> self(this);
    co_await showInvoice(this, _shop, _shift, sale);
    // A void changed the sale in place; its row shows it now.
    if (self) refreshView();
}

}  // namespace ui
