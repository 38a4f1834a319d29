/*
 * Runs the manager's dashboard tab. It shows health chips for the phone, the cloud and the
 * devices, and branch filter chips. When any device is listed, it also shows today's sales, stat
 * tiles, alerts, device cards, hourly bars, the payment split and best sellers. _build lays
 * everything out once; rebuild recomputes DashboardFigures from the mirror's devices, the chosen
 * branch and the stored daily average, then each _show method updates its section. Sections whose
 * rows can change keep what they last showed and recreate rows only on a difference; otherwise
 * they update text in place. rebuild runs on hub changes, on a 30 s tick while visible, on a
 * branch pick and after the average loads.
 */
#include "manager/views/frame/dashboard_page.h"

#include "core/dates.h"
#include "core/i18n.h"
#include "core/money.h"
#include "core/quantity.h"
#include "manager/logic/hub/login_names.h"
#include "manager/logic/reports/pay_name.h"
#include "manager/views/devices/device_screen.h"
#include "manager/views/devices/pair_screen.h"
#include "manager/views/kit/dashboard_charts.h"
#include "manager/views/kit/device_card.h"
#include "manager/views/kit/dialogs.h"
#include "manager/views/kit/view_kit.h"
#include "ui_kit/theme.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace manager::views {

namespace {

// Only the first six device cards are drawn, and the "all" button opens the full device list. Only
// the first six best sellers are shown.
constexpr int kShownCards = 6;
constexpr int kShownBest = 6;

// The colour goes into a style sheet in ARGB form, so its alpha survives; the hero relies on this
// for its dimmed white labels at alpha 200 and 190.
QLabel* colored(const QString& text, QWidget* parent, QColor color, int size = 0, bool bold = false) {
    auto* l = plainLabel(text, parent, size, bold);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    return l;
}

// Deletes a box's rows (every widget made in it, and its layout's items) so that new ones can
// be made; hidden at once, since they go only at the next turn of the loop.
void clearRows(QWidget* box) {
    // Only direct children are taken; every row builder parents its widgets to the box itself.
    // deleteLater removes them only on a later loop turn, so they are hidden now to avoid showing
    // old and new rows together.
    for (QWidget* w : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        w->hide();
        w->deleteLater();
    }
    QLayout* layout = box->layout();
    while (QLayoutItem* item = layout->takeAt(0)) delete item;
}

// Returns a box with a margin-free vertical layout, the shape clearRows and the row builders
// expect.
QWidget* rowsBox(QWidget* parent, int spacing = 6) {
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(spacing);
    return box;
}

}  // namespace

DashboardTab::DashboardTab(MgrData& mgr, std::function<void()> openDevices, QWidget* parent)
    : QWidget(parent), _mgr(mgr), _openDevices(std::move(openDevices)) {
    setObjectName(QStringLiteral("dashboardTab"));
    setFocusPolicy(Qt::StrongFocus);
    _build();
    // Any hub change redraws the tab from the current mirror data.
    onHubChanged(_mgr, this, [this] { rebuild(); });
    // The tick only repaints: ages and presence move with the clock, data come live.
    _tick.setInterval(30000);
    connect(&_tick, &QTimer::timeout, this, [this] {
        if (isVisible()) rebuild();
    });
    _tick.start();
    // The first rebuild runs without an average. loadAverage(false) then fills the average and
    // rebuilds again. The latency measurement is started but not awaited here.
    rebuild();
    loadAverage(false);
    _mgr.measureLatency();
}

