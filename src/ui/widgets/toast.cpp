/*
 * Builds a one-off label over a window, sized to the window and placed near its bottom edge, and
 * schedules its own deletion; each call first removes any toast already on that window.
 */
#include "ui/widgets/toast.h"

#include "ui_kit/theme.h"

#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace ui {

void toast(QWidget* context, const QString& message, bool error) {
    if (!context) return;
    QWidget* host = context->window();
    // One bar at a time: the new message replaces the one showing.
    for (QLabel* old : host->findChildren<QLabel*>(QStringLiteral("toast"), Qt::FindDirectChildrenOnly))
        delete old;
    auto* bar = new QLabel(host);
    bar->setObjectName(QStringLiteral("toast"));
    bar->setTextFormat(Qt::PlainText);
    bar->setText(message);
    bar->setWordWrap(true);
    bar->setAlignment(Qt::AlignCenter);
    bar->setProperty("error", error);
    bar->setStyleSheet(
        themed(QStringLiteral("QLabel { background: %1; color: {onDark}; font: 600 15px '%2';"
                              " border-radius: 10px; padding: 12px 18px; }")
                   .arg(error ? QStringLiteral("{danger}") : QStringLiteral("{done}"), kFontFamily)));
    // A 400-pixel window gives a 368-pixel bar; a very narrow one still gets 120 pixels.
    const int width = qMin(host->width() - 32, 560);
    bar->setFixedWidth(qMax(width, 120));
    bar->adjustSize();
    // Centred horizontally, 24 pixels above the bottom edge; adjustSize first gives the height the
    // wrapped text needs.
    bar->move((host->width() - bar->width()) / 2, host->height() - bar->height() - 24);
    bar->raise();
    bar->show();
    // The timer is tied to the bar, so a bar already deleted by a newer toast leaves the timer
    // nothing to do.
    QTimer::singleShot(error ? kToastErrorMs : kToastMs, bar, &QObject::deleteLater);
}

}  // namespace ui
