/*
 * ScanPage is a black MgrPage with a torch toggle among its bar actions and a ScanView as its
 * body. It opens a BarcodeScanner from the ScannerSource instance and starts it while
 * constructing. Frames go to the view, a failure turns the view into its missing state, and
 * detections reach _detected. _detected keeps the first code and accepts the dialog. scanBarcode
 * opens the page and awaits it, and reads the code only when the page was accepted and still
 * exists.
 */
#include "manager/views/kit/scan_page.h"

#include "core/i18n.h"
#include "manager/views/kit/pushed_page.h"
#include "platform/barcode_scanner.h"
#include "services/checkout/beep.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>

namespace manager::views {

namespace {

// The camera picture scaled to cover, the aiming frame over it, or the camera's absence.
class ScanView : public QWidget {
  public:
    explicit ScanView(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("scanView"));
        // paintEvent fills every pixel with black before anything else, so Qt need not clear the
        // background first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void show(const QImage& frame) {
        _frame = frame;
        update();
    }
    void setMissing() {
        _missing = true;
        // The state is also exposed as the dynamic property missing; nothing in the shown code
        // resets it.
        setProperty("missing", true);
        update();
    }
    bool missing() const { return _missing; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Qt::black);
        // Once missing, neither the frame nor the aiming frame is drawn.
        if (_missing) {
            p.setPen(Qt::white);
            QFont f = font();
            f.setPointSize(14);
            p.setFont(f);
            p.drawText(rect(), Qt::AlignCenter, i18n::tr(QStringLiteral("الكاميرا مش متاحة")));
            return;
        }
        if (!_frame.isNull()) {
            // Cover scaling fills both sides and crops the overflow. A 1280x720 frame in a 412x800
            // view scales by 800/720 to 1422x800 and is placed at x = (412-1422)/2 = -505.
            const QSize cover = _frame.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
            const QRect target(QPoint((width() - cover.width()) / 2, (height() - cover.height()) / 2), cover);
            p.drawImage(target, _frame);
        }
        // The aiming frame is a fixed 270x170, centred whatever the frame size; in a 412-wide view
        // it starts at x = 71.
        const QRectF aim(QPointF((width() - 270) / 2.0, (height() - 170) / 2.0), QSizeF(270, 170));
        QPen pen(ui::colors::kAmber, 3);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(aim, 18, 18);
    }

  private:
    QImage _frame;
    bool _missing = false;
};

class ScanPage : public MgrPage {
  public:
    ScanPage(QWidget* context, const QString& title)
        : MgrPage(context, i18n::tr(title)), _scanner(platform::ScannerSource::instance().open()) {
        setObjectName(QStringLiteral("scanPage"));
        // The style sheet colours the labels and buttons. The palette's Window colour is what the
        // auto-filled background from MgrPage paints.
        setStyleSheet(QStringLiteral("#scanPage { background: black; } #scanPage QLabel, #scanPage QPushButton { color: white; }"));
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::black);
        setPalette(pal);
        auto* torch = new QPushButton(this);
        torch->setObjectName(QStringLiteral("scanTorch"));
        torch->setCheckable(true);
        torch->setFixedSize(44, 44);
        torch->setToolTip(i18n::tr(QStringLiteral("الكشاف")));
        torch->setIcon(torchIcon());
        torch->setIconSize(QSize(24, 24));
        torch->setFlat(true);
        actions()->addWidget(torch);
        _view = new ScanView(this);
        body()->addWidget(_view, 1);
        connect(torch, &QPushButton::toggled, this, [this](bool on) { _scanner->setTorch(on); });
        // These are connected before start(), so a frame or failure emitted during start still
        // reaches the view.
        connect(_scanner.get(), &platform::BarcodeScanner::frameReady, _view, &ScanView::show);
        connect(_scanner.get(), &platform::BarcodeScanner::failed, _view, &ScanView::setMissing);
        connect(_scanner.get(), &platform::BarcodeScanner::detected, this, &ScanPage::_detected);
        _scanner->start();
    }
    const std::optional<QString>& code() const { return _code; }

  private:
    void _detected(const QStringList& codes) {
        // _accepted drops detections that arrive after the first is taken, since the scanner may
        // keep emitting until destroyed. A code of only spaces passes this check and is stored as
        // an empty string.
        if (_accepted || codes.isEmpty() || codes.first().isEmpty()) return;
        _accepted = true;
        _code = codes.first().trimmed();
        services::Beep::ok();
        // Accepted is the only result under which scanBarcode reads the code.
        accept();
    }

    // A torch drawn, since the machine may have no emoji font.
    static QIcon torchIcon() {
        // The icon is drawn at 48 px, twice its 24 px display size. It is a trapezoid head over a
        // rounded handle, with an amber dot for the switch.
        QPixmap pm(48, 48);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        QPainterPath head;
        head.moveTo(12, 6);
        head.lineTo(36, 6);
        head.lineTo(32, 18);
        head.lineTo(16, 18);
        head.closeSubpath();
        p.drawPath(head);
        p.drawRoundedRect(QRectF(17, 20, 14, 24), 3, 3);
        p.setBrush(ui::colors::kAmber);
        p.drawEllipse(QPointF(24, 30), 3, 3);
        return QIcon(pm);
    }

    std::unique_ptr<platform::BarcodeScanner> _scanner;
    ScanView* _view;
    bool _accepted = false;
    std::optional<QString> _code;
};

}  // namespace

// A by-value parameter is copied into the coroutine frame, so title outlives the caller's
// argument.
QCoro::Task<std::optional<QString>> scanBarcode(QWidget* context, QString title) {
    auto* page = new ScanPage(context, title);
    QPointer<ScanPage> p(page);
    page->open();
    const int result = co_await ui::waitForDialog(page, context);
    std::optional<QString> code;
    // Back, Escape or a page destroyed while waiting all yield nullopt.
    if (p && result == QDialog::Accepted) code = p->code();
    // Deleting the page also destroys its scanner through the unique_ptr.
    if (p) p->deleteLater();
    co_return code;
}

}  // namespace manager::views