void DashboardTab::_build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* col = nullptr;
    // scrollingColumn hands back the inner column through col; its parent widget becomes the body
    // that every section is parented to.
    auto* scroll = scrollingColumn(this, col, QMargins(12, 12, 12, 12), 10);
    scroll->setObjectName(QStringLiteral("dashboardList"));
    // Pulling down on the list runs the same refresh as F5.
    new PullToRefresh(scroll, [this] { refresh(); });
    auto* body = col->parentWidget();

    _title = plainLabel(QString(), body, 18, true);
    _title->setObjectName(QStringLiteral("dashTitle"));
    col->addWidget(_title);
    _greeting = plainLabel(QString(), body);
    _greeting->setObjectName(QStringLiteral("dashGreeting"));
    ui::setTone(_greeting, QStringLiteral("muted"));
    col->addWidget(_greeting);

    auto* chips = new QHBoxLayout();
    chips->setSpacing(6);
    // The chips start grey and empty until rebuild fills them. rebuild addresses them by index, so
    // their order must stay phone, cloud, devices.
    _chips = {new HealthChip(QStringLiteral("phone"), i18n::tr(QStringLiteral("الموبايل")), QString(), ui::colors::kGrey, false, body),
              new HealthChip(QStringLiteral("cloud"), i18n::tr(QStringLiteral("السيرفر")), QString(), ui::colors::kGrey, false, body),
              new HealthChip(QStringLiteral("till"), i18n::tr(QStringLiteral("الأجهزة")), QString(), ui::colors::kGrey, false, body)};
    for (HealthChip* chip : _chips) chips->addWidget(chip);
    col->addLayout(chips);

    _branchRow = new QWidget(body);
    auto* branches = new QHBoxLayout(_branchRow);
    branches->setContentsMargins(0, 0, 0, 0);
    branches->setSpacing(6);
    col->addWidget(_branchRow);

    auto* scan = new QPushButton(i18n::tr(QStringLiteral("امسح الكود")), body);
    scan->setObjectName(QStringLiteral("dashPair"));
    ui::setButtonKind(scan, QStringLiteral("filled"));
    connect(scan, &QPushButton::clicked, this, &DashboardTab::_pair);
    // The empty-state card carries the pairing button and is shown only while no device is listed.
    _empty = new MCard(new EmptyState(QStringLiteral("▦"), i18n::tr(QStringLiteral("اربط أول جهاز كاشير")),
                                      i18n::tr(QStringLiteral("افتح برنامج الكاشير ← أيقونة السحابة فوق ← «اربط بموبايل المدير»، وبعدين امسح الكود من هنا.")),
                                      scan),
                       body);
    col->addWidget(_empty);

    // _content holds every section below the chips and branch row, so one setVisible call hides
    // them all when there are no devices.
    _content = rowsBox(body, 10);
    auto* content = static_cast<QVBoxLayout*>(_content->layout());
    content->addWidget(_hero(_content));
    auto* tiles = new QHBoxLayout();
    tiles->setSpacing(6);
    // rebuild fills these by index: 0 is the average invoice, 1 is returns, 2 is expenses.
    _tiles = {new StatTile(i18n::tr(QStringLiteral("متوسط الفاتورة")), QString(), QStringLiteral("≈"), ui::colors::kInfo, std::nullopt, _content),
              new StatTile(i18n::tr(QStringLiteral("المرتجعات")), QString(), QStringLiteral("↩"), ui::colors::kAmber, std::nullopt, _content),
              new StatTile(i18n::tr(QStringLiteral("المصروفات")), QString(), QStringLiteral("−"), ui::colors::kRed, std::nullopt, _content)};
    for (StatTile* tile : _tiles) tiles->addWidget(tile);
    content->addLayout(tiles);

    _alertCount = plainLabel(QString(), _content, 0, true);
    _alertCount->setObjectName(QStringLiteral("alertCount"));
    ui::setTone(_alertCount, QStringLiteral("muted"));
    content->addWidget(new SectionTitle(i18n::tr(QStringLiteral("تنبيهات ذكية")), _alertCount, _content));
    _alerts = rowsBox(nullptr, 8);
    content->addWidget(new MCard(_alerts, _content, 12));

    auto* all = new QPushButton(i18n::tr(QStringLiteral("الكل")), _content);
    all->setObjectName(QStringLiteral("dashAllDevices"));
    ui::setButtonKind(all, QStringLiteral("text"));
    connect(all, &QPushButton::clicked, this, [this] {
        if (_openDevices) _openDevices();
    });
    content->addWidget(new SectionTitle(i18n::tr(QStringLiteral("الفروع والأجهزة دلوقتي")), all, _content));
    _cards = rowsBox(_content, 10);
    content->addWidget(_cards);

    content->addWidget(new SectionTitle(i18n::tr(QStringLiteral("المبيعات بالساعة")), nullptr, _content));
    _hours = new HourBars({}, 0);
    content->addWidget(new MCard(_hours, _content, 12));

    _methodsTitle = new SectionTitle(i18n::tr(QStringLiteral("طرق الدفع")), nullptr, _content);
    content->addWidget(_methodsTitle);
    auto* methods = rowsBox(nullptr);
    // The split bar and the per-method rows share one card, so _showMethods hides them together.
    _split = new PaySplitBar({}, methods);
    methods->layout()->addWidget(_split);
    _methodRows = rowsBox(methods);
    methods->layout()->addWidget(_methodRows);
    _methodsCard = new MCard(methods, _content, 12);
    content->addWidget(_methodsCard);

    _bestTitle = new SectionTitle(i18n::tr(QStringLiteral("الأكتر مبيعاً النهارده")), nullptr, _content);
    content->addWidget(_bestTitle);
    _bestRows = rowsBox(nullptr);
    _bestRows->setObjectName(QStringLiteral("bestSellers"));
    _bestCard = new MCard(_bestRows, _content, 12);
    content->addWidget(_bestCard);
    col->addWidget(_content);

    col->addStretch();
    outer->addWidget(scroll, 1);
}

