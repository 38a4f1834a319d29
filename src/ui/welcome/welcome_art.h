#pragma once
// The small drawings of the welcome slides and the guide: mock-ups of the program's own screens
// (sales, stock, reports, the manager's phone, the shop computer) filled with fixed sample
// data. Every label follows the UI language. They call no service.
#include <QColor>
#include <QString>
#include <QWidget>

namespace ui {

// A mock list line: the label, then the value, plain or as a small tag of colour.
struct MockRow {
    QString label;
    QString value;   // shown as is, or translated when translateValue
    QColor color{};  // invalid: plain value
    bool translateValue = false;
    QString valueArg{};  // fills "{0}" of a translated value
};

// A mock window of the given width: a teal title bar with the title, the rows under it.
QWidget* mockScreen(const QString& title, const QList<MockRow>& rows, int width, QWidget* parent = nullptr);

QWidget* sellArt(QWidget* parent = nullptr);
QWidget* stockArt(QWidget* parent = nullptr);
QWidget* reportArt(QWidget* parent = nullptr);
QWidget* managerArt(QWidget* parent = nullptr);
QWidget* pcArt(QWidget* parent = nullptr);

}  // namespace ui
