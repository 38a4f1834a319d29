// Every input widget of every screen and dialog the screenshot program shows, met by a scanner
// and by a person, keys sent as the window system sends them: a field made for codes takes a
// scan whole; every other field refuses it aloud, types nothing of it and is not answered by its
// Enter, and leaves nothing of it behind in what its screen holds, acts on or stores (the last
// text the field told its screen, which a screen follows into its model and its settings, is the
// one it held before; every field of its window holds what it did); a person's keys are typed
// everywhere; nothing crashes. The scenes are the program's own
// (shop_scenes.h), looked at where their pictures would be taken, in Arabic.
#include "../ui/window_keys.h"
#include "shop_scenes.h"
#include "shot_windows.h"

#include "core/i18n.h"
#include "ui/scanner/code_field.h"
#include "ui/scanner/scan_guard.h"
#include "ui/start/tovra_application.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QTextEdit>
#include <cstdio>
#include <optional>
#include <gtest/gtest.h>

namespace {

// A code no demo shop knows: it adds nothing and opens nothing where it is taken.
const QString kCode = QStringLiteral("9771234567003");

// The fields made for codes, by name: the counter's code, a product's codes (the editor, the bulk
// add, the quick edit), the promotion's product, the goods receipt's, the stock's, the products'
// and the labels' searches, the invoices' search and the quick return (a receipt's number).
const QSet<QString> kCodeFields = {
    QStringLiteral("codeField"),     QStringLiteral("barcodeField"),   QStringLiteral("altBarcodesField"),
    QStringLiteral("cartonField"),   QStringLiteral("quickBarcode"),   QStringLiteral("promoProduct"),
    QStringLiteral("purchaseSearch"), QStringLiteral("stockSearch"),   QStringLiteral("productSearch"),
    QStringLiteral("shelfSearch"),   QStringLiteral("labelSearch"),    QStringLiteral("invoiceSearch"),
    QStringLiteral("returnQuery"),
};

// The line a spin box or an editable box types into, or the field itself.
QLineEdit* lineOf(QWidget* w) {
    if (auto* line = qobject_cast<QLineEdit*>(w)) return line;
    return w->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
}

QString textOf(QWidget* w) {
    if (auto* box = qobject_cast<QTextEdit*>(w)) return box->toPlainText();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return plain->toPlainText();
    QLineEdit* line = lineOf(w);
    return line ? line->text() : QString();
}

void setTextOf(QWidget* w, const QString& text) {
    if (auto* box = qobject_cast<QTextEdit*>(w)) return box->setPlainText(text);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return plain->setPlainText(text);
    if (QLineEdit* line = lineOf(w)) line->setText(text);
}

void selectAllOf(QWidget* w) {
    if (auto* box = qobject_cast<QTextEdit*>(w)) return box->selectAll();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) return plain->selectAll();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) return spin->selectAll();
    if (QLineEdit* line = lineOf(w)) line->selectAll();
}

// The scans refused so far by every guard of every window (a dialog is a window and a child of
// the window it opened over: its guard is counted once).
int refusals() {
    QSet<const ui::ScanGuard*> guards;
    for (QWidget* top : QApplication::topLevelWidgets())
        for (const ui::ScanGuard* guard : top->findChildren<ui::ScanGuard*>()) guards.insert(guard);
    int n = 0;
    for (const ui::ScanGuard* guard : guards) n += guard->refused();
    return n;
}

// Where a field stands in its window: the kinds and names from the window down to it.
QString placeOf(QWidget* w) {
    QStringList steps;
    for (QWidget* up = w; up; up = up->isWindow() ? nullptr : up->parentWidget())
        steps.prepend(QString::fromLatin1(up->metaObject()->className()) + u'#' + up->objectName());
    return steps.join(u'/');
}

// The input widgets of a window a person could type into now: a line, a text box, a spin box, an
// editable box; a spin box's or a box's own line is the box's.
QList<QWidget*> inputsOf(QWidget* window) {
    QList<QWidget*> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !w->isVisible() || !w->isEnabled() || !ui::isTyped(w)) continue;
        QWidget* up = w->parentWidget();
        if (qobject_cast<QAbstractSpinBox*>(up) || qobject_cast<QComboBox*>(up)) continue;
        out.append(w);
    }
    return out;
}

// What every input widget of a window holds, in their order.
QStringList textsIn(QWidget* window) {
    QStringList out;
    for (QWidget* w : inputsOf(window)) out.append(textOf(w));
    return out;
}

class EveryFieldKeysTest : public ::testing::Test {
  protected:
    // Meets every input widget of the scene's window, once a place.
    void visit(QWidget* scene, const QString& name) {
        // The fields are the same in both languages.
        if (i18n::appLang() != u"ar") return;
        QWidget* window = scene->window();
        // A window under a modal dialog, or under the remote lock, takes no keys of its own.
        const QWidget* modal = QApplication::activeModalWidget();
        if (!window->isVisible() || (modal && modal != window) || ui::InputGate::blocked()) return;
        for (QWidget* field : inputsOf(window)) {
            const QString place = placeOf(field);
            if (_met.contains(place)) continue;
            _met.insert(place);
            meet(QPointer<QWidget>(field), name + QStringLiteral(": ") + place);
            if (!window->isVisible()) break;
        }
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    }