void DashboardTab::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5) {
        refresh();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Each step is awaited in order, with a check after each that the tab still exists. The mirror
// reloads first so that loadAverage reads the current device list.
QCoro::Task<> DashboardTab::refresh() {
    QPointer<DashboardTab> self(this);
    co_await _mgr.mirror().reload();
    if (!self) co_return;
    co_await _mgr.measureLatency();
    if (!self) co_return;
    co_await loadAverage(true);
}

// Day summaries are read one device at a time from DashboardModel::averageFrom(now) onward, with
// force passed through: true from refresh, false from the constructor. Device ids are copied
// before the loop, so mirror changes during the awaits do not disturb the iteration.
QCoro::Task<> DashboardTab::loadAverage(bool force) {
    QPointer<DashboardTab> self(this);
    const QDateTime now = _mgr.localNow();
    const QString from = DashboardModel::averageFrom(now);
    const QString today = core::dayKey(now);
    QStringList ids;
    for (const DeviceView& d : _mgr.mirror().devices()) ids.append(d.id());
    QList<mireld::ValueMap> days;
    for (const QString& id : ids) {
        try {
            mireld::ValueMap read = co_await _mgr.reads().days(id, from, force);
            days.append(read);
        } catch (...) {
            // A computer whose summaries cannot be read is left out of the average.
        }
        // Checked after every device, including one whose read failed, because each read is a
        // point where the tab may have been destroyed.
        if (!self) co_return;
    }
    // The average is computed against today's day key, then the tab redraws so the hero's
    // comparison line can appear.
    _average = DashboardModel::average(days, today);
    rebuild();
}

// std::nullopt means all branches; any other value filters the figures to that branch.
void DashboardTab::setBranch(std::optional<QString> branch) {
    _branch = std::move(branch);
    rebuild();
}

void DashboardTab::rebuild() {
    // Server time drives the figures and device ages. Local time gives the day key, the greeting
    // and the current hour on the bars.
    const qint64 now = _mgr.serverNow();
    const QDateTime local = _mgr.localNow();
    const QString today = core::dayKey(local);
    _figures = DashboardModel::compute(_mgr.mirror().devices(), now, today, _branch, _average);
    const DashboardFigures& f = _figures;

    setIfChanged(_title, _mgr.shopName().isEmpty() ? i18n::tr(QStringLiteral("محلي")) : _mgr.shopName());
    setIfChanged(_greeting, DashboardModel::greeting(local));

    _chips[0]->setValue(_mgr.online() ? i18n::tr(QStringLiteral("متصل")) : i18n::tr(QStringLiteral("مفيش نت")),
                        _mgr.online() ? ui::colors::kGreen : ui::colors::kRed, false);
    const bool cloud = _mgr.cloudConnected();
    // When the cloud is not connected, the chip shows the connecting text in amber. When connected
    // with a measured latency of 120, it shows "شغال · 120ms" in green. When connected with no
    // latency measured, it shows only "شغال".
    _chips[1]->setValue(!cloud                ? i18n::tr(QStringLiteral("بيتصل…"))
                        : _mgr.latencyMs()    ? i18n::trf(QStringLiteral("شغال · {0}ms"), {*_mgr.latencyMs()})
                                              : i18n::tr(QStringLiteral("شغال")),
                        cloud ? ui::colors::kGreen : ui::colors::kAmber, cloud);
    const qsizetype count = f.devices.size();
    // With no devices, the chip shows grey "none". When all devices are online it is green.
    // Otherwise it is amber; for example, 2 online out of 3 reads as two of three in amber.
    _chips[2]->setValue(
        count == 0 ? i18n::tr(QStringLiteral("مفيش")) : i18n::trf(QStringLiteral("{0} من {1} أونلاين"), {f.online, count}),
        count == 0 ? ui::colors::kGrey : f.online == count ? ui::colors::kGreen : ui::colors::kAmber, false);

    _showBranches();
    _empty->setVisible(f.devices.isEmpty());
    _content->setVisible(!f.devices.isEmpty());
    // With no devices, the remaining sections are not updated; they stay hidden inside _content
    // until devices appear.
    if (f.devices.isEmpty()) return;

    _showHero();
    // A day with no invoices shows 0 instead of dividing by zero. For example, a net of 1500 over
    // 6 invoices gives 250.
    _tiles[0]->setValue(money(f.invoices == 0 ? 0 : f.net / f.invoices));
    // The voided count appears as a second line only when at least one invoice was voided.
    _tiles[1]->setValue(money(f.returns),
                        f.voided >= 1 ? std::optional<QString>(i18n::trf(QStringLiteral("{0} ملغية"), {f.voided})) : std::nullopt);
    _tiles[2]->setValue(money(f.expenses));
    setIfChanged(_alertCount, QString::number(f.alerts.size()));
    _showAlerts();
    _showCards(now, today);
    _hours->setHours(f.hours, local.time().hour());
    _showMethods();
    _showBestSellers();
}

// Builds the gradient hero card and keeps pointers to the net, comparison and three stat labels
// for _showHero. The dimmed white labels are fixed text; only the stored labels change.
QWidget* DashboardTab::_hero(QWidget* parent) {
    auto* box = new QWidget();
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(colored(i18n::tr(QStringLiteral("صافي مبيعات النهارده")), box, QColor(255, 255, 255, 200)));
    auto* row = new QHBoxLayout();
    _net = colored(QString(), box, Qt::white, 28, true);
    _net->setObjectName(QStringLiteral("heroNet"));
    row->addWidget(_net);
    row->addWidget(colored(i18n::tr(QStringLiteral("جنيه")), box, QColor(255, 255, 255, 200), 12), 0, Qt::AlignBottom);
    row->addStretch();
    col->addLayout(row);
    _versus = plainLabel(QString(), box);
    _versus->setObjectName(QStringLiteral("heroVersus"));
    col->addWidget(_versus);
    auto* stats = new QHBoxLayout();
    // Every stat box shares the object name heroStatBox, so the id selector in its own style sheet
    // matches each one.
    auto stat = [&](const QString& label, const char* name) {
        auto* s = new QWidget(box);
        s->setObjectName(QStringLiteral("heroStatBox"));
        s->setStyleSheet(QStringLiteral("#heroStatBox { background: rgba(255,255,255,30); border-radius: 10px; }"));
        auto* v = new QVBoxLayout(s);
        v->setContentsMargins(8, 6, 8, 6);
        auto* value = colored(QString(), s, Qt::white, 12, true);
        value->setObjectName(QString::fromLatin1(name));
        v->addWidget(value);
        v->addWidget(colored(label, s, QColor(255, 255, 255, 190), 8));
        stats->addWidget(s, 1);
        return value;
    };
    _invoices = stat(i18n::tr(QStringLiteral("الفواتير")), "heroInvoices");
    _profit = stat(i18n::tr(QStringLiteral("مجمل الربح")), "heroProfit");
    _margin = stat(i18n::tr(QStringLiteral("هامش")), "heroMargin");
    col->addLayout(stats);
    return new MCard(box, parent, 16, {}, std::pair{QColor(0x0B, 0x4F, 0x4A), QColor(0x0F, 0x76, 0x6E)});
}

void DashboardTab::_showHero() {
    const DashboardFigures& f = _figures;
    setIfChanged(_net, core::fmtMoneyShort(f.net));
    const std::optional<qint64> p = DashboardModel::versusAverage(f.net, _average);
    // A missing percentage hides the comparison line entirely.
    _versus->setVisible(p.has_value());
    if (p) {
        // A negative percentage is shown as its absolute value with a down arrow. For example, -12
        // becomes "▼ 12%", while 8 becomes "▲ 8%".
        const QString text = *p < 0 ? i18n::trf(QStringLiteral("▼ {0}% عن متوسط يومك"), {-*p})
                                    : i18n::trf(QStringLiteral("▲ {0}% عن متوسط يومك"), {*p});
        // The colour and text are set only when the text changes, so the 30 s tick does not
        // reapply the style sheet.
        if (_versus->text() != text) {
            const QColor color = *p < 0 ? QColor(0xFC, 0xA5, 0xA5) : QColor(0x86, 0xEF, 0xAC);
            _versus->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
            _versus->setText(text);
        }
    }
    setIfChanged(_invoices, QString::number(f.invoices));
    setIfChanged(_profit, core::fmtMoneyShort(f.grossProfit));
    setIfChanged(_margin, DashboardModel::margin(f.grossProfit, f.net));
}

void DashboardTab::_showBranches() {
    const DashboardFigures& f = _figures;
    // The key joins the branch names, the selected branch and a +/- flag, using control characters
    // as separators. The flag tells an empty-named selection apart from "all". With fewer than two
    // branches the key is empty and the row hides. For example, branches A and B with none
    // selected give A, B and "-".
    const QString key = f.branches.size() < 2 ? QString() : f.branches.join(QChar(0x1f)) + QChar(0x1e) + _branch.value_or(QString()) +
                                                                 (_branch ? u'+' : u'-');
    _branchRow->setVisible(!key.isEmpty());
    // An unchanged key leaves the existing chips alone, along with their checked states.
    if (key == _branchKey) return;
    _branchKey = key;
    clearRows(_branchRow);
    if (key.isEmpty()) return;
    auto* row = static_cast<QHBoxLayout*>(_branchRow->layout());
    auto chip = [&](const QString& label, std::optional<QString> value, int i) {
        auto* b = new QPushButton(label, _branchRow);
        b->setObjectName(QStringLiteral("branchChip%1").arg(i));
        b->setCheckable(true);
        // The "all" chip carries std::nullopt, so it is checked exactly when no branch is
        // selected.
        b->setChecked(value == _branch);
        b->setStyleSheet(ui::themed(QStringLiteral(
            "QPushButton { border: 1px solid {line}; border-radius: 14px; padding: 4px 12px; background: {surface}; }"
            "QPushButton:checked { background: {primary}; color: white; border-color: {primary}; }")));
        // setBranch runs on the next event-loop turn, after the click has been handled, because it
        // rebuilds this row and so deletes the clicked button.
        connect(b, &QPushButton::clicked, this, [this, value] { QTimer::singleShot(0, this, [this, value] { setBranch(value); }); });
        row->addWidget(b);
    };
    chip(i18n::tr(QStringLiteral("كل الفروع")), std::nullopt, 0);
    // Branch chips are numbered from 1 in their object names; 0 is the "all" chip.
    for (int i = 0; i < f.branches.size(); ++i) chip(f.branches[i], f.branches[i], i + 1);
    row->addStretch();
}

void DashboardTab::_showAlerts() {
    QString key;
    // The key joins each alert's icon, tone and text, so the rows are rebuilt only when one of
    // these changes or the list's length changes.
    for (const Alert& a : _figures.alerts) key += a.icon + QChar(0x1f) + QString::number(int(a.tone)) + QChar(0x1f) + a.text + QChar(0x1e);
    if (key == _alertKey) return;
    _alertKey = key;
    clearRows(_alerts);
    auto* col = static_cast<QVBoxLayout*>(_alerts->layout());
    int i = 0;
    for (const Alert& a : _figures.alerts) {
        auto* row = new QHBoxLayout();
        row->addWidget(new RoundIcon(a.icon, toneColor(a.tone), 32, _alerts), 0, Qt::AlignTop);
        auto* text = plainLabel(uiDirected(a.text), _alerts);
        text->setObjectName(QStringLiteral("alert%1").arg(i++));
        row->addWidget(text, 1);
        col->addLayout(row);
    }
}

void DashboardTab::_showCards(qint64 now, const QString& today) {
    // When the first six ids match the last ones in the same order, the existing cards are updated
    // in place. Any difference in membership or order recreates them all.
    const QList<DeviceView> shown = _figures.shown.mid(0, kShownCards);
    QStringList ids;
    for (const DeviceView& d : shown) ids.append(d.id());
    if (ids == _cardIds) {
        // _cardWidgets lines up with _cardIds by index, so index i of the shown list feeds card i.
        for (int i = 0; i < shown.size(); ++i) _cardWidgets[i]->setDevice(shown[i], now, today);
        return;
    }
    _cardIds = ids;
    clearRows(_cards);
    _cardWidgets.clear();
    for (const DeviceView& d : shown) {
        const QString id = d.id();
        // The id is captured by value, so each card opens its own device screen even after the
        // list changes.
        _cardWidgets.append(new DeviceMiniCard(d, now, today, [this, id] { _openDevice(id); }, _cards));
        _cards->layout()->addWidget(_cardWidgets.last());
    }
}

// The split bar's segments are reset on every call. The method rows are recreated only when the
// list of payment keys differs in size or order. Amounts and shares are rewritten each time
// through setIfChanged.
void DashboardTab::_showMethods() {
    const QList<PaySegment> split = DashboardModel::paySplit(_figures.methods);
    _methodsTitle->setVisible(!split.isEmpty());
    _methodsCard->setVisible(!split.isEmpty());
    QList<std::pair<int, QColor>> segments;
    for (int i = 0; i < split.size(); ++i) segments.append({split[i].flex, payColor(i)});
    _split->setSegments(segments);
    bool same = split.size() == _methodLabels.size();
    for (int i = 0; same && i < split.size(); ++i) same = split[i].key == _methodLabels[i].key;
    if (!same) {
        clearRows(_methodRows);
        _methodLabels.clear();
        for (int i = 0; i < split.size(); ++i) {
            auto* row = new QHBoxLayout();
            auto* square = new QLabel(_methodRows);
            square->setFixedSize(12, 12);
            square->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(payColor(i).name()));
            row->addWidget(square);
            row->addWidget(plainLabel(payName(split[i].key), _methodRows), 1);
            auto* amount = plainLabel(QString(), _methodRows, 0, true);
            row->addWidget(amount);
            auto* share = plainLabel(QString(), _methodRows);
            share->setObjectName(QStringLiteral("payShare_") + split[i].key);
            ui::setTone(share, QStringLiteral("muted"));
            row->addWidget(share);
            static_cast<QVBoxLayout*>(_methodRows->layout())->addLayout(row);
            // Each entry keeps its payment key for the next comparison, plus its amount label and
            // share label, in that order.
            _methodLabels.append({split[i].key, {amount, share}});
        }
    }
    for (int i = 0; i < split.size(); ++i) {
        setIfChanged(_methodLabels[i].labels[0], i18n::trf(QStringLiteral("{0} ج"), {core::fmtMoneyShort(split[i].amount)}));
        // The share is shown as a plain number followed by "%".
        setIfChanged(_methodLabels[i].labels[1], QString::number(split[i].share) + u'%');
    }
}

