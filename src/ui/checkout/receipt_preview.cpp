/*
 * Builds the dialog shown after a sale: the receipt image scaled into a scroll area, next to or
 * above a panel with the title, the invoice number, the total, the paid amount and change when
 * change was given, and the print, skip and share buttons. The constructor picks the narrow or
 * wide layout from the room size and then calls buildPanel, which creates _printButton; the
 * constructor focuses that button at the end. Print accepts and skip rejects, from their buttons
 * or their keys. share() runs runShare as a guarded coroutine, and showReceiptPreview opens the
 * dialog without blocking and turns its result into a bool.
 */
#include "ui/checkout/receipt_preview.h"

#include "core/i18n.h"
#include "core/money.h"
#include "ui_kit/dialog_wait.h"
#include "ui/guarded.h"
#include "ui/scanner/scan_guard.h"
#include "ui_kit/theme.h"
#include "ui_kit/glyph_icons.h"
#include "ui/widgets/toast.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

using i18n::tr;
using i18n::trf;

namespace {

// The card's inset around the receipt inside its column.
constexpr int kPreviewCardInset = 15;

// A filled green disc with a white tick: the sale went through.
class PreviewCheckMark final : public QWidget {
  public:
    // The fixed 72 by 72 box is the space the tick's hard-coded points in paintEvent are drawn in,
    // so a new size needs new points.
    explicit PreviewCheckMark(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("checkMark"));
        setFixedSize(72, 72);
    }

  protected:
    // The disc is inset by 2 pixels on each side so its antialiased rim is not clipped at the
    // widget's edge.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colors::kGreen);
        p.drawEllipse(rect().adjusted(2, 2, -2, -2));
        QPen pen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        QPainterPath tick;
        tick.moveTo(21, 37);
        tick.lineTo(31, 47);
        tick.lineTo(51, 26);
        p.drawPath(tick);
    }
};

// Three joined dots, the usual sign for sharing.
QIcon previewShareIcon(const QColor& color) {
    // The two lines are drawn before the three radius-5 dots, so the dots cover the line ends; the
    // pixmap starts transparent so only the strokes show on the button.
    QPixmap pm(36, 36);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 3));
    const QPointF a(27, 8), b(9, 18), c(27, 28);
    p.drawLine(a, b);
    p.drawLine(b, c);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    for (const QPointF& pt : {a, b, c}) p.drawEllipse(pt, 5, 5);
    return QIcon(pm);
}

// Plain text format keeps a sale number or amount containing markup characters from being read as
// rich text; extra may carry braced theme names such as {muted}, which go through themed with the
// rest of the style.
QLabel* previewText(const QString& s, int px, int weight, const QString& extra, QWidget* parent) {
    auto* l = new QLabel(s, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(themed(QStringLiteral("font-size: %1px; font-weight: %2; %3").arg(px).arg(weight).arg(extra)));
    return l;
}

// A label and an amount on one line; the amount reads left to right whatever the direction.
QWidget* previewAmountRow(const QString& name, const QString& label, qint64 amount, int labelPx, int amountPx,
                   const QString& labelStyle, QWidget* parent) {
    // The label stretches and the amount keeps its natural width at the row's end; U+2066 and
    // U+2069 isolate the amount, so its digits, separators and sign keep their order inside
    // right-to-left text.
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    auto* l = previewText(label, labelPx, 700, labelStyle, w);
    l->setObjectName(QStringLiteral("kvLabel"));
    auto* v = previewText(QStringLiteral("\u2066") + core::fmtMoney(amount) + QStringLiteral("\u2069"), amountPx, 800,
                   {}, w);
    v->setObjectName(QStringLiteral("kvValue"));
    v->setLayoutDirection(Qt::LeftToRight);
    row->addWidget(l, 1);
    row->addWidget(v);
    return w;
}

}  // namespace

