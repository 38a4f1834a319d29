#include "ui/customers/ledger_view.h"

#include "core/constants.h"
#include "core/i18n.h"
#include "core/money.h"
#include "ui/theme.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace ui {
namespace {

class LedgerDelegate final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), 58};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* model = static_cast<const LedgerModel*>(index.model());
        const data::LedgerEntry& e = model->entryAt(index.row());
        const Theme& theme = TovraTheme::current();
        const bool rtl = option.direction == Qt::RightToLeft;
        const QRect r = option.rect.adjusted(0, 3, 0, -3);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(theme.line, 1));
        p->setBrush(theme.surface);
        p->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);

        const bool up = e.amount > 0;
        const QColor tone = up ? colors::kRed : colors::kGreen;
        const QRect inner = r.adjusted(14, 6, -14, -6);
        const int arrowW = 22;
        QRect arrowBox = rtl ? QRect(inner.right() - arrowW, inner.top(), arrowW, inner.height())
                             : QRect(inner.left(), inner.top(), arrowW, inner.height());
        QFont f(kFontFamily);
        f.setPixelSize(18);
        f.setBold(true);
        p->setFont(f);
        p->setPen(tone);
        p->drawText(arrowBox, Qt::AlignCenter, up ? QStringLiteral("↑") : QStringLiteral("↓"));

        const QString amount = core::fmtMoney(e.amount, true);
        f.setPixelSize(15);
        f.setWeight(QFont::ExtraBold);
        p->setFont(f);
        const int amountW = QFontMetrics(f).horizontalAdvance(amount) + 4;
        QRect amountBox = rtl ? QRect(inner.left(), inner.top(), amountW, inner.height())
                              : QRect(inner.right() - amountW, inner.top(), amountW, inner.height());
        // Amounts read left to right in either language.
        p->setLayoutDirection(Qt::LeftToRight);
        p->drawText(amountBox, Qt::AlignVCenter | Qt::AlignLeft, amount);
        p->setLayoutDirection(option.direction);

        QRect text = inner.adjusted(rtl ? amountW + 8 : arrowW + 8, 0, rtl ? -(arrowW + 8) : -(amountW + 8), 0);
        const Qt::Alignment side = (rtl ? Qt::AlignRight : Qt::AlignLeft);
        f.setPixelSize(14);
        f.setWeight(QFont::Bold);
        p->setFont(f);
        p->setPen(theme.text);
        const QString title = ledgerKindLabel(e.kind) + QStringLiteral(" ") + e.ref;
        p->drawText(text.adjusted(0, 0, 0, -text.height() / 2), side | Qt::AlignBottom,
                    QFontMetrics(f).elidedText(title, Qt::ElideRight, text.width()));
        f.setPixelSize(12);
        f.setWeight(QFont::Normal);
        p->setFont(f);
        p->setPen(colors::kGrey);
        p->drawText(text.adjusted(0, text.height() / 2 + 2, 0, 0), side | Qt::AlignTop, core::fmtDateTimeMs(e.ts));
        p->restore();
    }
};

}  // namespace

QString ledgerKindLabel(const QString& kind) {
    static const core::LabelMap kinds{
        {QStringLiteral("sale_credit"), QStringLiteral("فاتورة آجل")},
        {QStringLiteral("payment"), QStringLiteral("سداد")},
        {QStringLiteral("return_credit"), QStringLiteral("مرتجع")},
        {QStringLiteral("void_credit"), QStringLiteral("إلغاء فاتورة")},
        {QStringLiteral("adjust"), QStringLiteral("تسوية")},
    };
    return kinds.contains(kind) ? i18n::tr(kinds.value(kind)) : kind;
}

void LedgerModel::setEntries(QList<data::LedgerEntry> entries) {
    beginResetModel();
    _entries = std::move(entries);
    endResetModel();
}

QVariant LedgerModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= _entries.size()) return {};
    const data::LedgerEntry& e = entryAt(index.row());
    if (role == Qt::DisplayRole) return ledgerKindLabel(e.kind) + QStringLiteral(" ") + e.ref;
    if (role == Qt::UserRole) return e.amount;
    return {};
}

LedgerView::LedgerView(QWidget* parent) : QListView(parent), _model(new LedgerModel(this)) {
    setObjectName(QStringLiteral("ledgerView"));
    setModel(_model);
    setItemDelegate(new LedgerDelegate(this));
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    viewport()->setAutoFillBackground(false);
}

}  // namespace ui
