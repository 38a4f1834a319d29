/*
 * Builds the sales tab: a device picker that also allows all devices, a search field, a count and
 * net summary, and a stacked body with the sale card list or an empty or error state. load reads
 * sales for one device, or for every mirrored device, into _sales. _refresh filters them by _query
 * into the model and picks the body. Tapping a card opens SaleDetails, whose void request runs
 * voidSale; this sends a void command to the sale's device and reloads on success.
 */
#include "manager/views/sales/sales_tab.h"

#include "core/i18n.h"
#include "core/money.h"
#include "manager/views/kit/device_picker.h"
#include "manager/views/kit/dialogs.h"
#include "manager/views/kit/view_kit.h"
#include "manager/views/sales/sale_details.h"
#include "manager/views/sales/sale_list.h"
#include "services/sync/vocabulary/cloud_paths.h"
#include "services/sync/vocabulary/order_documents.h"
#include "ui_kit/card_list.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace manager::views {

SalesTab::SalesTab(MgrData& mgr, QWidget* parent) : QWidget(parent), _mgr(mgr) {
    setObjectName(QStringLiteral("salesTab"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    _bar = new MgrBar(i18n::tr("المبيعات"), true, this);
    auto* refresh = _bar->addAction(QStringLiteral("⟳"), i18n::tr("تحديث"), QStringLiteral("salesRefresh"));
    connect(refresh, &QToolButton::clicked, this, [this] { load(true); });
    col->addWidget(_bar);
    // An empty choice is passed on here, and pick with no device makes load read from every
    // device.
    const PickerHead head = addPickerHead(col, mgr, _dev, true, [this](std::optional<QString> dev) { pick(dev); },
                                          QStringLiteral("sales"), QStringLiteral("⌕  ") + i18n::tr("رقم الفاتورة أو الكاشير أو العميل"), false);
    _choice = head.picker;
    _field = head.search;
    connect(_field, &QLineEdit::textChanged, this, &SalesTab::setQuery);
    auto* summary = new QHBoxLayout();
    summary->setContentsMargins(16, 0, 16, 0);
    _count = plainLabel(QString(), this);
    _count->setObjectName(QStringLiteral("salesCount"));
    _net = plainLabel(QString(), this, 0, true);
    _net->setObjectName(QStringLiteral("salesNet"));
    summary->addWidget(_count, 1);
    summary->addWidget(_net);
    col->addLayout(summary);
    _busyBar = busyBar(this);
    col->addWidget(_busyBar);
    _body = new QStackedWidget(this);
    _model = new SaleListModel(this);
    _list = ui::cardList(_body, QStringLiteral("salesList"), _model, new SaleTileDelegate(), [this](int row) {
        if (row < _model->sales().size()) details(_model->sales()[row]);
    });
    new PullToRefresh(_list, [this] { load(true); });
    _body->addWidget(_list);
    col->addWidget(_body, 1);
    _refresh();
    // The first load is posted to the event loop, after _refresh has shown the starting body.
    QTimer::singleShot(0, this, [this] { load(); });
}

const QList<SaleRecord>& SalesTab::shown() const {
    return _model->sales();
}

void SalesTab::setQuery(const QString& text) {
    _query = text;
    if (_field->text() != text) _field->setText(text);
    _refresh();
}

void SalesTab::pick(const std::optional<QString>& dev) {
    _dev = dev;
    _choice->setSelected(dev);
    load();
}

void SalesTab::_refresh() {
    QHash<QString, QString> names;
    // Names are rebuilt from the mirror on each refresh, falling back to the id when a name is
    // blank.
    for (const DeviceView& d : _mgr.mirror().devices()) names.insert(d.id(), d.name().isEmpty() ? d.id() : d.name());
    const QList<SaleRecord> shown = shownSales(_sales, _query);
    _model->setSales(shown, names);
    // Count and net cover the filtered sales, so they follow the search.
    _count->setText(i18n::trf(QStringLiteral("{0} فاتورة"), {qint64(shown.size())}));
    _net->setText(i18n::trf(QStringLiteral("الصافي: {0} ج"), {core::fmtMoneyShort(netOf(shown))}));
    _busyBar->setVisible(_busy);
    // An error takes priority. An empty result shows the empty state only once loading ends, so
    // during a load the list stays with its busy bar. The old empty state is always deleted later,
    // because the retry button clicked to get here may sit inside it.
    QWidget* body = _list;
    if (_error) {
        auto* retry = new QPushButton(i18n::tr("جرّب تاني"));
        retry->setObjectName(QStringLiteral("salesRetry"));
        ui::setButtonKind(retry, QStringLiteral("filled"));
        connect(retry, &QPushButton::clicked, this, [this] { load(true); });
        body = new EmptyState(QStringLiteral("!"), *_error, std::nullopt, retry, _body);
    } else if (shown.isEmpty() && !_busy) {
        body = new EmptyState(QStringLiteral("#"), i18n::tr("مفيش فواتير لسه"), std::nullopt, nullptr, _body);
    }
    if (_empty) {
        _body->removeWidget(_empty);
        _empty->deleteLater();
        _empty = nullptr;
    }
    if (body != _list) {
        _empty = body;
        _body->addWidget(body);
    }
    _body->setCurrentWidget(body);
}

QCoro::Task<> SalesTab::load(bool force) {
    QPointer<SalesTab> self(this);
    _busy = true;
    _error.reset();
    _refresh();
    QStringList devs;
    // With no device chosen, every device in the mirror is read, one after another.
    if (_dev) devs.append(*_dev);
    else
        for (const DeviceView& d : _mgr.mirror().devices()) devs.append(d.id());
    QList<SaleRecord> gathered;
    std::optional<QString> error;
    // A failure on any device ends the loop. The records gathered before it are kept unsorted and
    // _error is set, so the error body shows instead of the list.
    try {
        for (const QString& dev : devs) {
            const mireld::ValueMap sales = co_await _mgr.reads().sales(dev, force);
            if (!self) co_return;
            for (const auto& e : sales) gathered.append(SaleRecord{dev, e.key, cloud::SaleDoc::fromMap(asMap(e.value))});
        }
        sortNewestFirst(gathered);
    } catch (const std::exception&) {
        error = i18n::tr("مقدرناش نجيب الفواتير — اتأكد من النت");
    }
    if (!self) co_return;
    // Loads overlap: each gathers its own list and the one that finishes last decides.
    _sales = gathered;
    _error = error;
    _busy = false;
    _refresh();
}

SaleDetails* SalesTab::details(const SaleRecord& record) {
    const std::optional<DeviceView> d = _mgr.mirror().device(record.dev);
    // The device's name titles the dialog, or its id when the device is unknown or its name is
    // blank.
    const QString name = d && !d->name().isEmpty() ? d->name() : record.dev;
    auto* sheet = new SaleDetails(name, record.sale, this);
    // The dialog deletes itself on close. The QPointer handed to voidSale lets it tell whether the
    // dialog is still open.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &SaleDetails::voidRequested, this,
            [this, record, sheet] { voidSale(record, QPointer<QDialog>(sheet)); });
    sheet->open();
    return sheet;
}

QCoro::Task<> SalesTab::voidSale(SaleRecord record, QPointer<QDialog> sheet) {
    QPointer<SalesTab> self(this);
    // The reason prompt is parented to the dialog while it exists, else to the tab. A blank or
    // cancelled reason stops here without sending anything.
    QWidget* context = sheet ? static_cast<QWidget*>(sheet.data()) : this;
    const QString title = i18n::tr("سبب الإلغاء");
    const QString hint = i18n::tr("مثلاً: فاتورة متكررة");
    const std::optional<QString> reason = co_await askText(context, title, hint);
    if (!self || !reason || reason->trimmed().isEmpty()) co_return;
    // The dialog closes before the command runs against the tab. The trimmed reason goes with the
    // sale number to the sale's own device.
    if (sheet) sheet->close();
    const mireld::ValueMap args = cloud::VoidOrderDoc{record.sale.no, reason->trimmed()}.toMap();
    const QString type = QString::fromLatin1(cloud::Cmd::voidSale);
    const CmdResult r = co_await runCmd(_mgr, this, record.dev, type, args);
    // Only a successful command forces a reload of the list.
    if (self && r.ok) co_await load(true);
}

}  // namespace manager::views
