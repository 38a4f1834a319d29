#pragma once
// Window helpers shared by the screenshot program's parts: find a shown top-level window by
// its object name, write a widget's picture (or hand it to a look in its place), and close every
// open dialog before the next shot.
#include "core/i18n.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>
#include <QDialog>
#include <QString>
#include <QWidget>
#include <cstdio>
#include <functional>

namespace shots {

// What is done with each scene in place of drawing it (a test's look at every screen and
// dialog, as it stands when its picture would be taken); none: it is drawn.
using SceneVisitor = std::function<void(QWidget* scene, const QString& name)>;
inline SceneVisitor& sceneVisitor() {
    static SceneVisitor visitor;
    return visitor;
}

inline QWidget* visibleTop(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == name) return w;
    return nullptr;
}

// Writes w as "<name>-<UI language>.png" into dir and prints the path, or hands it to the
// scene visitor when there is one.
inline void save(QWidget* w, const QString& dir, const QString& name) {
    if (!w) {
        std::fprintf(stderr, "nothing to draw for %s\n", qPrintable(name));
        return;
    }
    QApplication::processEvents();
    if (sceneVisitor()) return sceneVisitor()(w, name);
    const QString path = QDir(dir).filePath(name + u'-' + i18n::appLang() + QStringLiteral(".png"));
    if (w->grab().save(path))
        QTextStream(stdout) << path << "\n";
    else
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
}

inline void closeDialogs() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
    QApplication::processEvents();
}

}  // namespace shots
