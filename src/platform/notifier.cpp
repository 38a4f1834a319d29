/*
 * Draws the tray icon, builds the tray notifier and picks the platform's notifier. Outside Windows
 * this is the freedesktop notifier with a tray notifier as its fallback; on Windows it is the tray
 * alone. The tray exists only under a running GUI application on a desktop that has a tray, and
 * every method quietly does nothing without it.
 */
#include "platform/notifier.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#ifndef _WIN32
#include "platform/posix/freedesktop_notifier.h"
#endif

namespace platform {

namespace {

// A plain round mark: the tray needs an icon and the program ships none for it.
QIcon trayIcon() {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x0F, 0x76, 0x6E));
    p.setPen(Qt::NoPen);
    p.drawEllipse(2, 2, 28, 28);
    p.setBrush(Qt::white);
    p.drawRect(9, 9, 14, 4);
    p.drawRect(14, 9, 4, 15);
    return QIcon(pm);
}

}  // namespace

TrayNotifier::TrayNotifier() {
    // qobject_cast yields null both with no application object and with a non-GUI one, and a tray
    // icon needs a GUI application.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QSystemTrayIcon::isSystemTrayAvailable()) {
        _tray = std::make_unique<QSystemTrayIcon>(trayIcon());
        _tray->show();
    }
}

TrayNotifier::~TrayNotifier() = default;

bool TrayNotifier::available() const {
    return _tray != nullptr;
}

bool TrayNotifier::show(const Notification& n) {
    if (!_tray) return false;
    // Only the alert kind gets the warning icon; every other kind, unknown ones included, shows as
    // information.
    _tray->showMessage(n.title, n.body, n.kind == u"alert" ? QSystemTrayIcon::Warning : QSystemTrayIcon::Information);
    return true;
}

void TrayNotifier::setOngoing(const QString& text) {
    if (_tray) _tray->setToolTip(text);
}

std::unique_ptr<Notifier> makeSystemNotifier(const QString& soundFolder) {
#ifndef _WIN32
    return std::make_unique<FreedesktopNotifier>(soundFolder, std::make_unique<TrayNotifier>());
#else
    (void)soundFolder;
    return std::make_unique<TrayNotifier>();
#endif
}

}  // namespace platform