ReceiptPreviewDialog::ReceiptPreviewDialog(data::Sale sale, const QByteArray& png, ShareReceipt share,
                                           QWidget* parent, QSize room)
    : QDialog(parent), _sale(std::move(sale)), _share(std::move(share)) {
    setObjectName(QStringLiteral("receiptPreview"));
    setModal(true);
    setWindowTitle(i18n::tr(QStringLiteral("تم البيع")));
    // The next customer's first scan comes while the cashier hands back the change: it answers
    // nothing here and is refused aloud, to be scanned again at the counter.
    scanGuard(this);
    // When no room is given, the fallback order is the parent's whole window, then the primary
    // screen's available area, then a fixed 1280 by 800.
    if (!room.isValid()) {
        if (parent)
            room = parent->window()->size();
        else if (QScreen* screen = QGuiApplication::primaryScreen())
            room = screen->availableSize();
        else
            room = QSize(1280, 800);
    }
    _narrow = room.width() < kNarrowBelow;
    setProperty("narrow", _narrow);
    // Integer percent of the room's height. For a room of 1280 by 800: maxHeight 736 and width
    // min(780, 1232) = 780, which is wide. For 400 by 700: maxHeight 644, width min(780, 384) =
    // 384 and the layout is narrow.
    const int maxHeight = room.height() * 92 / 100;
    const int width = qMin(kMaxWidth, room.width() - (_narrow ? 16 : 48));
    setMaximumSize(kMaxWidth, maxHeight);
    setStyleSheet(themed(QStringLiteral("QDialog#receiptPreview { border-radius: 16px; }")));

    // The receipt on a white card, as wide as its column; a tall receipt scrolls.
    const int column = _narrow ? width - 24 : kColumnWidth;
    // Wide: a column of 370 and an image 340 wide. For the narrow 384 example: a column of 360 and
    // an image 330 wide.
    const int imageWidth = column - 2 * kPreviewCardInset;
    auto* image = new QLabel();
    image->setObjectName(QStringLiteral("receiptImage"));
    image->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    image->setContentsMargins(kPreviewCardInset, kPreviewCardInset, kPreviewCardInset, kPreviewCardInset);
    const QImage receipt = QImage::fromData(png, "PNG");
    // An unreadable PNG leaves the label without a pixmap, so the paper-coloured frame shows
    // empty.
    if (!receipt.isNull())
        image->setPixmap(QPixmap::fromImage(receipt.scaledToWidth(imageWidth, Qt::SmoothTransformation)));
    image->setStyleSheet(themed(QStringLiteral("background: {paper};")));
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("receiptScroll"));
    scroll->setWidget(image);
    // A resizable widget lets the label fill the viewport's width; the horizontal bar is off
    // because the image is already scaled to the column.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(themed(
        QStringLiteral("QScrollArea { border: 1px solid {paperEdge}; border-radius: 10px; background: {paper}; }")));

    // Built before either layout because the constructor later focuses _printButton, which only
    // buildPanel assigns, and because the narrow height below depends on the panel's size hint.
    QWidget* panel = buildPanel();
    if (_narrow) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(10, 10, 10, 10);
        col->setSpacing(8);
        scroll->setMinimumWidth(column);
        col->addWidget(scroll, 1);
        col->addWidget(panel);
        // The panel keeps its height; the receipt takes what is left.
        const int left = maxHeight - 20 - 8 - panel->sizeHint().height();
        scroll->setMinimumHeight(qMax(120, qMin(left, image->sizeHint().height() + 4)));
    } else {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(20, 20, 20, 20);
        row->setSpacing(20);
        // The extra 2 covers the scroll area's 1-pixel border on each side, so the column stays
        // fully visible.
        scroll->setFixedWidth(column + 2);
        row->addWidget(scroll);
        row->addWidget(panel, 1);
        // Only the 20-pixel top and bottom margins come off here, because the panel stands beside
        // the receipt. The floor is 200.
        const int left = maxHeight - 40;
        scroll->setMinimumHeight(qMax(200, qMin(left, image->sizeHint().height() + 4)));
    }
    resize(width, qMin(maxHeight, sizeHint().height()));
    // Because no button is default or auto-default, Enter reaches keyPressEvent even while this
    // button has focus.
    _printButton->setFocus();
}