    // A scan at each pace (every scanner's of the shared table at the first field of each kind,
    // two at the rest), then a person's keys as each kind of person sends them.
    void meet(QPointer<QWidget> field, const QString& where) {
        SCOPED_TRACE(where.toStdString());
        QWidget* window = field->window();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, 2000)) << "the window could not take the keyboard";
        const bool code = kCodeFields.contains(field->objectName());
        EXPECT_EQ(ui::isCodeField(field), code) << "the field does not say whether it takes codes";
        if (code) _codeFieldsMet.insert(field->objectName());
        ++(code ? _codeFields : _otherFields);
        const std::vector<uitest::ScannerPace> some = {
            {"5 ms, a 55 ms stall, Enter", {5}, 9, 55},
            {"28 ms, a 120 ms stall early, Enter", {28}, 3, 120},
        };
        const QString kind = QString::fromLatin1(field->metaObject()->className()) + (code ? QStringLiteral("+code") : QString());
        const bool first = !_kindsMet.contains(kind);
        _kindsMet.insert(kind);
        for (const uitest::ScannerPace& pace : first ? uitest::scannerPaces() : some) {
            SCOPED_TRACE(pace.name);
            field->setFocus(Qt::OtherFocusReason);
            QApplication::processEvents();
            const QString before = textOf(field);
            const QStringList held = textsIn(window);
            bool whole = false;
            // The last text the field told its screen: what a screen follows (a person's edit of
            // a line, any change of a text box).
            std::optional<QString> told;
            QLineEdit* line = lineOf(field);
            QMetaObject::Connection seen, edited;
            if (line) {
                seen = QObject::connect(line, &QLineEdit::textChanged,
                                        [&whole](const QString& t) { whole = whole || t.contains(kCode); });
                edited = QObject::connect(line, &QLineEdit::textEdited, [&told](const QString& t) { told = t; });
            } else if (auto* box = qobject_cast<QTextEdit*>(field.data())) {
                edited = QObject::connect(box, &QTextEdit::textChanged, [&told, box] { told = box->toPlainText(); });
            } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field.data())) {
                edited = QObject::connect(plain, &QPlainTextEdit::textChanged,
                                          [&told, plain] { told = plain->toPlainText(); });
            }
            const int refusedBefore = refusals();
            _keys.scan(kCode, pace);
            _keys.rest(400);
            QApplication::processEvents();
            QObject::disconnect(seen);
            QObject::disconnect(edited);
            ASSERT_TRUE(field) << "the field went with the scan";
            const QString sent = pace.code ? QString::fromLatin1(pace.code) : kCode;
            if (code) {
                EXPECT_TRUE(whole || textOf(field).contains(sent) || (pace.code && !textOf(field).contains(kCode)))
                    << "the scan was not typed whole: " << textOf(field).toStdString();
                EXPECT_EQ(refusals(), refusedBefore) << "a code field refused the scan";
            } else {
                EXPECT_EQ(textOf(field), before) << "the scan typed into a field not made for codes";
                if (told) {
                    EXPECT_EQ(*told, before) << "the field's screen was left with what the scan typed";
                }
                if (window->isVisible()) {
                    EXPECT_EQ(textsIn(window), held) << "the scan left something in the window's fields";
                }
                EXPECT_EQ(refusals(), refusedBefore + 1) << "the scan was not refused aloud";
                EXPECT_TRUE(window->isVisible()) << "the scan's Enter answered the window";
            }
            if (!window->isVisible()) return;
            setTextOf(field, before);
        }
        // A person types two digits over what the field holds.
        field->setFocus(Qt::OtherFocusReason);
        selectAllOf(field);
        const QString before = textOf(field);
        const int refusedBefore = refusals();
        _keys.rest(1000);
        _keys.type(QStringLiteral("47"), uitest::WindowKeys::kPerson);
        _keys.letGo();
        QApplication::processEvents();
        ASSERT_TRUE(field);
        EXPECT_TRUE(textOf(field).contains(u'4')) << "a person's keys were not typed: " << textOf(field).toStdString();
        EXPECT_EQ(refusals(), refusedBefore) << "a person's keys were refused as a scan";
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        setTextOf(field, before);
        // Every kind of person's keys are typed, in their order, none refused.
        for (const uitest::WindowKeys::PersonStream& stream : uitest::WindowKeys::personStreams()) {
            SCOPED_TRACE(stream.name);
            ASSERT_TRUE(field);
            field->setFocus(Qt::OtherFocusReason);
            selectAllOf(field);
            _keys.type(stream);
            QApplication::processEvents();
            ASSERT_TRUE(field);
            EXPECT_TRUE(textOf(field).contains(u'4')) << "typed: " << textOf(field).toStdString();
            EXPECT_EQ(refusals(), refusedBefore) << "a person's keys were refused as a scan";
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
            if (!window->isVisible()) return;
            setTextOf(field, before);
        }
        _keys.rest(1000);
    }

    uitest::WindowKeys _keys;
    QSet<QString> _met;
    int _codeFields = 0;
    int _otherFields = 0;
    QSet<QString> _codeFieldsMet;
    QSet<QString> _kindsMet;  // the kinds of field the whole table met
};

TEST_F(EveryFieldKeysTest, EveryFieldOfEveryScreenTakesAScanOnlyWhenMadeForCodes) {
    QTemporaryDir out;
    shots::sceneVisitor() = [this](QWidget* scene, const QString& name) { visit(scene, name); };
    QElapsedTimer took;
    took.start();
    // The manager face is the phone's: no scanner is plugged into it.
    shootShop(out.path(), {.papers = false, .sets = [](const std::string& set) { return set.rfind("7", 0) != 0; }});
    shots::sceneVisitor() = {};
    std::printf("%d code fields and %d other fields met in %lld ms\n", _codeFields, _otherFields,
                static_cast<long long>(took.elapsed()));
    // Every field made for codes is on some screen or dialog of the program's, and the table
    // reaches the others by the dozen.
    EXPECT_EQ(_codeFieldsMet, kCodeFields);
    EXPECT_GE(_otherFields, 80);
    EXPECT_TRUE(QDir(out.path()).isEmpty()) << "a scene was drawn instead of looked at";
}

}  // namespace
