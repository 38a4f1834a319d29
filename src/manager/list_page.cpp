/*
 * Builds the page for one list kind. The constructor adds a refresh action that forces a fresh
 * read, draws an empty frame, and starts the first load on the next turn of the event loop. load
 * reads the kind's node from each chosen computer in turn, merges all rows, sorts them with
 * sortRows and redraws. _rebuild throws away the whole content widget and builds a new one: a
 * summary card from listSummary, then either an empty state or one card per row. _row draws each
 * card, and its layout depends on the kind.
 */
#include "manager/list_page.h"

#include "core/dates.h"
#include "core/i18n.h"
#include "core/money.h"
#include "manager/views.h"
#include "ui_kit/theme.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace manager {

namespace {

const QColor kRed(0xDC, 0x26, 0x26);
const QColor kGreen(0x16, 0xA3, 0x4A);
const QColor kBlue(0x25, 0x63, 0xEB);
const QColor kGrey(0x94, 0xA3, 0xB8);

// Takes a plainLabel and recolours it through a style sheet. The label is bold unless the caller
// says otherwise.
QLabel* colored(const QString& text, QWidget* parent, const QColor& color, bool bold = true, int size = 0) {
    QLabel* l = plainLabel(text, parent, size, bold);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return l;
}

QLabel* muted(const QString& text, QWidget* parent) {
    QLabel* l = plainLabel(text, parent, 9);
    ui::setTone(l, QStringLiteral("muted"));
    return l;
}

// A round badge holding a glyph in a colour on its 12 % tint.
QLabel* badge(const QString& glyph, const QColor& color, QWidget* parent) {
    auto* l = new QLabel(glyph, parent);
    l->setFixedSize(40, 40);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 20px; font-size: 16px;")
                         .arg(color.name(), ui::rgba(color, 0.12)));
    return l;
}

}  // namespace

// Refresh calls load(true) so the cached copies are skipped. _rebuild draws the frame before any
// data exists. The zero-delay timer makes the first read begin only after the constructor has
// returned.
ListPage::ListPage(MgrData& mgr, const QString& kind, QWidget* parent)
    : PickedDevicePage(mgr, titleOf(listKindOf(kind)), QStringLiteral("listPage"), 8, parent), _kind(listKindOf(kind)) {
    auto* refresh = _bar->addAction(QStringLiteral("⟳"), i18n::tr("تحديث"), QStringLiteral("listRefresh"));
    connect(refresh, &QToolButton::clicked, this, [this] { load(true); });
    _rebuild();
    QTimer::singleShot(0, this, [this] { load(); });
}

QString ListPage::title() const { return titleOf(_kind); }

// Every kind gets a title. expenses breaks out of the switch and reaches the final return, and so
// does any value outside the four enumerators.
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
    // The page may be closed while a read is being awaited. self then turns null, and each
    // resumption checks it before touching any member.
    QPointer<ListPage> self(this);
    setBusy(true);
    // This redraw happens with busy set. The previous rows stay on screen, and the empty state is
    // held back until the reads finish.
    _rebuild();
    const QStringList devs = chosen();
    QList<ListRow> rows;
    for (const QString& dev : devs) {
        try {
            mireld::ValueMap entries;
            switch (_kind) {
                // Computers are read one after another, not at once. force is passed through so
                // the hub reads again instead of answering from its cache.
                case ListKind::shifts: entries = co_await _mgr.reads().shifts(dev, force); break;
                case ListKind::debtors: entries = co_await _mgr.reads().debtors(dev, force); break;
                case ListKind::expiry: entries = co_await _mgr.reads().expiry(dev, force); break;
                case ListKind::expenses: entries = co_await _mgr.reads().expenses(dev, force); break;
            }
            if (!self) co_return;
            for (const auto& e : entries) rows.append(ListRow{dev, asMap(e.value)});
        } catch (const std::exception&) {
            if (!self) co_return;  // a computer that cannot be read adds nothing
        }
    }
    // Rows from all computers are merged before sorting. The final order is therefore sortRows'
    // order across every computer, not a per-computer grouping.
    sortRows(_kind, rows);
    _rows = rows;
    setBusy(false);
    _rebuild();
}

