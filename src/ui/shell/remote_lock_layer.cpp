/*
 * Puts an opaque LockCover over each top-level window while the sync reports a lock and the
 * manager face is not shown, and opens each new manager message once as a dialog. RemoteLockLayer
 * hears sync and face changes through update, which either refreshes the covers' text or switches
 * the lock on or off. A hook in InputGate covers windows shown later. Covers and the widget
 * focused before them are kept per window, and both are dropped when that window is destroyed.
 */
#include "ui/shell/remote_lock_layer.h"

#include "core/i18n.h"
#include "services/sync/link/sync_service.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/retranslate.h"
#include "ui/shell/app_face.h"
#include "ui/start/tovra_application.h"
#include "ui_kit/logo.h"
#include "ui_kit/theme.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace ui {
namespace {

// An amber padlock.
QPixmap padlock() {
    QPixmap pm(96, 96);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colors::kAmberLight, 8));
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree, so 180 * 16 draws the upper half of the 44 by 50
    // ellipse as the shackle; the two legs carry it down into the body, which starts at y 44.
    p.drawArc(QRectF(26, 10, 44, 50), 0, 180 * 16);
    p.drawLine(QPointF(26, 35), QPointF(26, 46));
    p.drawLine(QPointF(70, 35), QPointF(70, 46));
    p.setPen(Qt::NoPen);
    p.setBrush(colors::kAmberLight);
    p.drawRoundedRect(QRectF(16, 44, 64, 46), 10, 10);
    p.setBrush(colors::kLockTeal);
    p.drawEllipse(QPointF(48, 64), 6, 6);
    return pm;
}

// An amber megaphone.
QPixmap megaphone() {
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colors::kAmber);
    QPainterPath horn;
    horn.moveTo(8, 18);
    horn.lineTo(34, 6);
    horn.lineTo(34, 38);
    horn.lineTo(8, 28);
    horn.closeSubpath();
    p.drawPath(horn);
    p.drawRoundedRect(QRectF(4, 17, 8, 12), 2, 2);
    p.drawRoundedRect(QRectF(12, 27, 7, 14), 2, 2);
    p.setPen(QPen(colors::kAmber, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(39, 16), QPointF(44, 13));
    p.drawLine(QPointF(39, 22), QPointF(45, 22));
    p.drawLine(QPointF(39, 28), QPointF(44, 31));
    return pm;
}

}  // namespace

LockCover::LockCover(const QString& message, QWidget* window) : QWidget(window), _message(message) {
    setObjectName(QStringLiteral("lockCover"));
    // Marks this widget as a cover; the layer never covers a window that carries this property.
    setProperty("inputCover", true);
    // paintEvent fills every pixel, so Qt may skip clearing the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // StrongFocus lets the cover take the focus away from the widgets under it.
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    column->addStretch();
    auto* logo = new TovraLogo(110, this);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(18);
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("lockTitle"));
    _title->setTextFormat(Qt::PlainText);
    _title->setAlignment(Qt::AlignCenter);
    _title->setWordWrap(true);
    setTone(_title, QStringLiteral("onDark"));
    _title->setStyleSheet(QStringLiteral("font: 800 26pt '%1';").arg(kFontFamily));
    _text = new QLabel(this);
    _text->setObjectName(QStringLiteral("lockMessage"));
    _text->setTextFormat(Qt::PlainText);
    _text->setAlignment(Qt::AlignCenter);
    _text->setWordWrap(true);
    setTone(_text, QStringLiteral("onDarkMuted"));
    _text->setStyleSheet(QStringLiteral("font: 16pt '%1';").arg(kFontFamily));
    auto* lock = new QLabel(this);
    // Drawn at 96 pixels and scaled down smoothly to 48, which keeps the antialiased edges fine.
    lock->setPixmap(padlock().scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    lock->setAlignment(Qt::AlignCenter);
    column->addWidget(_title);
    column->addSpacing(8);
    column->addWidget(_text);
    column->addSpacing(18);
    column->addWidget(lock);
    column->addStretch();
    // Starts over the whole window; eventFilter keeps it there as the window changes.
    setGeometry(window->rect());
    window->installEventFilter(this);
    // The title and text are filled by retranslate, which also runs at each language change.
    onLanguageChange(this, [this] { retranslate(); });
    raise();
    show();
}

void LockCover::setMessage(const QString& message) {
    _message = message;
    retranslate();
}

void LockCover::retranslate() {
    _title->setText(i18n::tr(QStringLiteral("الجهاز مقفول من الإدارة")));
    // An empty manager text falls back to the stock line.
    _text->setText(_message.isEmpty() ? i18n::tr(QStringLiteral("تواصل مع المدير لفتح الجهاز")) : _message);
}

