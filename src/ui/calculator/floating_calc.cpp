/*
 * A floating calculator panel made of a draggable title bar with history and close buttons, a
 * two-line display and a 5×4 key grid. Every key, clicked or typed, goes to press(), which edits
 * the expression text _expr. After each change redraw() recomputes both display lines from _expr,
 * _last and the history. The main line shows the evaluated value, or the raw text in grey when
 * there is none. Opening, closing and position belong to the controller calc(), so the panel
 * closes itself through calc().close() and moves itself through calc().setPos().
 */
#include "ui/calculator/floating_calc.h"

#include "core/i18n.h"
#include "ui/calculator/calc_controller.h"
#include "ui/calculator/calc_expr.h"
#include "ui/scanner/scan_guard.h"
#include "ui_kit/theme.h"
#include "ui/widgets/tr_label.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTextOption>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {
namespace {

// These are the four binary operators as the keys show them. "%" is added separately by
// isOperator, so press() never lets it replace, or be replaced by, a following operator.
const QStringList kOperators{QStringLiteral("+"), QStringLiteral("−"), QStringLiteral("×"), QStringLiteral("÷")};

// One line of the display: digits and signs drawn left to right and against the right edge in
// either language (a label would take the application's direction for a line of neutral
// characters), cut at its start with an ellipsis when too long, or shrunk to fit.
class CalcLine final : public QWidget {
  public:
    // The ignored width lets the layout give the line the display's full width whatever its text's
    // length; set() fixes the height.
    CalcLine(const QString& name, bool shrink, QWidget* parent) : QWidget(parent), _shrink(shrink) {
        setObjectName(name);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    void set(const QString& text, const QFont& font, const QColor& color) {
        _text = text;
        _font = font;
        _color = color;
        // The height follows the font with 4 px spare, so a font change reflows the display.
        setFixedHeight(QFontMetrics(font).height() + 4);
        update();
    }
    const QString& text() const { return _text; }

  protected:
    // A tap on the display gives the panel the keyboard again.
    void mousePressEvent(QMouseEvent*) override {
        // The walk stops at the first ancestor that accepts focus. The display widget keeps
        // QWidget's default NoFocus, so that ancestor is the panel itself.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (w->focusPolicy() != Qt::NoFocus) return w->setFocus(Qt::MouseFocusReason);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        QFont f = _font;
        QString shown = _text;
        if (_shrink) {
            // The font shrinks in 2 px steps until the text fits or the size reaches 12 px. From
            // 34 px that means at most eleven steps, and the text is drawn at 12 px whether it
            // fits or not.
            for (int px = f.pixelSize(); px > 12 && QFontMetrics(f).horizontalAdvance(shown) > width(); px -= 2)
                f.setPixelSize(px - 2);
        } else {
            // ElideLeft drops the start, so the end of a long expression stays visible.
            shown = QFontMetrics(f).elidedText(shown, Qt::ElideLeft, width());
        }
        p.setFont(f);
        p.setPen(_color);
        QTextOption option(Qt::AlignRight | Qt::AlignVCenter);
        // The direction is forced to left-to-right so that a text like "12−3" is not reordered in
        // a right-to-left application.
        option.setTextDirection(Qt::LeftToRight);
        option.setWrapMode(QTextOption::NoWrap);
        p.drawText(QRectF(rect()), shown, option);
    }

  private:
    bool _shrink;
    QString _text;
    QFont _font;
    QColor _color;
};

// press() uses this test after a result: an operator or "%" goes on from the result, and any other
// key starts anew.
bool isOperator(const QString& k) {
    return kOperators.contains(k) || k == u"%";
}

// Results come formatted with thousands commas. Stripping them leaves an expression that can be
// edited one digit at a time.
QString withoutCommas(QString s) {
    return s.remove(u',');
}

// The title bar: dragging it moves the panel, a press gives the panel the keyboard again.
class CalcTitleBar final : public QWidget {
  public:
    CalcTitleBar(QWidget* panel, QWidget* parent) : QWidget(parent), _panel(panel) {
        setObjectName(QStringLiteral("calcTitle"));
        setCursor(Qt::SizeAllCursor);
        setFixedHeight(kCalcTitleHeight);
        setAttribute(Qt::WA_StyledBackground);
    }

