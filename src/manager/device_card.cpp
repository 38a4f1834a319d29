/*
 * Builds the tappable card for one shop computer. It shows an icon coloured by presence with a
 * status dot, the name, a presence line, the open shift, and today's net and invoice count. Each
 * text line passes through uiDirected, so a name that mixes Arabic and Latin keeps the interface's
 * reading direction. presenceColor and presenceLine read the same Presence that DeviceView works
 * out from the nowMs the caller passes. Figures count only for the day key the caller gives, so a
 * summary left from an earlier day shows zero.
 */
#include "manager/device_card.h"

#include "core/dates.h"
#include "core/i18n.h"
#include "manager/dashboard_charts.h"
#include "manager/mgr_dialogs.h"
#include "manager/mgr_values.h"
#include "services/sync/cloud_codes.h"
#include "ui/theme.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace manager {

// Adding a right-to-left mark (U+200F) or left-to-right mark (U+200E), chosen by the application's
// layout direction, makes the label start in that direction. A Latin device name in an Arabic
// interface therefore still lines up with the Arabic text.
QString uiDirected(const QString& text) {
    return (qApp->layoutDirection() == Qt::RightToLeft ? QChar(0x200F) : QChar(0x200E)) + text;
}

// Only the three reporting states have their own colour; a computer that never reported falls
// through to the grey return.
QColor presenceColor(Presence presence) {
    switch (presence) {
        case Presence::online: return ui::colors::kGreen;
        case Presence::idle: return ui::colors::kAmber;
        case Presence::offline: return ui::colors::kRed;
        case Presence::never: break;
    }
    return ui::colors::kGrey;
}

// Example: branch A and online gives "A · " plus the online text, with no age. Idle with lastSeen
// 1000 and nowMs 301000 gives the idle label, then the 300000 ms age as cloud::ago renders it. A
// lastSeen below 1 adds no age, since there is no report to measure from.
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
    // Presence is read once and drives both the colour and the online flag passed to Dot.
    const Presence p = d.presence(nowMs);
    const QColor colour = presenceColor(p);
    auto* row = new QHBoxLayout();
    row->setSpacing(10);
    auto* avatar = new QWidget(this);
    avatar->setFixedSize(44, 44);
    // A locked computer shows the lock icon, any other the point-of-sale icon, both in the
    // presence colour.
    new RoundIcon(d.locked() ? QStringLiteral("lock") : QStringLiteral("pos"), colour, 40, avatar, true);
    auto* dot = new Dot(colour, p == Presence::online, 5, avatar);
    // Child positions are absolute, so the dot goes to x 0 in right-to-left and x 34 in
    // left-to-right, always at the bottom of the 44-pixel avatar box.
    dot->move(layoutDirection() == Qt::RightToLeft ? 0 : 34, 34);
    row->addWidget(avatar, 0, Qt::AlignTop);
    auto* info = new QVBoxLayout();
    info->setSpacing(2);
    auto* name = plainLabel(uiDirected(d.name()), this, 0, true);
    name->setObjectName(QStringLiteral("cardName"));
    info->addWidget(name);
    auto* presence = plainLabel(uiDirected(presenceLine(d, nowMs)), this, 8);
    presence->setObjectName(QStringLiteral("cardPresence"));
    ui::setTone(presence, QStringLiteral("muted"));
    info->addWidget(presence);
    // An empty shift map means no shift is open. Otherwise key c fills the first slot, and key o,
    // taken as epoch milliseconds, gives the opening time.
    const mireld::ValueMap sh = d.shift();
    auto* shift = plainLabel(uiDirected(
        sh.isEmpty() ? i18n::tr(QStringLiteral("مفيش وردية مفتوحة"))
                     : i18n::trf(QStringLiteral("وردية {0} · من {1}"),
                                 {asStr(sh.value(u"c")), core::fmtTime(QDateTime::fromMSecsSinceEpoch(asInt(sh.value(u"o"))))})),
        this, 8);
    shift->setObjectName(QStringLiteral("cardShift"));
    ui::setTone(shift, QStringLiteral("muted"));
    info->addWidget(shift);
    row->addLayout(info, 1);
    auto* figures = new QVBoxLayout();
    // todayVal returns 0 unless the live summary is of the given day, so a computer that has not
    // reported since midnight shows zero, not yesterday's net.
    auto* net = plainLabel(money(d.todayVal(QStringLiteral("net"), today)), this, 0, true);
    net->setObjectName(QStringLiteral("cardNet"));
    net->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    figures->addWidget(net);
    auto* count = plainLabel(i18n::trf(QStringLiteral("{0} فاتورة"), {d.todayVal(QStringLiteral("n"), today)}), this, 8);
    count->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    ui::setTone(count, QStringLiteral("muted"));
    figures->addWidget(count);
    row->addLayout(figures);
    // This relies on the MCard base having installed a QVBoxLayout on the card.
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
    // Presses on any text pass through to the card, so the whole card answers onTap.
    for (QLabel* l : findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
}

}  // namespace manager
