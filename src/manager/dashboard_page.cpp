/*
 * Builds the owner's dashboard page from the hub's device data and rebuilds the whole page
 * whenever those data change. Change signals are merged into one rebuild per event-loop turn, and
 * a 30-second timer rebuilds a visible page so ages and presence follow the clock. rebuild asks
 * DashboardModel for the figures, drops the old scroll area and lays out health chips, optional
 * branch chips, then either a pairing prompt or the hero, tiles, alerts, device cards, hourly
 * bars, payment split and best sellers. loadAverage reads each device's daily summaries into the
 * average the hero compares today against; F5 reloads devices, latency and a forced average, in
 * that order.
 */
#include "manager/dashboard_page.h"

#include "core/dates.h"
#include "core/i18n.h"
#include "core/money.h"
#include "core/quantity.h"
#include "manager/dashboard_charts.h"
#include "manager/device_card.h"
#include "manager/device_screen.h"
#include "manager/mgr_dialogs.h"
#include "manager/mgr_kit.h"
#include "manager/mgr_values.h"
#include "manager/pair_screen.h"
#include "manager/pay_name.h"
#include "ui/theme.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace manager {


namespace {

// Most device cards and best-seller rows the page shows; further devices are reached through the
// All button.
constexpr int kShownCards = 6;
constexpr int kShownBest = 6;

// Used for the day key, the greeting and the current hour, while presence and ages use the hub's
// server time.
QDateTime localNow() { return QDateTime::fromMSecsSinceEpoch(localNowMs()); }

// The colour goes into a style sheet as #AARRGGBB, so its alpha survives; the hero uses white at
// alpha 190 or 200 for softer labels.
QLabel* colored(const QString& text, QWidget* parent, QColor color, int size = 0, bool bold = false) {
    auto* l = plainLabel(text, parent, size, bold);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    return l;
}

// The object name and muted tone let the theme style the alert count.
QLabel* countBadge(qsizetype n, QWidget* parent) {
    auto* l = plainLabel(QString::number(n), parent, 0, true);
    l->setObjectName(QStringLiteral("alertCount"));
    ui::setTone(l, QStringLiteral("muted"));
    return l;
}

}  // namespace

DashboardTab::DashboardTab(MgrData& mgr, std::function<void()> openDevices, QWidget* parent)
    : QWidget(parent), _mgr(mgr), _openDevices(std::move(openDevices)) {
    setObjectName(QStringLiteral("dashboardTab"));
    setFocusPolicy(Qt::StrongFocus);
    _outer = new QVBoxLayout(this);
    _outer->setContentsMargins(0, 0, 0, 0);
    // Several changed signals in one event-loop turn cause a single rebuild: the first sets
    // _queued and schedules a zero-delay rebuild, and the rest return until that rebuild has run.
    connect(&_mgr, &MgrData::changed, this, [this] {
        if (_queued) return;
        _queued = true;
        QTimer::singleShot(0, this, [this] {
            _queued = false;
            rebuild();
        });
    });
    // The tick only repaints: ages and presence move with the clock, data come live.
    _tick.setInterval(30000);
    // A hidden page is not rebuilt by the tick.
    connect(&_tick, &QTimer::timeout, this, [this] {
        if (isVisible()) rebuild();
    });
    _tick.start();
    // The first rebuild shows the page before any load ends; the average load may use cached
    // summaries, and neither task started here is awaited.
    rebuild();
    loadAverage(false);
    _mgr.measureLatency();
}

void DashboardTab::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F5) {
        // F5 starts refresh without awaiting it and does not pass the key on.
        refresh();
        return;
    }
    QWidget::keyPressEvent(event);
}

QCoro::Task<> DashboardTab::refresh() {
    // The steps run in order, so the average is read for the freshly reloaded device list; after
    // each await it stops if the tab has been destroyed.
    QPointer<DashboardTab> self(this);
    co_await _mgr.reloadDevices();
    if (!self) co_return;
    co_await _mgr.measureLatency();
    if (!self) co_return;
    co_await loadAverage(true);
}

