/*
 * Builds the twelve-key pad and turns both its button clicks and, with hardware keys on, physical
 * key presses into the same four signals: digit, backspace, cleared and submitted. The constructor
 * wires each button straight to its signal; eventFilter, installed on the whole application, sees
 * each key press before its target does and either consumes it for the pad or lets it travel on.
 * westernDigit folds the digit a key types into a Western one.
 */
#include "ui/widgets/num_pad.h"

#include "ui_kit/theme.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace ui {
namespace {

// A focused editor of any of these kinds must keep its own keys, so the pad stays out of its way.
bool isTextInput(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

}  // namespace

QChar westernDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return c;
    // Arabic-Indic digits sit in one contiguous run, so the offset from its zero gives the value:
    // U+0663 minus U+0660 is 3, which yields '3'.
    if (u >= u'\u0660' && u <= u'\u0669') return QChar(u'0' + (u - u'\u0660'));
    if (u >= u'\u06F0' && u <= u'\u06F9') return QChar(u'0' + (u - u'\u06F0'));
    // The null character is how callers tell a non-digit apart.
    return QChar();
}

NumPad::NumPad(bool hardwareKeys, QWidget* parent) : QWidget(parent), _hardwareKeys(hardwareKeys) {
    setObjectName(QStringLiteral("numPad"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    // Only %1 is filled here; each key then fills %2 (text colour) and %3 (background) with its
    // own brace names, which stay for themed to resolve.
    const QString base =
        QStringLiteral(
            "QPushButton { min-height: 54px; border: 1px solid {keyEdge}; border-radius: 12px;"
            " font: bold 22px '%1'; color: %2; background: %3; }")
            .arg(kFontFamily);
    // Index i lands at row i / 3, column i % 3, so "C" (9) opens the bottom row, "0" (10) sits in
    // its middle and "⌫" (11) ends it.
    const char16_t* labels[] = {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"C", u"0", u"⌫"};
    for (int i = 0; i < 12; ++i) {
        const QString label = QString::fromUtf16(labels[i]);
        auto* key = new QPushButton(label, this);
        key->setFocusPolicy(Qt::NoFocus);  // the keyboard stays with the dialog or the screen
        key->setAutoDefault(false);
        if (label == u"C") {
            key->setObjectName(QStringLiteral("padClear"));
            key->setStyleSheet(themed(base.arg(QStringLiteral("{danger}"), QStringLiteral("{dangerTint}"))));
            connect(key, &QPushButton::clicked, this, &NumPad::cleared);
        } else if (label == u"⌫") {
            key->setObjectName(QStringLiteral("padBackspace"));
            key->setStyleSheet(themed(base.arg(QStringLiteral("{ink}"), QStringLiteral("{keySoft}"))));
            connect(key, &QPushButton::clicked, this, &NumPad::backspace);
        } else {
            key->setObjectName(QStringLiteral("padDigit") + label);
            key->setStyleSheet(themed(base.arg(QStringLiteral("{ink}"), QStringLiteral("{keyFace}"))));
            connect(key, &QPushButton::clicked, this, [this, label] { emit digit(label); });
        }
        // The layout follows the reading direction, so in Arabic "1" stands at the right.
        grid->addWidget(key, i / 3, i % 3);
    }
    // An application-wide filter sees key presses for every widget, whichever has the focus; the
    // destructor removes it again, so a destroyed pad is never called.
    if (_hardwareKeys) qApp->installEventFilter(this);
}

NumPad::~NumPad() {
    if (_hardwareKeys) qApp->removeEventFilter(this);
}

bool NumPad::eventFilter(QObject* watched, QEvent* event) {
    // Returning false lets the event go on to its target unchanged; a hidden or disabled pad never
    // takes a key.
    if (event->type() != QEvent::KeyPress || !isVisible() || !isEnabled()) return false;
    auto* target = qobject_cast<QWidget*>(watched);
    // Only keys meant for this pad's window: a dialog opened over it gets its own keys.
    if (!target || target->window() != window()) return false;
    // A text field with the focus in this window types the key itself rather than losing it to the
    // pad.
    if (QWidget* focus = QApplication::focusWidget();
        focus && focus->window() == window() && isTextInput(focus))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // With submit off, Enter is left to the window, for its default button for example.
            if (!_submit) return false;
            emit submitted();
            return true;
        case Qt::Key_Backspace:
            emit backspace();
            return true;
        case Qt::Key_Escape:
            // While the filled callback answers false, Escape goes on to the window so a dialog
            // can close.
            if (_filled && !_filled()) return false;
            emit cleared();
            return true;
        // Delete clears unconditionally, unlike Escape.
        case Qt::Key_Delete:
            emit cleared();
            return true;
        default:
            break;
    }
    const QString text = key->text();
    // Keys with no text or with several characters (dead keys, composed input) are not digits.
    if (text.size() != 1) return false;
    const QChar d = westernDigit(text.at(0));
    if (d.isNull()) return false;
    emit digit(QString(d));
    // Consuming the press keeps the target from also acting on a digit the pad already took.
    return true;
}

}  // namespace ui