  protected:
    void mousePressEvent(QMouseEvent* e) override {
        // The press point, in global coordinates, is the drag's origin, so the panel moving under
        // the cursor does not change the step.
        _from = e->globalPosition().toPoint();
        _panel->setFocus();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        // Only a left-button drag moves the panel.
        if (!(e->buttons() & Qt::LeftButton)) return;
        const QPoint now = e->globalPosition().toPoint();
        QWidget* host = _panel->parentWidget();
        // From where the panel stands now (already kept inside), plus the drag's step.
        const QPoint at = host ? calcPlacement(_panel->pos(), host->size()) : _panel->pos();
        // setPos emits changed, and the layer's sync() then moves the panel. The stored position
        // may lie outside the host, but calcPlacement clamps it whenever the panel is placed.
        calc().setPos(at + (now - _from));
        // Each move adds only the step since the previous event.
        _from = now;
    }

  private:
    QWidget* _panel;
    QPoint _from;
};

QToolButton* titleButton(QWidget* parent, const QString& name, const QString& glyph, const QString& tip) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(glyph);
    b->setAutoRaise(true);
    // Title buttons take no focus, so clicking them leaves the keyboard with the panel.
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedSize(30, 30);
    b->setStyleSheet(QStringLiteral("QToolButton { color: white; font-size: 18px; border: none; border-radius: 15px; }"
                                    "QToolButton:hover { background: rgba(255,255,255,0.18); }"
                                    "QToolButton::menu-indicator { image: none; }"));
    trToolTip(b, tip);
    return b;
}

}  // namespace

