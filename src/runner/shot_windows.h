#pragma once
// Window helpers shared by the screenshot program's parts: find a shown top-level window by
// its object name, and close every open dialog before the next shot.
#include <QApplication>
#include <QDialog>
#include <QString>
#include <QWidget>

namespace shots {

inline QWidget* visibleTop(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == name) return w;
    return nullptr;
}

inline void closeDialogs() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    QApplication::processEvents();
}

}  // namespace shots
