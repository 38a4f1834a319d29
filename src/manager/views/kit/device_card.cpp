/*
 * Turns a DeviceView into the compact card shown on the dashboard and the devices page. The
 * constructor builds the avatar, the dot and five labels once, then fills them through setDevice,
 * the same call that later redraws the card in place for the same computer's newer state.
 * presenceColor and presenceLine derive the status colour and text from the presence computed at
 * nowMs.
 */
#include "manager/views/kit/device_card.h"

#include "core/bidi_text.h"
#include "core/dates.h"
#include "core/i18n.h"
#include "manager/logic/hub/login_names.h"
#include "manager/views/kit/dashboard_charts.h"
#include "manager/views/kit/dialogs.h"
#include "services/sync/vocabulary/cloud_codes.h"
#include "ui_kit/theme.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace manager::views {

// The direction comes from the application, not from any one widget.
QString uiDirected(const QString& text) {
    return core::inDirection(text, qApp->layoutDirection());
}

QColor presenceColor(Presence presence) {
    switch (presence) {
        case Presence::online: return ui::colors::kGreen;
        case Presence::idle: return ui::colors::kAmber;
        case Presence::offline: return ui::colors::kRed;
        case Presence::never: break;
    }
    return ui::colors::kGrey;
}

// Online gives the branch and the online label alone. Other states add their label and, when a
// beat has ever come (lastSeen of 1 or more), the age of that beat; a lastSeen of 0 shows no age.
QString DeviceMiniCard::presenceLine(const DeviceView& d, qint64 nowMs) {
    const Presence p = d.presence(nowMs);
    QString line = d.branch() + QStringLiteral(" · ");
    if (p == Presence::online) return line + i18n::tr(QStringLiteral("أونلاين"));
    line += presenceLabel(p);
    if (d.lastSeen() >= 1) line += u' ' + cloud::ago(nowMs - d.lastSeen());
    return line;
}

DeviceMiniCard::DeviceMiniCard(const DeviceView& d, qint64 nowMs, const QString& today, std::function<void()> onTap,
                               QWidget* parent)
    : MCard(nullptr, parent, 12, std::move(onTap)) {
    setObjectName(QStringLiteral("deviceCard_") + d.id());
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    // The 44 px holder is larger than the 40 px icon so the dot fits on it, at y 34 and x 34, or x
    // 0 in right-to-left layouts: bottom right, or bottom left.
    auto* avatar = new QWidget(this);
    avatar->setFixedSize(44, 44);
    _avatar = new RoundIcon(QStringLiteral("pos"), ui::colors::kGrey, 40, avatar, true);
    _dot = new Dot(ui::colors::kGrey, false, 5, avatar);
    _dot->move(layoutDirection() == Qt::RightToLeft ? 0 : 34, 34);
    row->addWidget(avatar, 0, Qt::AlignTop);
    auto* info = new QVBoxLayout();
    info->setSpacing(2);
    _name = plainLabel(QString(), this, 0, true);
    _name->setObjectName(QStringLiteral("cardName"));
    info->addWidget(_name);
    _presence = plainLabel(QString(), this, 8);
    _presence->setObjectName(QStringLiteral("cardPresence"));
    ui::setTone(_presence, QStringLiteral("muted"));
    info->addWidget(_presence);
    _shift = plainLabel(QString(), this, 8);
    _shift->setObjectName(QStringLiteral("cardShift"));
    ui::setTone(_shift, QStringLiteral("muted"));
    info->addWidget(_shift);
    row->addLayout(info, 1);
    auto* figures = new QVBoxLayout();
    _net = plainLabel(QString(), this, 0, true);
    _net->setObjectName(QStringLiteral("cardNet"));
    _net->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    figures->addWidget(_net);
    _count = plainLabel(QString(), this, 8);
    _count->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    ui::setTone(_count, QStringLiteral("muted"));
    figures->addWidget(_count);
    row->addLayout(figures);
    // Relies on MCard having given the card a vertical layout.
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    // Every label lets presses through, so a tap on any text lands on the card itself.
    for (QLabel* l : findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    setDevice(d, nowMs, today);
}

void DeviceMiniCard::setDevice(const DeviceView& d, qint64 nowMs, const QString& today) {
    const Presence p = d.presence(nowMs);
    const QColor colour = presenceColor(p);
    // A locked computer shows a lock instead of the terminal glyph; both take the presence colour,
    // and only an online one pulses.
    _avatar->set(d.locked() ? QStringLiteral("lock") : QStringLiteral("pos"), colour);
    _dot->setColor(colour);
    _dot->setPulse(p == Presence::online);
    setIfChanged(_name, uiDirected(d.name()));
    setIfChanged(_presence, uiDirected(presenceLine(d, nowMs)));
    // With no open shift the line is one fixed translated text; otherwise the template gets the
    // cashier and the opening time, formatted from epoch milliseconds.
    const std::optional<cloud::OpenShiftDoc>& sh = d.shift();
    // The cashier's name isolated: an Arabic name in the English line keeps "'s shift" after it.
    setIfChanged(_shift, uiDirected(!sh ? i18n::tr(QStringLiteral("مفيش وردية مفتوحة"))
                                        : i18n::trf(QStringLiteral("وردية {0} · من {1}"),
                                                    {core::isolated(sh->cashier),
                                                     core::isolated(core::fmtTime(QDateTime::fromMSecsSinceEpoch(sh->openedAt)))})));
    // Today's figures are the day named by the caller's today key, so every card built with the
    // same key shows the same date.
    const cloud::DayDoc td = d.todayAs(today);
    setIfChanged(_net, money(td.net));
    setIfChanged(_count, i18n::trf(QStringLiteral("{0} فاتورة"), {td.salesCount}));
}

}  // namespace manager::views
