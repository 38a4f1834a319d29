/*
 * Lists the linked shop computers from the hub mirror, grouped by branch, with one card per
 * computer that opens that computer's own screen. The page rebuilds its whole body on every hub
 * change: it replaces the scroll area (or the empty state) and the link button, and restyles the
 * header's lock button. That button offers unlock-all when any computer is locked and lock-all
 * otherwise. lockAll reads the locked state again when clicked, so its action follows the mirror
 * rather than the icon last drawn.
 */
#include "manager/views/devices/devices_page.h"

#include "core/dates.h"
#include "core/i18n.h"
#include "manager/logic/hub/login_names.h"
#include "manager/views/devices/device_screen.h"
#include "manager/views/devices/pair_screen.h"
#include "manager/views/kit/dashboard_charts.h"
#include "manager/views/kit/device_card.h"
#include "manager/views/kit/dialogs.h"
#include "manager/views/kit/view_kit.h"
#include "ui_kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace manager::views {

DevicesPage::DevicesPage(MgrData& mgr, QWidget* context)
    : MgrPage(context, i18n::tr(QStringLiteral("الفروع والأجهزة"))), _mgr(mgr) {
    setObjectName(QStringLiteral("devicesPage"));
    auto* lock = new QPushButton(this);
    lock->setObjectName(QStringLiteral("lockAll"));
    lock->setFixedSize(44, 44);
    ui::setButtonKind(lock, QStringLiteral("text"));
    // The lock button is created once and only restyled in rebuild, so this connection is made a
    // single time.
    connect(lock, &QPushButton::clicked, this, [this] { lockAll(); });
    actions()->addWidget(lock);
    _lockAll = lock;
    auto* refresh = new QPushButton(QStringLiteral("↻"), this);
    refresh->setObjectName(QStringLiteral("devicesRefresh"));
    refresh->setToolTip(i18n::tr(QStringLiteral("تحديث")));
    refresh->setFixedSize(44, 44);
    ui::setButtonKind(refresh, QStringLiteral("text"));
    // Refresh only asks the mirror to reload; the new list comes back through the hub-change hook
    // below, which triggers the rebuild.
    connect(refresh, &QPushButton::clicked, this, [this] { _mgr.mirror().reload(); });
    actions()->addWidget(refresh);
    onHubChanged(_mgr, this, [this] { rebuild(); });
    rebuild();
}

