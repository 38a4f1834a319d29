/*
 * Serves four list kinds from one page class; listKindOf fixes the kind at construction, and that
 * kind picks the title, the summary label, which read to await per computer, the sort and the
 * summary figure. load awaits each chosen computer in turn, tags every entry with its computer id,
 * sorts the merged rows and hands them to the ListRowsModel. _show then refreshes the summary and
 * switches between the list and the empty state. A hub change only repaints the rows already held;
 * it does not read again.
 */
#include "manager/views/lists/list_page.h"

#include "core/i18n.h"
#include "core/money.h"
#include "manager/views/lists/list_rows.h"
#include "manager/views/kit/view_kit.h"
#include "ui_kit/card_list.h"
#include "ui_kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace manager::views {

namespace {

// expenses breaks out to the final return, so that label is also what any value outside the four
// cases gets.
QString summaryLabel(ListKind kind) {
    switch (kind) {
        case ListKind::shifts: return i18n::tr("صافي فروق الدرج");
        case ListKind::debtors: return i18n::tr("إجمالي الآجل");
        case ListKind::expiry: return i18n::tr("دفعات قربت تخلص أو خلصت");
        case ListKind::expenses: break;
    }
    return i18n::tr("إجمالي المصروفات");
}

}  // namespace

ListPage::ListPage(MgrData& mgr, const QString& kind, QWidget* parent)
    : PickedDevicePage(mgr, titleOf(listKindOf(kind)), QStringLiteral("listPage"), 8, parent), _kind(listKindOf(kind)),
      _model(new ListRowsModel(mgr, _kind, this)) {
    // The refresh button passes force true to each read, unlike the first load and reload(), which
    // pass false.
    auto* refresh = _bar->addAction(QStringLiteral("⟳"), i18n::tr("تحديث"), QStringLiteral("listRefresh"));
    connect(refresh, &QToolButton::clicked, this, [this] { load(true); });

    // Widgets built here are parented to the widget that holds _col, since _col is only a layout.
    QWidget* body = _col->parentWidget();
    auto* summary = new QWidget();
    auto* sh = new QHBoxLayout(summary);
    sh->setContentsMargins(0, 0, 0, 0);
    sh->addWidget(plainLabel(summaryLabel(_kind), summary, 0, true), 1);
    _summary = plainLabel(QString(), summary, 16, true);
    _summary->setObjectName(QStringLiteral("listSummary"));
    sh->addWidget(_summary);
    _col->addWidget(new MCard(summary, body, 14));
    _empty = new EmptyState(QStringLiteral("∅"), i18n::tr("مفيش بيانات"), std::nullopt, nullptr, body);
    _col->addWidget(_empty);
    // The list scrolls itself under the picker and the summary, painting only the rows in sight.
    _list = ui::cardList(body, QStringLiteral("listRows"), _model, new ui::CardRowDelegate());
    // Rows differ in height, for example a shift with a note has an extra line, so the view must
    // measure each one.
    _list->setUniformItemSizes(false);
    _list->setResizeMode(QListView::Adjust);  // a row's height follows the width its text wraps in
    _col->addWidget(_list, 1);
    _col->addStretch();  // holds the empty state up when the list is hidden
    // The first _show fills the summary and picks between list and empty state before any rows
    // exist.
    _show();
    // Cards read computer names from the mirror each time they are painted, so a repaint is enough
    // to show a renamed computer.
    onHubChanged(_mgr, this, [this] { _model->repaintRows(); });
    QTimer::singleShot(0, this, [this] { load(); });
}

const QList<ListRow>& ListPage::rows() const { return _model->rows(); }

QString ListPage::title() const { return titleOf(_kind); }

QString ListPage::titleOf(ListKind kind) {
    switch (kind) {
        case ListKind::shifts: return i18n::tr("الورديات");
        case ListKind::debtors: return i18n::tr("المدينين");
        case ListKind::expiry: return i18n::tr("الصلاحيات القريبة");
        case ListKind::expenses: break;
    }
    return i18n::tr("مصروفات الشهر");
}

QCoro::Task<> ListPage::load(bool force) {
    QPointer<ListPage> self(this);
    setBusy(true);
    // With busy set, _show keeps the empty state hidden and the previous rows in view during the
    // reads.
    _show();
    const QStringList devs = chosen();
    QList<ListRow> rows;
    for (const QString& dev : devs) {
        try {
            // Declared outside the switch because each case assigns the result of a different
            // awaited read.
            mireld::ValueMap entries;
            switch (_kind) {
                case ListKind::shifts: entries = co_await _mgr.reads().shifts(dev, force); break;
                case ListKind::debtors: entries = co_await _mgr.reads().debtors(dev, force); break;
                case ListKind::expiry: entries = co_await _mgr.reads().expiry(dev, force); break;
                case ListKind::expenses: entries = co_await _mgr.reads().expenses(dev, force); break;
            }
            if (!self) co_return;
            // Each entry keeps the id of the computer it came from, which the card later turns
            // into a name.
            for (const auto& e : entries) rows.append(ListRow{dev, asMap(e.value)});
        } catch (const std::exception&) {
            if (!self) co_return;  // a computer that cannot be read adds nothing
        }
    }
    // Sorting after the merge orders rows from all computers together by the kind's rule, rather
    // than per computer.
    sortRows(_kind, rows);
    _model->setRows(std::move(rows));
    setBusy(false);
    _show();
}

void ListPage::_show() {
    const qint64 sum = listSummary(_kind, rows());
    // For expiry the figure is a plain number; every other kind shows money followed by the pound
    // sign.
    _summary->setText(_kind == ListKind::expiry ? QString::number(sum)
                                                : i18n::trf(QStringLiteral("{0} ج"), {core::fmtMoneyShort(sum)}));
    // A negative sum, such as a net drawer shortfall of −50, turns red; the empty stylesheet
    // clears red left from an earlier sum.
    _summary->setStyleSheet(sum < 0 ? QStringLiteral("color: %1;").arg(ui::colors::kRed.name()) : QString());
    // The empty state needs both no rows and no pending load, so a load that is still running
    // never flashes "no data".
    const bool none = rows().isEmpty() && !busy();
    _empty->setVisible(none);
    _list->setVisible(!none);
}

}  // namespace manager::views
