/*
 * Turns a chosen period key or custom day range into bounds, the bounds into a PeriodReport read
 * from the shop's reports service, and the report into a ReportView under a toolbar of period
 * chips and a print button. load() bumps a generation counter and defers runLoad, which drops
 * itself when a newer load began. _shownKey and _shownRange remember which period the held report
 * belongs to, so print() titles it by that period even while another one loads.
 */
#include "ui/reports/reports_screen.h"

#include "core/dates.h"
#include "core/i18n.h"
#include "platform/clock.h"
#include "services/errors/error_words.h"
#include "services/history/reports.h"
#include "services/people/auth.h"
#include "services/print/print_service.h"
#include "ui/guarded.h"
#include "ui/login/session.h"
#include "ui/reports/range_picker.h"
#include "ui/reports/report_view.h"
#include "ui/retranslate.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/toast.h"
#include "ui_kit/flow_layout.h"
#include "ui_kit/glyph_icons.h"
#include "ui_kit/theme.h"

#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {


namespace {

// Every period bound and the picker's default day are measured from platform::Clock, not from the
// system's current time.
QDateTime nowLocal() {
    return QDateTime::fromMSecsSinceEpoch(platform::Clock::instance().nowMs());
}

// Checkable so it can show the current period, and focusless so a click leaves keyboard focus
// where it was; the filled or outlined kind mirrors selected.
QPushButton* periodChip(QWidget* parent, const QString& name, const QString& text, bool selected) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCheckable(true);
    b->setChecked(selected);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    setButtonKind(b, selected ? QStringLiteral("filled") : QStringLiteral("outlined"));
    return b;
}

}  // namespace