FloatingCalc::FloatingCalc(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("calcPanel"));
    // The fixed size is kCalcWidth × kCalcHeight, the same numbers calcPlacement uses to keep the
    // panel inside its host.
    setFixedSize(kCalcWidth, kCalcHeight);
    // StrongFocus lets the panel itself receive keys; keyPressEvent then keeps them from the page
    // beneath.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_StyledBackground);
    const Theme& theme = TovraTheme::current();
    const QColor primary = theme.colors.primary;
    setStyleSheet(QStringLiteral("QFrame#calcPanel { background: %1; border-radius: 18px; }"
                                 "QWidget#calcTitle { background: %2; border-top-left-radius: 18px;"
                                 " border-top-right-radius: 18px; }")
                      .arg(theme.surface.name(), primary.name()));
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(36);
    shadow->setOffset(0, 8);
    // The shadow is black at 54% opacity, with a 36 px blur and an 8 px downward offset.
    shadow->setColor(QColor(0, 0, 0, int(255 * 0.54)));
    setGraphicsEffect(shadow);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* title = new CalcTitleBar(this, this);
    auto* t = new QHBoxLayout(title);
    t->setContentsMargins(8, 0, 8, 0);
    t->setSpacing(6);
    auto* icon = new QLabel(QStringLiteral("▦"), title);
    icon->setStyleSheet(QStringLiteral("color: white; font-size: 20px;"));
    t->addWidget(icon);
    auto* name = trLabel(QStringLiteral("آلة حاسبة"), title,
                         QStringLiteral("color: white; font: 800 15px '%1';").arg(kFontFamily));
    t->addWidget(name);
    auto* keyHint = new QLabel(QStringLiteral("Ctrl+K"), title);
    keyHint->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.6); font-size: 11px;"));
    t->addWidget(keyHint);
    t->addStretch(1);
    _historyButton = titleButton(title, QStringLiteral("calcHistory"), QStringLiteral("⟲"),
                                 QStringLiteral("اللي اتحسب قبل كده"));
    // InstantPopup opens the menu on any click of the button.
    _historyButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(_historyButton);
    menu->setObjectName(QStringLiteral("calcHistoryMenu"));
    // Entries run left to right, as the display does.
    menu->setLayoutDirection(Qt::LeftToRight);
    menu->setStyleSheet(QStringLiteral("QMenu::item { min-height: 48px; padding: 0 16px; }"));
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // The menu is rebuilt each time it opens, so it lists the current history, newest first
        // because press() prepends.
        menu->clear();
        for (int i = 0; i < _hist.size(); ++i) {
            // Left to right like the display: an embedding, since a menu entry has no direction of its own.
            QAction* a = menu->addAction(QChar(0x202A) + _hist[i].first + QStringLiteral(" = ") + _hist[i].second +
                                         QChar(0x202C));
            // Each action keeps its index; recall() checks it against the history as it is when
            // the action is triggered.
            connect(a, &QAction::triggered, this, [this, i] { recall(i); });
        }
    });
    _historyButton->setMenu(menu);
    t->addWidget(_historyButton);
    auto* close = titleButton(title, QStringLiteral("calcClose"), QStringLiteral("✕"), QStringLiteral("قفل (Esc)"));
    // Closing goes through the controller, whose changed signal makes the layer delete this panel.
    connect(close, &QToolButton::clicked, this, [] { calc().close(); });
    t->addWidget(close);
    column->addWidget(title);

    // The display reads left to right in either language, as numbers do.
    auto* display = new QWidget(this);
    display->setObjectName(QStringLiteral("calcDisplay"));
    display->setLayoutDirection(Qt::LeftToRight);
    auto* d = new QVBoxLayout(display);
    d->setContentsMargins(14, 8, 14, 8);
    d->setSpacing(0);
    // The upper line elides and shows the last finished calculation or the text being typed; the
    // lower line shrinks and shows the value.
    _upper = new CalcLine(QStringLiteral("calcUpper"), false, display);
    d->addWidget(_upper);
    _main = new CalcLine(QStringLiteral("calcMain"), true, display);
    d->addWidget(_main);
    column->addWidget(display);

    auto* pad = new QWidget(this);
    pad->setLayoutDirection(Qt::LeftToRight);
    auto* grid = new QGridLayout(pad);
    grid->setContentsMargins(6, 0, 6, 6);
    grid->setSpacing(0);
    const QStringList rows[] = {
        {QStringLiteral("C"), QStringLiteral("⌫"), QStringLiteral("%"), QStringLiteral("÷")},
        {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("×")},
        {QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("−")},
        {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("+")},
        {QStringLiteral("±"), QStringLiteral("0"), QStringLiteral("."), QStringLiteral("=")},
    };
    // Tints laid over the panel's colour as solid colours: a see-through key face is drawn
    // twice under the panel's shadow.
    const auto over = [&](const QColor& tint, double alpha) {
        const QColor& base = theme.surface;
        // Each channel moves alpha of the way from the surface toward the tint: a surface channel
        // of 0.0 and a tint of 1.0 at 0.25 give 0.25.
        return QColor::fromRgbF(base.redF() + (tint.redF() - base.redF()) * alpha,
                                base.greenF() + (tint.greenF() - base.greenF()) * alpha,
                                base.blueF() + (tint.blueF() - base.blueF()) * alpha)
            .name();
    };
    // On a dark theme plain keys are the surface lifted 6% toward white; on a light one they are a
    // fixed pale grey.
    const QString plainBg = theme.dark ? over(Qt::white, 0.06) : QStringLiteral("#F1F5F9");
    // Operator keys mix the primary colour over the surface, more strongly on a dark theme.
    const QString opBg = over(primary, theme.dark ? 0.25 : 0.12);
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 4; ++c) {
            const QString key = rows[r][c];
            auto* b = new QPushButton(key, pad);
            b->setObjectName(QStringLiteral("calcKey_") + key);
            // Keys take no focus, so a click leaves the keyboard where it was; the click handler
            // also hands it back to the panel explicitly.
            b->setFocusPolicy(Qt::NoFocus);
            b->setCursor(Qt::PointingHandCursor);
            // Four equal columns of the panel's width, whatever the label's own size.
            b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
            b->setMinimumSize(1, 1);
            QString bg = plainBg, fg = theme.text.name();
            if (key == u"C") fg = colors::kRed.name();
            // "%" and the four operators share the operator tint.
            if (isOperator(key)) bg = opBg, fg = primary.name();
            if (key == u"=") bg = primary.name(), fg = QStringLiteral("white");
            b->setStyleSheet(QStringLiteral("QPushButton { margin: 3px; padding: 0; min-width: 0; min-height: 0;"
                                            " border: none; border-radius: 12px;"
                                            " background: %1; color: %2; font: 800 20px '%3'; }"
                                            "QPushButton:pressed { background: %4; }")
                                 .arg(bg, fg, kFontFamily, over(primary, 0.3)));
            connect(b, &QPushButton::clicked, this, [this, key] {
                press(key);
                // After each tap the panel takes the keyboard again, so typed keys keep coming to
                // it.
                setFocus();
            });
            grid->addWidget(b, r, c);
        }
    }
    // Stretch factor 1 gives the key grid all the height left after the title and the display.
    column->addWidget(pad, 1);
    // This draws the empty state: "0" on the main line, the empty expression on the upper line and
    // no history button.
    redraw();
    // It takes a person's typing as a field does: a scan while it has the keyboard is refused
    // aloud, and what the scan's first keys typed is taken back.
    ScanGuard* guard = typingGuard(this);
    // The snapshot holds the expression and the fresh-result flag; restoring both and redrawing
    // brings the panel back to how it was before the scan's keys.
    guard->setUndo([this] { return QVariant(QVariantList{_expr, _fresh}); },
                   [this](const QVariant& before) {
                       const QVariantList was = before.toList();
                       _expr = was.value(0).toString();
                       _fresh = was.value(1).toBool();
                       redraw();
                   });
}

