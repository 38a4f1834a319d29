#pragma once
// Window helpers shared by the screenshot program's parts: find a shown top-level window by
// its object name, write a widget's picture, and close every open dialog before the next shot.
#include "core/i18n.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>
#include <QDialog>
#include <QString>
#include <QWidget>

namespace shots {

inline QWidget* visibleTop(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == name) return w;
    return nullptr;
}

// Writes w as "<name>-<UI language>.png" into dir and prints the path.
inline void save(QWidget* w, const QString& dir, const QString& name) {
    if (!w) return;
    QApplication::processEvents();
    const QString path = QDir(dir).filePath(name + u'-' + i18n::appLang() + QStringLiteral(".png"));
    if (w->grab().save(path)) QTextStream(stdout) << path << "\n";
}

inline void closeDialogs() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    QApplication::processEvents();
}

}  // namespace shots