ReportsScreen::ReportsScreen(ShopContext& shop, QWidget* parent) : QWidget(parent), _shop(shop) {
    setObjectName(QStringLiteral("reportsScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("reportsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* page = new QWidget(scroll);
    _column = new QVBoxLayout(page);
    _column->setContentsMargins(14, 14, 14, 14);
    _column->setSpacing(12);
    _toolbar = new QWidget(page);
    _toolbar->setObjectName(QStringLiteral("reportsToolbar"));
    _chips = new FlowLayout(_toolbar, 8);
    _chips->setContentsMargins(0, 0, 0, 0);
    _column->addWidget(_toolbar);
    // The column holds the toolbar at index 0 and this stretch at index 1; rebuildBody inserts
    // each body at index 1, so the body sits between them and the stretch stays last.
    _column->addStretch(1);
    scroll->setWidget(page);
    // onLanguageChange runs this at once, so a toolbar and a first body (the progress bar, since
    // _loading starts true) exist before load() rebuilds them.
    onLanguageChange(this, [this] {
        rebuildToolbar();
        rebuildBody();
    });
    load();
}

PeriodBounds ReportsScreen::bounds() const {
    return periodBounds(_key, _range, nowLocal());
}

void ReportsScreen::choose(const QString& key) {
    _key = periodKeys().contains(key) ? key : QStringLiteral("today");
    load();
}

void ReportsScreen::chooseRange(DayRange range) {
    _range = range;
    _key = QStringLiteral("custom");
    load();
}

QCoro::Task<> ReportsScreen::pickRange() {
    // The screen may be destroyed while the picker is open; the guarded pointer is checked after
    // the await, before any member is touched.
    QPointer<ReportsScreen> self(this);
    const QDateTime now = nowLocal();
    // The calendars open on today by the shop's clock, or on the range last picked.
    const DayRange shown = _range.value_or(DayRange{now.date(), now.date()});
    // The latest selectable day is tomorrow by the shop's clock.
    const std::optional<DayRange> picked =
        co_await RangePicker::pick(this, QDate(2020, 1, 1), now.addDays(1).date(), shown);
    if (!self || !picked) co_return;
    chooseRange(*picked);
}

void ReportsScreen::load() {
    _loading = true;
    // Each load takes a new generation, and a deferred run whose generation is no longer current
    // returns at once. Example: choosing week, then month, before the next turn queues runs 1 and
    // 2, and only run 2 reads a report.
    const int generation = ++_generation;
    // Rebuilt now so the new chip shows selected and the progress bar shows; a held report stays
    // held, so print stays enabled.
    rebuildToolbar();
    rebuildBody();
    // On the next turn, so the indicator is painted before the work holds the loop.
    QTimer::singleShot(0, this, [this, generation] { runLoad(generation); });
}

void ReportsScreen::runLoad(int generation) {
    if (generation != _generation) return;
    // With no reports service the load ends with neither a new report nor a failure, and the body
    // is rebuilt from what is held.
    if (!_shop.reports) {
        _loading = false;
        rebuildBody();
        return;
    }
    const PeriodBounds b = bounds();
    std::optional<services::PeriodReport> report;
    // period() runs synchronously on the UI thread; any std::exception becomes the failure text,
    // logged and toasted as an error.
    try {
        report = _shop.reports->period(b.from, b.to);
    } catch (const std::exception& e) {
        qWarning().noquote() << "The period report failed:" << QString::fromUtf8(e.what());
        _failure = services::errorSentence(e);
        toast(this, _failure, true);
    }
    if (report) {
        showReport(std::move(*report));
        return;
    }
    // The chips go back to the period whose figures are shown, so no figure ever stands under
    // a period that was not loaded; with none shown the failure takes the figures' place.
    if (_report) {
        _key = _shownKey;
        _range = _shownRange;
    }
    _loading = false;
    rebuildToolbar();
    rebuildBody();
}

void ReportsScreen::showReport(services::PeriodReport report) {
    _report = std::move(report);
    // Recorded only on success: runLoad restores the chips to these after a failure, and print()
    // titles the report with them.
    _shownKey = _key;
    _shownRange = _range;
    _failure.clear();
    _loading = false;
    rebuildToolbar();
    rebuildBody();
}

void ReportsScreen::rebuildToolbar() {
    // Every chip and the print button are deleted and made again, so _print points at a new button
    // after each rebuild.
    while (QLayoutItem* item = _chips->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString& key : periodKeys()) {
        auto* c = periodChip(_toolbar, QStringLiteral("period_") + key, periodLabel(key), _key == key);
        connect(c, &QPushButton::clicked, this, [this, key] { choose(key); });
        _chips->addWidget(c);
    }
    // The custom chip shows "first → second" only while custom is chosen and a range exists;
    // otherwise it shows its plain label.
    const bool custom = _key == u"custom";
    const QString customText = custom && _range ? core::fmtDate(_range->first.startOfDay()) + QStringLiteral(" → ") +
                                                      core::fmtDate(_range->second.startOfDay())
                                                : periodLabel(QStringLiteral("custom"));
    auto* c = periodChip(_toolbar, QStringLiteral("period_custom"), customText, custom);
    connect(c, &QPushButton::clicked, this, [this] { runGuarded(pickRange()); });
    _chips->addWidget(c);
    _print = new QPushButton(i18n::tr(QStringLiteral("طباعة")), _toolbar);
    _print->setObjectName(QStringLiteral("reportPrint"));
    _print->setIcon(printerIcon(TovraTheme::current().colors.primary));
    _print->setFocusPolicy(Qt::NoFocus);
    setButtonKind(_print, QStringLiteral("outlined"));
    _print->setEnabled(_report.has_value() && _shop.print);
    connect(_print, &QPushButton::clicked, this, [this] { runGuarded(print()); });
    _chips->addWidget(_print);
}

void ReportsScreen::rebuildBody() {
    // Deleting the old body also deletes a ReportView it may have been, so _view is cleared before
    // a new body can set it.
    delete _body;
    _view = nullptr;
    // The failure text shows only when nothing loads and no report is held; the busy bar shows
    // while loading (even with a report held) or with neither report nor failure; otherwise the
    // report.
    if (!_loading && !_report && !_failure.isEmpty()) {
        auto* failed = new QLabel(i18n::trf(QStringLiteral("التقرير ماتقراش: {0}"), {_failure}));
        failed->setObjectName(QStringLiteral("reportsFailed"));
        // Plain text, so the failure message is shown as written and never read as markup.
        failed->setTextFormat(Qt::PlainText);
        failed->setWordWrap(true);
        failed->setAlignment(Qt::AlignCenter);
        failed->setContentsMargins(40, 40, 40, 40);
        setTone(failed, QStringLiteral("error"));
        _body = failed;
    } else if (_loading || !_report) {
        _body = new QWidget;
        auto* v = new QVBoxLayout(_body);
        v->setContentsMargins(40, 40, 40, 40);
        auto* busy = new QProgressBar(_body);
        busy->setObjectName(QStringLiteral("reportsLoading"));
        // A range of 0 to 0 makes the bar an indeterminate busy indicator.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedWidth(160);
        v->addWidget(busy, 0, Qt::AlignCenter);
    } else {
        // Who may see cost is asked at every build: a change of user shows at the next one.
        _view = new ReportView(*_report, _shop.session.can(services::perm::kViewCost));
        _body = _view;
    }
    _column->insertWidget(1, _body);
}

QCoro::Task<> ReportsScreen::print() {
    // The button is already disabled in these cases, but print() is public and checks again.
    if (!_report || !_shop.print) co_return;
    QPointer<ReportsScreen> self(this);
    // The title of the period the report held was loaded for (another may be loading), in the
    // language the report prints in, at the time of the press.
    const PeriodBounds b =
        i18n::inReceiptLang([this] { return periodBounds(_shownKey, _shownRange, nowLocal()); });
    print::Blocks doc = _shop.print->docs().dayReport(*_report, b.title);
    // Under the day report's route, the job named as the period it holds ("Monthly report") in
    // the interface's language, as every other job is.
    const QString kind = QStringLiteral("dayReport");
    const QString title = periodBounds(_shownKey, _shownRange, nowLocal()).title;
    const print::PrintResult r =
        co_await _shop.print->printDoc(kind, std::move(doc), std::nullopt, true, std::nullopt, title);
    if (!self) co_return;
    // A successful job toasts the printed message; otherwise the result's own message, marked as
    // an error when the result says so.
    toast(this, r.ok() ? i18n::tr(QStringLiteral("اتطبع التقرير")) : r.message, r.isError());
}

}  // namespace ui