std::optional<double> FloatingCalc::value() const {
    // The value is evaluated from scratch on each call; an empty text, one cut short or one with a
    // division by zero gives none.
    return evalExpr(_expr);
}

QString FloatingCalc::upperLine() const {
    // _last stays until C, so after more typing the upper line still shows the last finished
    // calculation with its " =".
    return _last ? *_last : _expr;
}

QString FloatingCalc::mainLine() const {
    if (_expr.isEmpty()) return QStringLiteral("0");
    // "1200+5" shows "1,205"; a text with no value, such as "5÷0", is shown as typed.
    if (const auto v = value()) return fmtCalc(*v);
    return _expr;
}

void FloatingCalc::press(const QString& key) {
    // C clears the expression and the last result line, but not the history.
    if (key == u"C") {
        _expr.clear();
        _last.reset();
    } else if (key == u"⌫") {
        // Backspace removes one character, even from a fresh result; _fresh is cleared below, so
        // typing continues the shortened text.
        _expr.chop(1);
    } else if (key == u"=") {
        const auto v = value();
        // An empty or valueless expression leaves everything as it was: no history entry and no
        // redraw.
        if (_expr.isEmpty() || !v) return;
        _hist.prepend({_expr, fmtCalc(*v)});
        while (_hist.size() > kHistory) _hist.removeLast();
        _last = _expr + QStringLiteral(" =");
        // The result becomes the new expression without commas: "1000÷4" leaves "250", ready for
        // an operator.
        _expr = withoutCommas(fmtCalc(*v));
        _fresh = true;
        redraw();
        return;
    } else if (key == u"±") {
        // ± replaces the whole expression with its negated value, so "3+4" becomes "-7"; "5÷0",
        // which has no value, stays as it is.
        if (const auto v = value()) _expr = withoutCommas(fmtCalc(-*v));
    } else {
        // Typing after a result starts anew; an operator goes on from it.
        if (_fresh && !isOperator(key)) _expr.clear();
        // A second operator in a row replaces the first, so "5+" followed by × gives "5×".
        if (kOperators.contains(key) && !_expr.isEmpty() && kOperators.contains(_expr.right(1))) _expr.chop(1);
        // Within the number being typed, a second point is refused and a point with no digit
        // before it gets a leading 0: "3+" followed by "." gives "3+0.".
        if (key == u".") {
            qsizetype i = _expr.size();
            while (i > 0 && (_expr[i - 1].isDigit() || _expr[i - 1] == u'.')) --i;
            const QStringView run = QStringView(_expr).mid(i);
            if (run.contains(u'.')) return;
            if (run.isEmpty()) _expr += u'0';
        }
        _expr += key;
    }
    // Every edit except "=" ends the fresh-result state, C and ⌫ included.
    _fresh = false;
    redraw();
}

void FloatingCalc::recall(int index) {
    // An index outside the history does nothing.
    if (index < 0 || index >= _hist.size()) return;
    // The recalled result replaces the expression and counts as fresh: a digit replaces it, an
    // operator goes on from it.
    _expr = withoutCommas(_hist[index].second);
    _fresh = true;
    redraw();
}