QCoro::Task<> DashboardTab::loadAverage(bool force) {
    QPointer<DashboardTab> self(this);
    const QDateTime now = localNow();
    const QString from = DashboardModel::averageFrom(now);
    const QString today = core::dayKey(now);
    QStringList ids;
    // The device ids are copied before any await, since the hub's device list may change while the
    // reads wait.
    for (const DeviceView& d : _mgr.devices()) ids.append(d.id());
    QList<mireld::ValueMap> days;
    for (const QString& id : ids) {
        try {
            // Each read uses the hub's 30-minute cache unless force is set.
            mireld::ValueMap read = co_await _mgr.days(id, from, force);
            days.append(read);
        } catch (...) {
            // A computer whose summaries cannot be read is left out of the average.
        }
        if (!self) co_return;
    }
    // The average is replaced only after every device has been tried, then the page is rebuilt to
    // show it.
    _average = DashboardModel::average(days, today);
    rebuild();
}

void DashboardTab::setBranch(std::optional<QString> branch) {
    // std::nullopt means all branches; the figures are recomputed for the chosen branch at once.
    _branch = std::move(branch);
    rebuild();
}

void DashboardTab::rebuild() {
    // Server time drives presence and ages, and the local clock drives the day key; the average
    // last loaded is passed in.
    const qint64 now = _mgr.serverNow();
    const QDateTime local = localNow();
    const QString today = core::dayKey(local);
    _figures = DashboardModel::compute(_mgr.devices(), now, today, _branch, _average);
    const DashboardFigures& f = _figures;

    // The previous scroll area is deleted later rather than at once, so a button inside it may
    // still finish its click handler; the new area then takes its place in the outer layout.
    if (_list) _list->deleteLater();
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("dashboardList"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(10);

    // An empty shop name falls back to a translated default title.
    auto* title = plainLabel(_mgr.shopName().isEmpty() ? i18n::tr(QStringLiteral("محلي")) : _mgr.shopName(), body, 18, true);
    title->setObjectName(QStringLiteral("dashTitle"));
    col->addWidget(title);
    auto* greet = plainLabel(DashboardModel::greeting(local), body);
    greet->setObjectName(QStringLiteral("dashGreeting"));
    ui::setTone(greet, QStringLiteral("muted"));
    col->addWidget(greet);

    auto* chips = new QHBoxLayout();
    chips->setSpacing(6);
    // The phone chip turns green or red on the hub's online flag, which measureLatency sets.
    chips->addWidget(new DashHealthChip(QStringLiteral("phone"), i18n::tr(QStringLiteral("الموبايل")),
                                        _mgr.online() ? i18n::tr(QStringLiteral("متصل")) : i18n::tr(QStringLiteral("مفيش نت")),
                                        _mgr.online() ? ui::colors::kGreen : ui::colors::kRed, false, body));
    const bool cloud = _mgr.cloudConnected();
    // Not yet connected shows the connecting text in amber; once connected, a measured latency
    // such as 120 is appended as 120ms, and without a measurement the plain running text is shown.
    const QString server = !cloud ? i18n::tr(QStringLiteral("بيتصل…"))
                           : _mgr.latencyMs() ? i18n::trf(QStringLiteral("شغال · {0}ms"), {*_mgr.latencyMs()})
                                              : i18n::tr(QStringLiteral("شغال"));
    chips->addWidget(new DashHealthChip(QStringLiteral("server"), i18n::tr(QStringLiteral("السيرفر")), server,
                                        cloud ? ui::colors::kGreen : ui::colors::kAmber, cloud, body));
    const qsizetype count = f.devices.size();
    // Example: 2 of 3 online shows the count in amber, 3 of 3 in green, and no devices shows the
    // empty text in grey.
    chips->addWidget(new DashHealthChip(
        QStringLiteral("devices"), i18n::tr(QStringLiteral("الأجهزة")),
        count == 0 ? i18n::tr(QStringLiteral("مفيش")) : i18n::trf(QStringLiteral("{0} من {1} أونلاين"), {f.online, count}),
        count == 0 ? ui::colors::kGrey : f.online == count ? ui::colors::kGreen : ui::colors::kAmber, false, body));
    col->addLayout(chips);

    // Branch chips appear only with two or more branches. Chip 0 stands for all branches with
    // value std::nullopt, and chips 1 onward carry one branch name each.
    if (f.branches.size() >= 2) {
        auto* row = new QHBoxLayout();
        row->setSpacing(6);
        auto chip = [&](const QString& label, std::optional<QString> value, int i) {
            auto* b = new QPushButton(label, body);
            b->setObjectName(QStringLiteral("branchChip%1").arg(i));
            b->setCheckable(true);
            // A chip is checked when its value equals the current filter, so the all-branches chip
            // is checked while _branch is empty.
            b->setChecked(value == _branch);
            b->setStyleSheet(ui::themed(QStringLiteral(
                "QPushButton { border: 1px solid {line}; border-radius: 14px; padding: 4px 12px; background: {surface}; }"
                "QPushButton:checked { background: {primary}; color: white; border-color: {primary}; }")));
            // setBranch runs on a zero-delay timer, after the click returns, because the rebuild
            // it triggers replaces the page this button sits on.
            connect(b, &QPushButton::clicked, this, [this, value] { QTimer::singleShot(0, this, [this, value] { setBranch(value); }); });
            row->addWidget(b);
        };
        chip(i18n::tr(QStringLiteral("كل الفروع")), std::nullopt, 0);
        for (int i = 0; i < f.branches.size(); ++i) chip(f.branches[i], f.branches[i], i + 1);
        row->addStretch();
        col->addLayout(row);
    }

    // With no devices in the figures, a pairing prompt takes the place of all figures.
    if (f.devices.isEmpty()) {
        auto* scan = new QPushButton(i18n::tr(QStringLiteral("امسح الكود")), body);
        scan->setObjectName(QStringLiteral("dashPair"));
        ui::setButtonKind(scan, QStringLiteral("filled"));
        connect(scan, &QPushButton::clicked, this, &DashboardTab::_pair);
        col->addWidget(new MCard(new EmptyState(QStringLiteral("▦"), i18n::tr(QStringLiteral("اربط أول جهاز كاشير")),
                                                i18n::tr(QStringLiteral("افتح برنامج الكاشير ← أيقونة السحابة فوق ← «اربط بموبايل المدير»، وبعدين امسح الكود من هنا.")),
                                                scan),
                                 body));
    } else {
        col->addWidget(_hero(body));
        auto* tiles = new QHBoxLayout();
        tiles->setSpacing(6);
        // The average invoice is net divided by invoices in integer arithmetic, with 0 when there
        // are no invoices: net 1000 over 3 invoices gives 333.
        tiles->addWidget(new StatTile(i18n::tr(QStringLiteral("متوسط الفاتورة")), money(f.invoices == 0 ? 0 : f.net / f.invoices),
                                      QStringLiteral("≈"), ui::colors::kInfo, std::nullopt, body));
        // The returns tile gets a voided-count note only when at least one invoice was voided.
        tiles->addWidget(new StatTile(i18n::tr(QStringLiteral("المرتجعات")), money(f.returns), QStringLiteral("↩"), ui::colors::kAmber,
                                      f.voided >= 1 ? std::optional<QString>(i18n::trf(QStringLiteral("{0} ملغية"), {f.voided})) : std::nullopt,
                                      body));
        tiles->addWidget(new StatTile(i18n::tr(QStringLiteral("المصروفات")), money(f.expenses), QStringLiteral("−"), ui::colors::kRed,
                                      std::nullopt, body));
        col->addLayout(tiles);

        col->addWidget(new SectionTitle(i18n::tr(QStringLiteral("تنبيهات ذكية")), countBadge(f.alerts.size(), body), body));
        col->addWidget(_alerts(body));

        auto* all = new QPushButton(i18n::tr(QStringLiteral("الكل")), body);
        all->setObjectName(QStringLiteral("dashAllDevices"));
        ui::setButtonKind(all, QStringLiteral("text"));
        connect(all, &QPushButton::clicked, this, [this] {
            if (_openDevices) _openDevices();
        });
        col->addWidget(new SectionTitle(i18n::tr(QStringLiteral("الفروع والأجهزة دلوقتي")), all, body));
        // At most kShownCards cards are shown; each card's callback captures the device id rather
        // than the view and opens that device by id later.
        for (int i = 0; i < std::min<qsizetype>(kShownCards, f.shown.size()); ++i) {
            const QString id = f.shown[i].id();
            col->addWidget(new DeviceMiniCard(f.shown[i], now, today, [this, id] { _openDevice(id); }, body));
        }

        col->addWidget(new SectionTitle(i18n::tr(QStringLiteral("المبيعات بالساعة")), nullptr, body));
        // The bars get the current local hour, from the same clock as the day key.
        col->addWidget(new MCard(new DashHourBars(f.hours, local.time().hour()), body, 12));
        // The payment and best-seller sections are left out when they have nothing to show.
        if (!f.methods.isEmpty()) {
            col->addWidget(new SectionTitle(i18n::tr(QStringLiteral("طرق الدفع")), nullptr, body));
            col->addWidget(_methods(body));
        }
        if (!f.bestSellers.isEmpty()) {
            col->addWidget(new SectionTitle(i18n::tr(QStringLiteral("الأكتر مبيعاً النهارده")), nullptr, body));
            col->addWidget(_bestSellers(body));
        }
    }
    // The stretch keeps sections packed at the top; the new area is stored in _list so the next
    // rebuild can remove it.
    col->addStretch();
    scroll->setWidget(body);
    _outer->addWidget(scroll, 1);
    _list = scroll;
}

QWidget* DashboardTab::_hero(QWidget* parent) const {
    const DashboardFigures& f = _figures;
    auto* box = new QWidget();
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(colored(i18n::tr(QStringLiteral("صافي مبيعات النهارده")), box, QColor(255, 255, 255, 200)));
    auto* row = new QHBoxLayout();
    auto* net = colored(core::fmtMoneyShort(f.net), box, Qt::white, 28, true);
    net->setObjectName(QStringLiteral("heroNet"));
    row->addWidget(net);
    row->addWidget(colored(i18n::tr(QStringLiteral("جنيه")), box, QColor(255, 255, 255, 200), 12), 0, Qt::AlignBottom);
    row->addStretch();
    col->addLayout(row);
    // When versusAverage returns no value, the comparison line is left out. A negative value shows
    // a red down arrow with the sign dropped, so -12 reads 12%, and anything else shows a green up
    // arrow.
    if (const std::optional<qint64> p = DashboardModel::versusAverage(f.net, _average)) {
        auto* cmp = *p < 0 ? colored(i18n::trf(QStringLiteral("▼ {0}% عن متوسط يومك"), {-*p}), box, QColor(0xFC, 0xA5, 0xA5))
                           : colored(i18n::trf(QStringLiteral("▲ {0}% عن متوسط يومك"), {*p}), box, QColor(0x86, 0xEF, 0xAC));
        cmp->setObjectName(QStringLiteral("heroVersus"));
        col->addWidget(cmp);
    }
    auto* stats = new QHBoxLayout();
    // Each stat box gets its object name on the value label, and all three share the row width
    // equally.
    auto stat = [&](const QString& label, const QString& value, const char* name) {
        auto* s = new QWidget(box);
        s->setObjectName(QStringLiteral("heroStatBox"));
        s->setStyleSheet(QStringLiteral("#heroStatBox { background: rgba(255,255,255,30); border-radius: 10px; }"));
        auto* v = new QVBoxLayout(s);
        v->setContentsMargins(8, 6, 8, 6);
        auto* value_ = colored(value, s, Qt::white, 12, true);
        value_->setObjectName(QString::fromLatin1(name));
        v->addWidget(value_);
        v->addWidget(colored(label, s, QColor(255, 255, 255, 190), 8));
        stats->addWidget(s, 1);
    };
    stat(i18n::tr(QStringLiteral("الفواتير")), QString::number(f.invoices), "heroInvoices");
    stat(i18n::tr(QStringLiteral("مجمل الربح")), core::fmtMoneyShort(f.grossProfit), "heroProfit");
    // The margin is formatted from gross profit against net sales.
    stat(i18n::tr(QStringLiteral("هامش")), DashboardModel::margin(f.grossProfit, f.net), "heroMargin");
    col->addLayout(stats);
    return new MCard(box, parent, 16, {}, std::pair{QColor(0x0B, 0x4F, 0x4A), QColor(0x0F, 0x76, 0x6E)});
}

QWidget* DashboardTab::_alerts(QWidget* parent) const {
    auto* box = new QWidget();
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    int i = 0;
    // Alert labels are named alert0, alert1 and so on in list order; each row pairs a round icon
    // of size 32 in the alert's tone colour with its text.
    for (const Alert& a : _figures.alerts) {
        auto* row = new QHBoxLayout();
        row->addWidget(new RoundIcon(a.icon, toneColor(a.tone), 32, box), 0, Qt::AlignTop);
        auto* text = plainLabel(uiDirected(a.text), box);
        text->setObjectName(QStringLiteral("alert%1").arg(i++));
        row->addWidget(text, 1);
        col->addLayout(row);
    }
    return new MCard(box, parent, 12);
}

QWidget* DashboardTab::_methods(QWidget* parent) const {
    // paySplit turns the per-method totals into segments. Segment i uses payColor(i) both in the
    // bar, with its flex value, and in its legend row, so bar and legend match by position.
    const QList<PaySegment> split = DashboardModel::paySplit(_figures.methods);
    auto* box = new QWidget();
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    QList<std::pair<int, QColor>> segments;
    for (int i = 0; i < split.size(); ++i) segments.append({split[i].flex, payColor(i)});
    col->addWidget(new PaySplitBar(segments, box));
    for (int i = 0; i < split.size(); ++i) {
        auto* row = new QHBoxLayout();
        auto* square = new QLabel(box);
        square->setFixedSize(12, 12);
        square->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(payColor(i).name()));
        row->addWidget(square);
        row->addWidget(plainLabel(payName(split[i].key), box), 1);
        row->addWidget(plainLabel(i18n::trf(QStringLiteral("{0} ج"), {core::fmtMoneyShort(split[i].amount)}), box, 0, true));
        auto* share = plainLabel(QString::number(split[i].share) + u'%', box);
        // The share label is named after the method key, such as payShare_cash for a key cash.
        share->setObjectName(QStringLiteral("payShare_") + split[i].key);
        ui::setTone(share, QStringLiteral("muted"));
        row->addWidget(share);
        col->addLayout(row);
    }
    return new MCard(box, parent, 12);
}

