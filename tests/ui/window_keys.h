#pragma once
// Keys as the window system delivers them: to the window on top (the modal dialog, else the
// active window), each stamped with the time the keyboard sent it, the shortcut question
// first, then the press and the release. The window forwards them to its focused widget and
// the application carries them up its parents, as for a real keyboard. The times are the
// test's own: a person types 100 ms apart, a scanner 5 ms. One keyboard serves the whole test
// program and its clock runs on, as a real one does: each new user of it starts a minute after
// the last key of the one before, so no earlier key looks like the start of a burst.
#include <QApplication>
#include <QKeyEvent>
#include <QList>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>

Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace uitest {

class WindowKeys {
  public:
    static constexpr int kPerson = 100;
    static constexpr int kScanner = 5;
    // A person's key is held down 60-100 ms; the next often goes down before it is let go.
    static constexpr int kHeldMs = 85;
    static constexpr int kRollMs = 70;

    WindowKeys() { _time += 60'000; }

    // Types text, a key every gapMs.
    void type(const QString& text, int gapMs) {
        for (QChar c : text) {
            const Qt::Key key = c.unicode() < 128 ? QTest::asciiToKey(char(c.unicode())) : Qt::Key_unknown;
            press(key, gapMs, QString(c));
        }
    }
    // One key, gapMs after the last one; its text as a keyboard sends it.
    void press(Qt::Key key, int gapMs, QString text = {}) {
        if (text.isEmpty()) text = textOf(key);
        _time += gapMs;
        QWidget* top = targetWidget();
        if (!top) return;
        // A person sees the window before typing into it: it has the keyboard by then.
        (void)QTest::qWaitForWindowActive(top);
        QApplication::processEvents();
        QWindow* window = top->windowHandle();
        if (!window) return;
        if (!qt_sendShortcutOverrideEvent(window, ulong(_time), key, Qt::NoModifier, text, false, 1))
            send(window, QEvent::KeyPress, key, text);
        _time += 1;  // a key is let go a moment after it goes down
        if ((window = target())) send(window, QEvent::KeyRelease, key, text);
        QApplication::processEvents();
    }
    // Types text as a person does: each key held kHeldMs and the next pressed kRollMs after the
    // one before, while that one is still down ("\r" is the Enter key).
    void typeHeld(const QString& text) {
        struct Edge {
            quint64 at;
            bool down;
            Qt::Key key;
            QString text;
        };
        QList<Edge> edges;
        quint64 at = _time;
        for (QChar c : text) {
            at += kRollMs;
            const Qt::Key key = c == u'\r'          ? Qt::Key_Return
                                : c.unicode() < 128 ? QTest::asciiToKey(char(c.unicode()))
                                                    : Qt::Key_unknown;
            edges.append({at, true, key, QString(c)});
            edges.append({at + kHeldMs, false, key, QString(c)});
        }
        std::stable_sort(edges.begin(), edges.end(),
                         [](const Edge& a, const Edge& b) { return a.at < b.at; });
        for (const Edge& e : edges) {
            _time = e.at;
            QWidget* top = targetWidget();
            if (!top) continue;
            (void)QTest::qWaitForWindowActive(top);
            QWindow* window = top->windowHandle();
            if (!window) continue;
            if (!e.down)
                send(window, QEvent::KeyRelease, e.key, e.text);
            else if (!qt_sendShortcutOverrideEvent(window, ulong(_time), e.key, Qt::NoModifier, e.text, false,
                                                   1))
                send(window, QEvent::KeyPress, e.key, e.text);
            QApplication::processEvents();
        }
    }
    // A code as a scanner sends it, a while after the last key: its keys 5 ms apart, then an
    // Enter enterGapMs after the last (a scanner may send it a moment later).
    void scan(const QString& code, int enterGapMs = kScanner) {
        _time += 1000;
        type(code, kScanner);
        press(Qt::Key_Return, enterGapMs);
    }
    static quint64 now() { return _time; }

  private:
    static QWidget* targetWidget() {
        QWidget* top = QApplication::activeModalWidget();
        if (!top) top = QApplication::activeWindow();
        if (!top) top = QApplication::focusWidget() ? QApplication::focusWidget()->window() : nullptr;
        return top;
    }
    static QWindow* target() {
        QWidget* top = targetWidget();
        return top ? top->windowHandle() : nullptr;
    }
    static QString textOf(Qt::Key key) {
        switch (key) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                return QStringLiteral("\r");
            case Qt::Key_Escape:
                return QStringLiteral("\x1b");
            case Qt::Key_Backspace:
                return QStringLiteral("\b");
            default:
                return {};
        }
    }
    void send(QWindow* window, QEvent::Type type, Qt::Key key, const QString& text) {
        QKeyEvent event(type, key, Qt::NoModifier, text);
        event.setTimestamp(_time);
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::sendEvent(window, &event);
    }

    // The keyboard's clock: some while after the window system started.
    static inline quint64 _time = 5'000'000;
};

}  // namespace uitest