bool FloatingCalc::onKey(QKeyEvent* e) {
    // Only presses are handled here; a release returns false, and keyReleaseEvent accepts it
    // anyway.
    if (e->type() != QEvent::KeyPress) return false;
    const int k = e->key();
    // Escape closes through the controller, which then removes this panel.
    if (k == Qt::Key_Escape) {
        calc().close();
        return true;
    }
    // Return, Enter and a typed "=" all evaluate.
    if (k == Qt::Key_Return || k == Qt::Key_Enter || e->text() == u"=") {
        press(QStringLiteral("="));
        return true;
    }
    if (k == Qt::Key_Backspace) {
        press(QStringLiteral("⌫"));
        return true;
    }
    // Delete clears everything, as C does.
    if (k == Qt::Key_Delete) {
        press(QStringLiteral("C"));
        return true;
    }
    // The value is copied without commas, or nothing is copied when there is no value; the key
    // counts as handled either way.
    if (e->matches(QKeySequence::Copy) || ((e->modifiers() & Qt::ControlModifier) && k == Qt::Key_C)) {
        if (const auto v = value()) QApplication::clipboard()->setText(withoutCommas(fmtCalc(*v)));
        return true;
    }
    const QString text = e->text();
    // Past this point only single-character keys are mapped; anything else reports unhandled,
    // though keyPressEvent still accepts it.
    if (text.size() != 1) return false;
    QChar c = text[0];
    // Arabic-Indic digits are the digits of the same value.
    if (c.unicode() >= 0x0660 && c.unicode() <= 0x0669) c = QChar(u'0' + (c.unicode() - 0x0660));
    if (c >= u'0' && c <= u'9') {
        press(QString(c));
        return true;
    }
    // These map typed characters onto panel keys: "*", "x" and "X" multiply, "-" becomes the minus
    // sign, and a comma as well as both point characters give the decimal point.
    static const QList<QPair<QString, QString>> typed{
        {QStringLiteral("*"), QStringLiteral("×")}, {QStringLiteral("x"), QStringLiteral("×")},
        {QStringLiteral("X"), QStringLiteral("×")}, {QStringLiteral("/"), QStringLiteral("÷")},
        {QStringLiteral("-"), QStringLiteral("−")}, {QStringLiteral("+"), QStringLiteral("+")},
        {QStringLiteral("%"), QStringLiteral("%")}, {QStringLiteral("."), QStringLiteral(".")},
        {QStringLiteral(","), QStringLiteral(".")}, {QStringLiteral("٫"), QStringLiteral(".")},
    };
    for (const auto& [from, key] : typed) {
        if (QString(c) == from) {
            press(key);
            return true;
        }
    }
    return false;
}

void FloatingCalc::keyPressEvent(QKeyEvent* event) {
    onKey(event);
    // Handled or not, a key typed into the calculator stays here: passed on, it would reach the
    // page beneath, and at the counter that is the code field.
    event->accept();
}

void FloatingCalc::keyReleaseEvent(QKeyEvent* event) {
    // Releases are kept from the page beneath, as presses are.
    event->accept();
}

void FloatingCalc::showEvent(QShowEvent* event) {
    QFrame::showEvent(event);
    // Only the first show asks for focus.
    if (_focusAsked) return;
    _focusAsked = true;
    // The focus request is deferred to the next event-loop turn, after the panel is actually
    // visible.
    QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

void FloatingCalc::redraw() {
    QFont upper(kFontFamily);
    upper.setPixelSize(14);
    // _upper and _main were made as CalcLine in the constructor, hence the casts.
    static_cast<CalcLine*>(_upper)->set(upperLine(), upper, colors::kGrey);
    // The history button appears only once something has been calculated.
    _historyButton->setVisible(!_hist.isEmpty());
    fitMain();
}

void FloatingCalc::fitMain() {
    QFont f(kFontFamily);
    f.setPixelSize(34);
    f.setWeight(QFont::Black);
    // Grey marks a text that has no value yet, such as "5÷0"; an empty expression shows "0" in the
    // normal text colour.
    const bool hint = !_expr.isEmpty() && !value();
    static_cast<CalcLine*>(_main)->set(mainLine(), f, hint ? colors::kGrey : TovraTheme::current().text);
}

}  // namespace ui