bool LockCover::eventFilter(QObject* watched, QEvent* event) {
    // Follows its window's size and stays above everything the window adds later.
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)) {
        setGeometry(parentWidget()->rect());
        raise();
    }
    // Always false, so the window still handles its own resize and child events.
    return false;
}

void LockCover::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), colors::kLockTeal);
}

RemoteLockLayer::RemoteLockLayer(services::SyncService& sync, AppFace& face, QWidget* root)
    : QObject(root), _sync(sync), _face(face), _root(root) {
    // Both slots hear the same signal: onSync handles the message, update handles the lock.
    connect(&_sync, &services::SyncService::changed, this, &RemoteLockLayer::onSync);
    connect(&_sync, &services::SyncService::changed, this, &RemoteLockLayer::update);
    connect(&_face, &AppFace::changed, this, &RemoteLockLayer::update);
    // Windows shown while locked are covered as they appear; a cover's own window is skipped by
    // its property.
    InputGate::setWindowShownHook([this](QWidget* window) {
        if (_covering && !window->property("inputCover").toBool()) cover(window);
    });
    update();
}

RemoteLockLayer::~RemoteLockLayer() {
    // Clears the hook so no later call reaches this layer, and unblocks input if it is destroyed
    // while covering.
    InputGate::setWindowShownHook({});
    if (_covering) InputGate::setBlocked(false);
}

void RemoteLockLayer::onSync() {
    const auto& message = _sync.managerMessage();
    if (!message) return;
    const qint64 at = _sync.managerMessageAt();
    // Messages are told apart by arrival time, so repeated changed signals for the same message do
    // not reopen the dialog.
    if (at == _shownMessageAt) return;
    _shownMessageAt = at;
    // The time is stored before this check, so a message that arrives with no window is never
    // shown later.
    if (!_root) return;  // no window yet: counted as shown
    QApplication::beep();
    DialogFrame f =
        makeDialogFrame(_root, QStringLiteral("managerMessageDialog"),
                        i18n::tr(QStringLiteral("رسالة من المدير")), QString(), QStringLiteral("تمام"));
    // A message has only one answer, so the cancel button is hidden.
    f.cancel->hide();
    auto* text = new QLabel(*message, f.dialog);
    text->setObjectName(QStringLiteral("managerMessageText"));
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setStyleSheet(QStringLiteral("font: 800 22px '%1';").arg(kFontFamily));
    auto* icon = new QLabel(f.dialog);
    icon->setPixmap(megaphone());
    icon->setAlignment(Qt::AlignCenter);
    f.dialog->setMinimumWidth(380);
    f.content->addWidget(icon);
    f.content->addWidget(text);
    f.dialog->open();
}

void RemoteLockLayer::update() {
    // When the manager face shows, the covers come off even while the sync reports the lock.
    const bool lock = _sync.locked() && !_face.managerFace();
    // The state is unchanged, so only the text is refreshed; covers already deleted leave null
    // pointers, which are skipped.
    if (lock == _covering) {
        for (const auto& c : std::as_const(_covers))
            if (c) c->setMessage(_sync.lockMsg());
        return;
    }
    _covering = lock;
    InputGate::setBlocked(lock);
    if (lock) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !w->property("inputCover").toBool()) cover(w);
        return;
    }
    // The windows stay, and only their covers are deleted.
    for (auto it = _covers.begin(); it != _covers.end(); ++it) delete it.value();
    _covers.clear();
    // The focus goes back where it was before the lock.
    for (auto it = _focusBefore.begin(); it != _focusBefore.end(); ++it)
        if (it.value()) it.value()->setFocus(Qt::OtherFocusReason);
    _focusBefore.clear();
}

void RemoteLockLayer::cover(QWidget* window) {
    // A window with a live cover is skipped, so its focus is not recorded a second time as the
    // cover's own.
    if (_covers.value(window)) return;
    // The focus is recorded before the new cover takes it.
    if (QWidget* focus = window->focusWidget()) _focusBefore.insert(window, focus);
    auto* c = new LockCover(_sync.lockMsg(), window);
    // The maps are keyed by raw pointer, so their entries go when the window dies, and a later
    // widget at the same address cannot find a stale entry.
    connect(window, &QObject::destroyed, this, [this, window] {
        _covers.remove(window);
        _focusBefore.remove(window);
    });
    _covers.insert(window, c);
    // The cover takes the keyboard, so keys no longer reach the widgets under it.
    c->setFocus(Qt::OtherFocusReason);
}

}  // namespace ui
