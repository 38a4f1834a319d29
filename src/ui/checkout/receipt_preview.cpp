#include "ui/checkout/receipt_preview.h"

#include "core/i18n.h"
#include "core/money.h"
#include "ui/dialogs/dialog_wait.h"
#include "ui/guarded.h"
#include "ui/theme.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/views.h"

#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

using i18n::tr;
using i18n::trf;

namespace {

// The receipt is drawn at the printer's dots (576 across on 80 mm); on screen it is shown at
// about the width of the paper in the hand.
constexpr int kImageWidth = 340;
constexpr int kImageHeight = 430;

}  // namespace

ReceiptPreviewDialog::ReceiptPreviewDialog(data::Sale sale, const QByteArray& png, ShareReceipt share,
                                           QWidget* parent)
    : QDialog(parent), _sale(std::move(sale)), _share(std::move(share)) {
    setObjectName(QStringLiteral("receiptPreview"));
    setModal(true);
    setWindowTitle(i18n::tr(QStringLiteral("تم البيع")));

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(22, 16, 22, 16);
    col->setSpacing(8);
    auto* title = new QLabel(i18n::tr(QStringLiteral("تم البيع")), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setFont(QFont(kFontFamily, 18, QFont::ExtraBold));
    title->setStyleSheet(themed(QStringLiteral("color: {success};")));
    col->addWidget(title);
    // The number reads left to right inside the sentence, whatever the screen's direction.
    const QString no = QStringLiteral("\u2066") + _sale.no + QStringLiteral("\u2069");
    auto* number = new QLabel(trf(QStringLiteral("فاتورة رقم {0}"), {no}), this);
    number->setObjectName(QStringLiteral("receiptNo"));
    number->setTextFormat(Qt::PlainText);
    col->addWidget(number);

    auto* total = new KV(i18n::tr(QStringLiteral("الإجمالي")), core::fmtMoney(_sale.total), true);
    total->setObjectName(QStringLiteral("receiptTotal"));
    col->addWidget(total);
    // What the customer handed over: the cash payment carries the whole cash, change included.
    qint64 handed = 0;
    for (const data::Payment& p : _sale.payments) handed += p.amount;
    auto* paid = new KV(i18n::tr(QStringLiteral("المدفوع")), core::fmtMoney(handed));
    paid->setObjectName(QStringLiteral("receiptPaid"));
    col->addWidget(paid);
    auto* change = new KV(i18n::tr(QStringLiteral("الباقي للعميل")), core::fmtMoney(_sale.change), true,
                          _sale.change > 0 ? colors::kGreen : QColor());
    change->setObjectName(QStringLiteral("receiptChange"));
    col->addWidget(change);

    auto* image = new QLabel();
    image->setObjectName(QStringLiteral("receiptImage"));
    image->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    const QImage receipt = QImage::fromData(png, "PNG");
    if (!receipt.isNull())
        image->setPixmap(QPixmap::fromImage(receipt.width() > kImageWidth
                                                ? receipt.scaledToWidth(kImageWidth, Qt::SmoothTransformation)
                                                : receipt));
    image->setStyleSheet(themed(QStringLiteral("background: {paper};")));
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("receiptScroll"));
    scroll->setWidget(image);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedWidth(kImageWidth + 24);
    scroll->setMaximumHeight(kImageHeight);
    scroll->setMinimumHeight(qMin(kImageHeight, image->sizeHint().height() + 4));
    scroll->setStyleSheet(themed(QStringLiteral("QScrollArea { border: 1px solid {paperEdge}; background: {paper}; }")));
    col->addWidget(scroll, 1, Qt::AlignHCenter);

    // Buttons in the order print, without printing, share; none takes Enter by itself: the
    // keys are the dialog's own.
    auto* row = new QHBoxLayout();
    auto addButton = [&](const QString& text, const QString& name, const QString& kind) {
        auto* b = new QPushButton(i18n::tr(text), this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->setDefault(false);
        setButtonKind(b, kind);
        row->addWidget(b);
        return b;
    };
    QPushButton* print =
        addButton(QStringLiteral("طباعة  (Enter)"), QStringLiteral("printButton"), QStringLiteral("filled"));
    QPushButton* skip = addButton(QStringLiteral("من غير طباعة  (Esc)"), QStringLiteral("skipButton"),
                                  QStringLiteral("outlined"));
    connect(print, &QPushButton::clicked, this, &QDialog::accept);
    connect(skip, &QPushButton::clicked, this, &QDialog::reject);
    if (_share) {
        _shareButton =
            addButton(QStringLiteral("مشاركة"), QStringLiteral("shareButton"), QStringLiteral("text"));
        connect(_shareButton, &QPushButton::clicked, this, [this] { this->share(); });
    }
    row->addStretch();
    col->addLayout(row);
    print->setFocus();
}

void ReceiptPreviewDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_F12:
            event->accept();
            accept();
            return;
        case Qt::Key_Escape:
        case Qt::Key_F11:
            event->accept();
            reject();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

void ReceiptPreviewDialog::share() {
    if (!_share || !_shareButton->isEnabled()) return;
    runGuarded(runShare());
}

QCoro::Task<> ReceiptPreviewDialog::runShare() {
    QPointer<ReceiptPreviewDialog> self = this;
    _shareButton->setEnabled(false);
    // The sale copied before the wait: the dialog may be gone when the share answers.
    const data::Sale sale = _sale;
    const print::PrintResult result = co_await _share(sale);
    if (!self) co_return;
    _shareButton->setEnabled(true);
    if (result.isError()) toast(this, result.message, true);
}

QCoro::Task<bool> showReceiptPreview(QWidget* context, data::Sale sale, QByteArray png, ShareReceipt share) {
    auto* dialog = new ReceiptPreviewDialog(std::move(sale), png, std::move(share),
                                            context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    const int result = co_await waitForDialog(dialog);
    co_return result == QDialog::Accepted;
}

}  // namespace ui
