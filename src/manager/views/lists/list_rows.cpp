/*
 * Turns each ListRow into a ui::CardRow made of a glyph, a badge colour, start lines (a title,
 * then muted details) and end lines (a coloured figure, then a muted note). _card switches on the
 * model's kind and reads the record through that kind's accessor. It names the computer by its
 * mirror name, falling back to its id. For expiry rows it counts days from the manager's local
 * today. card() and data() both build the card afresh on every call and keep nothing, so each
 * paint reflects the mirror and the date as they are then.
 */
#include "manager/views/lists/list_rows.h"

#include "core/dates.h"
#include "core/i18n.h"
#include "core/money.h"
#include "manager/logic/hub/hub.h"
#include "ui_kit/theme.h"

#include <QDateTime>

namespace manager::views {

namespace {

// The closed shift's badge, lighter than the muted text.
const QColor kPaleGrey(0x94, 0xA3, 0xB8);

// Every kind uses these three line styles: a bold title in the default colour, a grey non-bold
// line at size 9, and a bold figure with an optional colour.
ui::CardLine title(const QString& text) { return {text, {}, true}; }
ui::CardLine muted(const QString& text) { return {text, ui::colors::kGrey, false, 9}; }
ui::CardLine figure(const QString& text, const QColor& color = {}) { return {text, color, true}; }

}  // namespace

ListRowsModel::ListRowsModel(const MgrData& mgr, ListKind kind, QObject* parent)
    : RecordsModel(parent), _mgr(mgr), _kind(kind) {}

ui::CardRow ListRowsModel::card(int row) const {
    // recordAt gives null for a row outside the model, which yields an empty card.
    const ListRow* r = recordAt(index(row));
    return r ? _card(*r) : ui::CardRow{};
}

QVariant ListRowsModel::data(const QModelIndex& index, int role) const {
    const ListRow* r = recordAt(index);
    if (!r) return {};
    if (role == ui::kCardRowRole) return QVariant::fromValue(_card(*r));
    // The display text is the first start line's text; value(0) gives an empty line when a card
    // has none.
    if (role == Qt::DisplayRole) return _card(*r).start.value(0).text;
    return {};
}

ui::CardRow ListRowsModel::_card(const ListRow& r) const {
    const std::optional<DeviceView> d = _mgr.mirror().device(r.dev);
    // An unknown computer, or one whose mirror name is empty, is shown by its raw id.
    const QString device = d && !d->name().isEmpty() ? d->name() : r.dev;
    ui::CardRow c;
    switch (_kind) {
        case ListKind::shifts: {
            const cloud::ShiftDoc e = r.shift();
            // A closedAt of zero marks a shift that is still open.
            const bool open = e.closedAt == 0;
            c.glyph = open ? QStringLiteral("○") : QStringLiteral("●");
            c.badge = open ? ui::colors::kBrand : kPaleGrey;
            c.start.append(title(e.cashier + QStringLiteral(" · ") + device));
            // The line shows the opening date and time, then either an open marker or an arrow and
            // the closing time only.
            c.start.append(muted(core::fmtDateTimeMs(e.openedAt) +
                                 (open ? i18n::tr(" — مفتوحة")
                                       : QStringLiteral(" ← ") + core::fmtTime(QDateTime::fromMSecsSinceEpoch(e.closedAt)))));
            if (!e.note.isEmpty()) c.start.append(muted(e.note));
            // An open shift has no end column, because its variance and expected cash only count
            // once it is closed.
            if (!open) {
                const qint64 va = e.variance;
                // The sign picks the wording: zero is green, a negative variance such as −50 is
                // shown as a shortfall of 50 in red, and a positive one is shown as a surplus in
                // the info colour.
                c.end.append(va == 0  ? figure(i18n::tr("مظبوط"), ui::colors::kGreen)
                             : va < 0 ? figure(i18n::tr("عجز") + u' ' + core::fmtMoneyShort(-va), ui::colors::kRed)
                                      : figure(i18n::tr("زيادة") + u' ' + core::fmtMoneyShort(va), ui::colors::kInfo));
                c.end.append(muted(i18n::trf(QStringLiteral("متوقع {0}"), {core::fmtMoneyShort(e.expectedCash)})));
            }
            break;
        }
        case ListKind::debtors: {
            const cloud::DebtorDoc e = r.debtor();
            // left(1) takes one UTF-16 unit of the name, and an empty name leaves the glyph empty.
            c.glyph = e.name.left(1);
            c.badge = ui::colors::kBrand;
            c.start.append(title(e.name));
            c.start.append(muted(e.phone + QStringLiteral(" · ") + device));
            // The balance turns red only when overLimit says so for this balance and limit;
            // otherwise it uses a default QColor.
            c.end.append(figure(i18n::trf(QStringLiteral("{0} ج"), {core::fmtMoneyShort(e.balance)}),
                                overLimit(e.balance, e.limit) ? ui::colors::kRed : QColor()));
            // The limit line is shown only for a limit above zero.
            if (e.limit > 0) c.end.append(muted(i18n::trf(QStringLiteral("الحد {0}"), {core::fmtMoneyShort(e.limit)})));
            break;
        }
        case ListKind::expiry: {
            const cloud::ExpiryDoc e = r.expiry();
            // The same day count drives the badge colour, the figure colour and the text: below 0
            // means past, 0 means today, and 3 reads as three days left.
            const qint64 days = daysLeft(_mgr.localNow().date(), e.expiresAt);
            const QColor color = expiryColor(days);
            c.glyph = QStringLiteral("!");
            c.badge = color;
            c.start.append(title(e.name));
            c.start.append(muted(i18n::trf(QStringLiteral("الكمية {0} · {1}"), {core::fmtQty(e.qty, e.weighted), device})));
            c.end.append(figure(days < 0    ? i18n::tr("خلصت")
                                : days == 0 ? i18n::tr("النهارده")
                                            : i18n::trf(QStringLiteral("فاضل {0} يوم"), {days}),
                                color));
            c.end.append(muted(core::fmtDate(QDateTime::fromMSecsSinceEpoch(e.expiresAt))));
            break;
        }
        case ListKind::expenses: {
            const cloud::ExpenseDoc e = r.expense();
            c.glyph = QStringLiteral("#");
            c.badge = ui::colors::kBrand;
            c.start.append(title(e.category));
            // Time, user and computer are always joined; the note is appended only when it is not
            // empty.
            QString line = core::fmtDateTimeMs(e.ts) + QStringLiteral(" · ") + e.user + QStringLiteral(" · ") + device;
            if (!e.note.isEmpty()) line += QStringLiteral(" · ") + e.note;
            c.start.append(muted(line));
            c.end.append(figure(i18n::trf(QStringLiteral("{0} ج"), {core::fmtMoneyShort(e.amount)})));
            break;
        }
    }
    return c;
}

}  // namespace manager::views