void ListPage::_rebuild() {
    // Every rebuild replaces the whole content widget. The old one is taken out of the layout and
    // handed to deleteLater, so it is destroyed on a later turn of the loop.
    if (_content) {
        _col->removeWidget(_content);
        _content->deleteLater();
    }
    _content = new QWidget();
    auto* col = new QVBoxLayout(_content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    const qint64 sum = listSummary(_kind, _rows);
    QString label;
    switch (_kind) {
        case ListKind::shifts: label = i18n::tr("صافي فروق الدرج"); break;
        case ListKind::debtors: label = i18n::tr("إجمالي الآجل"); break;
        case ListKind::expiry: label = i18n::tr("دفعات قربت تخلص أو خلصت"); break;
        case ListKind::expenses: label = i18n::tr("إجمالي المصروفات"); break;
    }
    auto* summary = new QWidget();
    auto* sh = new QHBoxLayout(summary);
    sh->setContentsMargins(0, 0, 0, 0);
    sh->addWidget(plainLabel(label, summary, 0, true), 1);
    // For expiry the summary is a count and is shown as a bare number. For the other kinds it is
    // an amount, shown through fmtMoneyShort with the currency suffix.
    const QString value = _kind == ListKind::expiry ? QString::number(sum)
                                                    : i18n::trf(QStringLiteral("{0} ج"), {core::fmtMoneyShort(sum)});
    // A negative total is drawn red, for example shift variances that add up below zero. Any other
    // total stays plain. Both are drawn at size 16.
    QLabel* v = sum < 0 ? colored(value, summary, kRed, true, 16) : plainLabel(value, summary, 16, true);
    v->setObjectName(QStringLiteral("listSummary"));
    sh->addWidget(v);
    col->addWidget(new MCard(summary, _content, 14));
    // The empty state appears only when loading has ended with no rows. While the page is busy, an
    // empty list shows just the summary card.
    if (_rows.isEmpty() && !busy()) {
        col->addWidget(new EmptyState(QStringLiteral("∅"), i18n::tr("مفيش بيانات"), std::nullopt, nullptr, _content));
    } else {
        for (const ListRow& r : _rows) col->addWidget(_row(r, _content));
    }
    col->addStretch();
    _col->addWidget(_content);
}

QWidget* ListPage::_row(const ListRow& r, QWidget* parent) const {
    // The row names its computer by the mirror's device name. It falls back to the raw key when
    // the device is not listed or has an empty name.
    const std::optional<DeviceView> d = _mgr.mirror().device(r.dev);
    const QString device = d && !d->name().isEmpty() ? d->name() : r.dev;
    auto* box = new QWidget();
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    auto* text = new QVBoxLayout();
    auto* end = new QVBoxLayout();
    end->setAlignment(Qt::AlignVCenter);
    switch (_kind) {
        case ListKind::shifts: {
            const cloud::ShiftDoc e = r.shift();
            // A closedAt of 0 marks a shift that is still open. It gets the hollow brand-coloured
            // badge and an "open" note, and no drawer figures are shown.
            const bool open = e.closedAt == 0;
            h->addWidget(badge(open ? QStringLiteral("○") : QStringLiteral("●"), open ? ui::colors::kBrand : kGrey, box));
            text->addWidget(plainLabel(e.cashier + QStringLiteral(" · ") + device, box, 0, true));
            const QString when = core::fmtDateTimeMs(e.openedAt) +
                                 (open ? i18n::tr(" — مفتوحة")
                                       : QStringLiteral(" ← ") + core::fmtTime(QDateTime::fromMSecsSinceEpoch(e.closedAt)));
            text->addWidget(muted(when, box));
            if (!e.note.isEmpty()) text->addWidget(muted(e.note, box));
            if (!open) {
                const qint64 va = e.variance;
                // The sign of the variance picks the label and colour: 0 is green, a negative
                // value is red, and a positive value is blue. A negative value shows its absolute
                // amount, so -500 shows 500. The expected cash is listed under it.
                QLabel* diff = va == 0  ? colored(i18n::tr("مظبوط"), box, kGreen)
                               : va < 0 ? colored(i18n::tr("عجز") + u' ' + core::fmtMoneyShort(-va), box, kRed)
                                        : colored(i18n::tr("زيادة") + u' ' + core::fmtMoneyShort(va), box, kBlue);
                diff->setObjectName(QStringLiteral("shiftDiff"));
                end->addWidget(diff);
                end->addWidget(muted(i18n::trf(QStringLiteral("متوقع {0}"), {core::fmtMoneyShort(e.expectedCash)}), box));
            }
            break;
        }
        case ListKind::debtors: {
            const cloud::DebtorDoc e = r.debtor();
            // The badge holds the first character of the name. An empty name leaves the badge
            // blank.
            h->addWidget(badge(e.name.left(1), ui::colors::kBrand, box));
            text->addWidget(plainLabel(e.name, box, 0, true));
            text->addWidget(muted(e.phone + QStringLiteral(" · ") + device, box));
            const QString owed = i18n::trf(QStringLiteral("{0} ج"), {core::fmtMoneyShort(e.balance)});
            // overLimit decides whether the balance is drawn red. The limit line appears only when
            // the limit is positive.
            QLabel* amount = overLimit(e.balance, e.limit) ? colored(owed, box, kRed) : plainLabel(owed, box, 0, true);
            amount->setObjectName(QStringLiteral("debtorOwed"));
            end->addWidget(amount);
            if (e.limit > 0) end->addWidget(muted(i18n::trf(QStringLiteral("الحد {0}"), {core::fmtMoneyShort(e.limit)}), box));
            break;
        }
        case ListKind::expiry: {
            const cloud::ExpiryDoc e = r.expiry();
            // Days are counted from this phone's own local date. Below 0 the batch has expired, 0
            // means today, and otherwise the count is shown (3 gives "3 days left"). expiryColor
            // picks the colour of both the badge and the state label from the same count.
            const QDate today = _mgr.localNow().date();
            const qint64 days = daysLeft(today, e.expiresAt);
            const QColor color = expiryColor(days);
            h->addWidget(badge(QStringLiteral("!"), color, box));
            text->addWidget(plainLabel(e.name, box, 0, true));
            text->addWidget(muted(i18n::trf(QStringLiteral("الكمية {0} · {1}"), {core::fmtQty(e.qty, e.weighted), device}), box));
            const QString left = days < 0    ? i18n::tr("خلصت")
                                 : days == 0 ? i18n::tr("النهارده")
                                             : i18n::trf(QStringLiteral("فاضل {0} يوم"), {days});
            QLabel* state = colored(left, box, color);
            state->setObjectName(QStringLiteral("expiryLeft"));
            end->addWidget(state);
            end->addWidget(muted(core::fmtDate(QDateTime::fromMSecsSinceEpoch(e.expiresAt)), box));
            break;
        }
        case ListKind::expenses: {
            const cloud::ExpenseDoc e = r.expense();
            h->addWidget(badge(QStringLiteral("#"), ui::colors::kBrand, box));
            text->addWidget(plainLabel(e.category, box, 0, true));
            QString line = core::fmtDateTimeMs(e.ts) + QStringLiteral(" · ") + e.user + QStringLiteral(" · ") + device;
            // Time, user and computer always appear on the line. The note is appended only when it
            // is not empty.
            if (!e.note.isEmpty()) line += QStringLiteral(" · ") + e.note;
            text->addWidget(muted(line, box));
            end->addWidget(plainLabel(i18n::trf(QStringLiteral("{0} ج"), {core::fmtMoneyShort(e.amount)}), box, 0, true));
            break;
        }
    }
    h->addLayout(text, 1);
    h->addLayout(end);
    return new MCard(box, parent, 12);
}

}  // namespace manager