QWidget* DashboardTab::_bestSellers(QWidget* parent) const {
    auto* box = new QWidget();
    box->setObjectName(QStringLiteral("bestSellers"));
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    // At most kShownBest rows are shown; rank 1 gets a filled amber badge and the rest a tinted
    // one.
    for (int i = 0; i < std::min<qsizetype>(kShownBest, _figures.bestSellers.size()); ++i) {
        const BestSeller& b = _figures.bestSellers[i];
        auto* row = new QHBoxLayout();
        auto* rank = plainLabel(QString::number(i + 1), box, 0, true);
        rank->setFixedSize(28, 28);
        rank->setAlignment(Qt::AlignCenter);
        rank->setStyleSheet(i == 0 ? QStringLiteral("background: #F59E0B; color: white; border-radius: 14px;")
                                   : QStringLiteral("background: rgba(15,118,110,40); color: #0F766E; border-radius: 14px;"));
        row->addWidget(rank);
        auto* info = new QVBoxLayout();
        auto* name = plainLabel(uiDirected(b.name), box, 0, true);
        name->setObjectName(QStringLiteral("bestName%1").arg(i));
        info->addWidget(name);
        auto* qty = plainLabel(i18n::trf(QStringLiteral("{0} وحدة"), {core::fmtQty(b.qty)}), box, 8);
        ui::setTone(qty, QStringLiteral("muted"));
        info->addWidget(qty);
        row->addLayout(info, 1);
        row->addWidget(plainLabel(i18n::trf(QStringLiteral("{0} ج"), {core::fmtMoneyShort(b.revenue)}), box, 0, true));
        col->addLayout(row);
    }
    return new MCard(box, parent, 12);
}

// Both open full screens built from the hub, with this tab as parent.
void DashboardTab::_openDevice(const QString& id) { openDeviceScreen(_mgr, this, id); }

void DashboardTab::_pair() { openPairScreen(_mgr, this); }

}  // namespace manager