void DashboardTab::_showBestSellers() {
    // Best-seller rows are recreated only when their count changes. A same-sized list of different
    // items reuses the rows, and the loop below rewrites their texts.
    const QList<BestSeller> best = _figures.bestSellers.mid(0, kShownBest);
    _bestTitle->setVisible(!best.isEmpty());
    _bestCard->setVisible(!best.isEmpty());
    if (best.size() != _bestLabels.size()) {
        clearRows(_bestRows);
        _bestLabels.clear();
        for (int i = 0; i < best.size(); ++i) {
            auto* row = new QHBoxLayout();
            auto* rank = plainLabel(QString::number(i + 1), _bestRows, 0, true);
            rank->setFixedSize(28, 28);
            rank->setAlignment(Qt::AlignCenter);
            // The top seller's rank badge is amber; the others share a pale teal style.
            rank->setStyleSheet(i == 0 ? QStringLiteral("background: #F59E0B; color: white; border-radius: 14px;")
                                       : QStringLiteral("background: rgba(15,118,110,40); color: #0F766E; border-radius: 14px;"));
            row->addWidget(rank);
            auto* info = new QVBoxLayout();
            auto* name = plainLabel(QString(), _bestRows, 0, true);
            name->setObjectName(QStringLiteral("bestName%1").arg(i));
            info->addWidget(name);
            auto* qty = plainLabel(QString(), _bestRows, 8);
            ui::setTone(qty, QStringLiteral("muted"));
            info->addWidget(qty);
            row->addLayout(info, 1);
            auto* revenue = plainLabel(QString(), _bestRows, 0, true);
            row->addWidget(revenue);
            static_cast<QVBoxLayout*>(_bestRows->layout())->addLayout(row);
            // The key is left empty here because best-seller rows are compared by count alone. The
            // labels are stored in the order name, quantity, revenue.
            _bestLabels.append({QString(), {name, qty, revenue}});
        }
    }
    for (int i = 0; i < best.size(); ++i) {
        const QList<QLabel*>& l = _bestLabels[i].labels;
        setIfChanged(l[0], uiDirected(best[i].name));
        setIfChanged(l[1], i18n::trf(QStringLiteral("{0} وحدة"), {core::fmtQty(best[i].qty)}));
        setIfChanged(l[2], i18n::trf(QStringLiteral("{0} ج"), {core::fmtMoneyShort(best[i].revenue)}));
    }
}

void DashboardTab::_openDevice(const QString& id) { openDeviceScreen(_mgr, this, id); }

void DashboardTab::_pair() { openPairScreen(_mgr, this); }

}  // namespace manager::views