void DevicesPage::rebuild() {
    // deleteLater defers removal to the event loop, so a rebuild fired from one of these widgets'
    // own signal handlers does not destroy that widget while it is still running; the new widgets
    // are appended after the old ones.
    if (_content) _content->deleteLater();
    if (_fab) _fab->deleteLater();
    const QList<DeviceView> devices = _mgr.mirror().devices();
    bool anyLocked = false;
    // One locked computer is enough to switch the header button to unlock-all; for example, three
    // computers with one locked show the open-lock icon and set "unlocks" to true.
    for (const DeviceView& d : devices) anyLocked = anyLocked || d.locked();
    auto* lock = static_cast<QPushButton*>(_lockAll);
    // With no computers the button is hidden, since there is nothing to lock or unlock.
    lock->setVisible(!devices.isEmpty());
    lock->setIcon(drawnIcon(anyLocked ? QStringLiteral("lockOpen") : QStringLiteral("lock"), ui::colors::kAmber));
    lock->setIconSize(QSize(32, 32));
    lock->setToolTip(anyLocked ? i18n::tr(QStringLiteral("فتح كل الأجهزة")) : i18n::tr(QStringLiteral("قفل كل الأجهزة")));
    lock->setProperty("unlocks", anyLocked);

    if (devices.isEmpty()) {
        _content = new EmptyState(QStringLiteral("▦"), i18n::tr(QStringLiteral("مفيش أجهزة مربوطة")),
                                  i18n::tr(QStringLiteral("دوس «ربط جهاز» وامسح الكود اللي ظاهر على شاشة الكاشير.")), nullptr, this);
        _content->setObjectName(QStringLiteral("devicesEmpty"));
        body()->addWidget(_content, 1);
    } else {
        // Presence is judged against server time, while the day key for today's figures comes from
        // the phone's local clock.
        const qint64 now = _mgr.serverNow();
        const QString today = core::dayKey(_mgr.localNow());
        QStringList branches;
        // Branches keep the order in which the mirror first lists them, and each appears once
        // however many computers share it.
        for (const DeviceView& d : devices)
            if (!branches.contains(d.branch())) branches.append(d.branch());
        QVBoxLayout* col = nullptr;
        auto* scroll = scrollingColumn(this, col, QMargins(12, 8, 12, 80), 8);
        new PullToRefresh(scroll, [this] { _mgr.mirror().reload(); });
        auto* page = col->parentWidget();
        for (const QString& branch : branches) {
            QList<DeviceView> group;
            // Each branch rescans the full list, so computers keep their mirror order inside their
            // group.
            for (const DeviceView& d : devices)
                if (d.branch() == branch) group.append(d);
            auto* count = plainLabel(i18n::trf(QStringLiteral("{0} جهاز"), {group.size()}), page);
            ui::setTone(count, QStringLiteral("muted"));
            auto* title = new SectionTitle(branch, count, page);
            title->setObjectName(QStringLiteral("branchTitle"));
            col->addWidget(title);
            for (const DeviceView& d : group) {
                // Only the id is captured, not the view, so a tap opens whatever the mirror holds
                // for that id at that moment.
                const QString id = d.id();
                col->addWidget(new DeviceMiniCard(d, now, today, [this, id] { openDeviceScreen(_mgr, this, id); }, page));
            }
        }
        col->addStretch();
        body()->addWidget(scroll, 1);
        _content = scroll;
    }
    // The link button is recreated after the content on each rebuild, so it always sits below the
    // list in the body.
    auto* fab = new QPushButton(i18n::tr(QStringLiteral("ربط جهاز")), this);
    fab->setObjectName(QStringLiteral("pairDevice"));
    ui::setButtonKind(fab, QStringLiteral("filled"));
    fab->setMinimumHeight(48);
    connect(fab, &QPushButton::clicked, this, [this] { openPairScreen(_mgr, this); });
    body()->addWidget(fab, 0, Qt::AlignHCenter);
    _fab = fab;
}

QCoro::Task<> DevicesPage::lockAll() {
    // The page may close while a request or dialog is awaited; self then becomes null, and every
    // resume point checks it before touching this.
    QPointer<DevicesPage> self(this);
    bool anyLocked = false;
    // Recomputed here instead of read from the button's property, so the choice matches the mirror
    // at click time.
    for (const DeviceView& d : _mgr.mirror().devices()) anyLocked = anyLocked || d.locked();
    if (anyLocked) {
        // Unlocking passes an empty message.
        const QString none;
        MaybeText error = co_await _mgr.edits().lockAll(false, none);
        if (!self) co_return;
        if (error) snack(this, *error, false);
        else snack(this, i18n::tr(QStringLiteral("اتفتحت كل الأجهزة")), true);
        co_return;
    }
    const QString title = i18n::tr(QStringLiteral("قفل كل الأجهزة"));
    const QString hint = i18n::tr(QStringLiteral("رسالة تظهر للكاشير (اختياري)"));
    std::optional<QString> text = co_await askText(this, title, hint);
    // When the dialog yields no value the task ends without locking anything; a confirmed empty
    // text still locks.
    if (!self || !text) co_return;
    const QString msg = *text;
    MaybeText error = co_await _mgr.edits().lockAll(true, msg);
    if (!self) co_return;
    if (error) snack(this, *error, false);
    else snack(this, i18n::tr(QStringLiteral("اتقفلت كل الأجهزة")), true);
}

QCoro::Task<> openDevicesPage(MgrData& mgr, QWidget* context) {
    auto* page = new DevicesPage(mgr, context);
    co_await openPage(page);
}

}  // namespace manager::views