QWidget* ReceiptPreviewDialog::buildPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("previewPanel"));
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(_narrow ? 6 : 10);
    // The narrow layout leaves out the check mark and, further down, the stretch, which keeps its
    // panel compact under the receipt.
    if (!_narrow) col->addWidget(new PreviewCheckMark(panel), 0, Qt::AlignHCenter);

    auto* title = previewText(i18n::tr(QStringLiteral("تم البيع")), _narrow ? 20 : 26, 900, QStringLiteral("color: {success};"), panel);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    // The number reads left to right inside the sentence, whatever the screen's direction.
    const QString no = QStringLiteral("\u2066") + _sale.no + QStringLiteral("\u2069");
    auto* number = previewText(trf(QStringLiteral("فاتورة رقم {0}"), {no}), 14, 600, QStringLiteral("color: {muted};"), panel);
    number->setObjectName(QStringLiteral("receiptNo"));
    number->setAlignment(Qt::AlignCenter);
    col->addWidget(number);
    col->addSpacing(_narrow ? 2 : 8);

    col->addWidget(previewAmountRow(QStringLiteral("receiptTotal"), i18n::tr(QStringLiteral("الإجمالي")), _sale.total, 18, 26, {},
                             panel));
    // The paid row shows paid plus change. For example, with paid 85 and change 15 the row shows
    // 100, and the band shows 15 in large figures.
    if (_sale.change > 0) {
        // What the customer handed over: the sale's amount and the change given back.
        col->addWidget(previewAmountRow(QStringLiteral("receiptPaid"), i18n::tr(QStringLiteral("المدفوع")), _sale.paid + _sale.change,
                                 15, 16, QStringLiteral("color: {muted};"), panel));
        auto* band = new QFrame(panel);
        band->setObjectName(QStringLiteral("receiptChange"));
        // The band uses translucent green at 10 % and 45 % rather than themed names, so it keeps
        // the same green in every theme.
        band->setStyleSheet(QStringLiteral("QFrame#receiptChange { background: %1; border: 1px solid %2; "
                                           "border-radius: 12px; }")
                                .arg(rgba(colors::kGreen, 0.10), rgba(colors::kGreen, 0.45)));
        auto* bandRow = new QHBoxLayout(band);
        bandRow->setContentsMargins(14, _narrow ? 6 : 10, 14, _narrow ? 6 : 10);
        auto* l = previewText(i18n::tr(QStringLiteral("الباقي للعميل")), 16, 800, QStringLiteral("color: {success};"), band);
        l->setObjectName(QStringLiteral("kvLabel"));
        auto* v = previewText(QStringLiteral("\u2066") + core::fmtMoney(_sale.change) + QStringLiteral("\u2069"), 30, 900,
                       QStringLiteral("color: {success};"), band);
        v->setObjectName(QStringLiteral("kvValue"));
        v->setLayoutDirection(Qt::LeftToRight);
        bandRow->addWidget(l, 1);
        bandRow->addWidget(v);
        col->addWidget(band);
    }
    if (!_narrow) col->addStretch(1);

    // None of the buttons takes Enter by itself: the keys are the dialog's own.
    auto addButton = [&](const QString& label, const QString& name, const QString& kind, const QIcon& icon) {
        auto* b = new QPushButton(icon, i18n::tr(label), panel);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumHeight(_narrow ? 40 : 50);
        setButtonKind(b, kind);
        col->addWidget(b);
        return b;
    };
    _printButton = addButton(QStringLiteral("طباعة  (Enter)"), QStringLiteral("printButton"), QStringLiteral("filled"),
                             printerIcon(Qt::white, 20));
    QPushButton* skip = addButton(QStringLiteral("من غير طباعة  (Esc)"), QStringLiteral("skipButton"),
                                  QStringLiteral("outlined"), {});
    // Accepted means print: showReceiptPreview answers true only for this path.
    connect(_printButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(skip, &QPushButton::clicked, this, &QDialog::reject);
    // Without a share function no share button is made and _shareButton stays null. share() tests
    // _share first, so it never reaches the null button.
    if (_share) {
        _shareButton = addButton(QStringLiteral("مشاركة (واتساب / PDF)"), QStringLiteral("shareButton"),
                                 QStringLiteral("outlined"), previewShareIcon(TovraTheme::current().colors.primary));
        connect(_shareButton, &QPushButton::clicked, this, [this] { this->share(); });
    }
    return panel;
}

// Return and the keypad's Enter both count as print, and Escape or F11 as skip, whichever button
// has focus. Any other key goes to QDialog's usual handling.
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
    // A disabled button means a share is already running, so a second press or call starts no
    // second share.
    if (!_share || !_shareButton->isEnabled()) return;
    runGuarded(runShare());
}

QCoro::Task<> ReceiptPreviewDialog::runShare() {
    // The dialog is deleted on close when opened by showReceiptPreview, so it may be gone by the
    // time the share answers.
    QPointer<ReceiptPreviewDialog> self = this;
    _shareButton->setEnabled(false);
    // The sale copied before the wait: the dialog may be gone when the share answers.
    const data::Sale sale = _sale;
    const print::PrintResult result = co_await _share(sale);
    // With the dialog gone, re-enabling the button or toasting over it would touch a deleted
    // widget, so the coroutine ends here.
    if (!self) co_return;
    _shareButton->setEnabled(true);
    // Only an error result is toasted. Any other result, such as a share the user cancelled,
    // leaves the dialog as it was.
    if (result.isError()) toast(this, result.message, true);
}

QCoro::Task<bool> showReceiptPreview(QWidget* context, data::Sale sale, QByteArray png, ShareReceipt share) {
    auto* dialog = new ReceiptPreviewDialog(std::move(sale), png, std::move(share),
                                            context ? context->window() : nullptr);
    // Deleting the dialog on close is safe for this coroutine because, after the wait, it reads
    // only the returned result code.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    const int result = co_await waitForDialog(dialog, context);
    // Every close other than accept, whether Escape, F11, skip or the window's close, gives false.
    co_return result == QDialog::Accepted;
}

}  // namespace ui
