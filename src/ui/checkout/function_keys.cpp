/*
 * Holds the checkout's twelve function keys in one table, numbered 1 to 12 with a label and an
 * icon, and maps F1 to F12 key events onto those numbers. The bar builds one button per entry,
 * each with a key cap and a label that fits itself, and clicking it calls run with the key's
 * number. The help dialog lists the same table and adds Ctrl+K, so the bar and the help never
 * disagree. The pay key, number 12, is drawn with its own colours.
 */
#include "ui/checkout/function_keys.h"

#include "core/i18n.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/widgets/glow_button.h"
#include "ui/retranslate.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/theme.h"
#include "ui/widgets/tr_label.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

namespace ui {
namespace {

using i18n::tr;

const QColor kBarGreen{0x0B, 0x2E, 0x2A};

// The label on one line, else broken into two at a space or after a "/", at 11 pixels or, where
// that does not fit the label's width and height, down to 8; only then cut with an ellipsis.
// The whole text is its tooltip. Twelve keys share a 1280-pixel window: one line at one size
// would cut most labels, and two lines must fit the bar's height as well as the key's width.
class ElidedLabel final : public QLabel {
  public:
    explicit ElidedLabel(QWidget* parent) : QLabel(parent) {
        setMinimumWidth(1);
        // Ignored horizontally so the layout hands the label whatever width it has, and the label
        // then fits its text to that width instead of asking for room.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QFont bold(kFontFamily);
        bold.setWeight(QFont::Bold);
        bold.setPixelSize(kLargestPx);
        setFont(bold);
    }
    void setFullText(const QString& text) {
        _full = text;
        setToolTip(text);
        refit();
    }
    const QString& fullText() const { return _full; }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        refit();
    }

  private:
    static constexpr int kLargestPx = 11;
    static constexpr int kSmallestPx = 8;

    // The text on one line or two as it fits in room (width) and height at these metrics, else
    // nothing.
    std::optional<QString> fitted(const QFontMetrics& metrics, int room, int height) const {
        // A text narrower than the room is kept whole on one line.
        if (metrics.horizontalAdvance(_full) <= room) return _full;
        // Two lines need the height of one line plus a line spacing; when the label is lower than
        // that, no break is tried.
        if (metrics.height() + metrics.lineSpacing() > height) return std::nullopt;
        // A break falls before a space or right after a slash: "ab cd" at i=2 gives "ab" and "cd"
        // once trimmed, and "ab/cd" at i=3 gives "ab/" and "cd". The first break where both halves
        // fit wins, not the most even one.
        for (int i = 1; i < _full.size(); ++i) {
            if (_full[i] != u' ' && _full[i - 1] != u'/') continue;
            const QString first = _full.left(i).trimmed();
            const QString second = _full.mid(i).trimmed();
            if (metrics.horizontalAdvance(first) <= room && metrics.horizontalAdvance(second) <= room)
                return first + u'\n' + second;
        }
        return std::nullopt;
    }

    void refit() {
        // At least 1, so a label not yet laid out (width 0) still gets a usable room.
        const int room = std::max(width(), 1);
        const int high = std::max(height(), 1);
        QFont f = font();
        // Tries 11, 10, 9, then 8 pixels; the first size where the text fits is kept.
        for (int px = kLargestPx; px >= kSmallestPx; --px) {
            f.setPixelSize(px);
            if (const std::optional<QString> text = fitted(QFontMetrics(f), room, high)) {
                // The font is set only when its size changes, so a resize that keeps the size does
                // not set the font again.
                if (font().pixelSize() != px) setFont(f);
                setText(*text);
                return;
            }
        }
        // After the loop f is at 8 pixels, the smallest size, and the text is cut to the room with
        // an ellipsis.
        if (font().pixelSize() != kSmallestPx) setFont(f);
        setText(QFontMetrics(f).elidedText(_full, Qt::ElideRight, room));
    }
    QString _full;
};

// A key cap: the key's name on a small face, dark on amber; the pay key's, amber on dark.
struct CapColors {
    QColor fill;
    QColor ink;
};
const CapColors kCap{colors::kAmberLight, colors::kSlate};
const CapColors kPayCap{colors::kSlate, colors::kAmber};
// The function keys' faces on the bar: the pay key lit, the others a faint wash.
const QColor kBarKeyFace{255, 255, 255, 18};

QLabel* keyCap(const QString& text, const CapColors& face, QWidget* parent) {
    auto* cap = new QLabel(text, parent);
    cap->setObjectName(QStringLiteral("keyCap"));
    // Left to right, so "F12" keeps its order inside a right-to-left layout.
    cap->setLayoutDirection(Qt::LeftToRight);
    cap->setAlignment(Qt::AlignCenter);
    cap->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 4px; padding: 1px 5px;"
                                      " font: 800 11px '%3';")
                           .arg(face.fill.name(), face.ink.name(), kFontFamily));
    return cap;
}

}  // namespace

const QList<HotkeyDef>& kHotkeys() {
    // Built once, at the first call; the order of the list is the order of the bar and of the
    // help.
    static const QList<HotkeyDef> keys{
        {1, QStringLiteral("مساعدة"), QStringLiteral("?")},
        {2, QStringLiteral("باركود/بحث"), QStringLiteral("▥")},
        {3, QStringLiteral("العميل"), QStringLiteral("☺")},
        {4, QStringLiteral("خصم"), QStringLiteral("%")},
        {5, QStringLiteral("الأصناف"), QStringLiteral("▦")},
        {6, QStringLiteral("الفواتير"), QStringLiteral("▤")},
        {7, QStringLiteral("الوردية"), QStringLiteral("◫")},
        {8, QStringLiteral("مرتجع"), QStringLiteral("↩")},
        {9, QStringLiteral("تعليق/استرجاع"), QStringLiteral("‖")},
        {10, QStringLiteral("فتح الدرج"), QStringLiteral("⊟")},
        {11, QStringLiteral("مسح الفاتورة"), QStringLiteral("✕")},
        {12, QStringLiteral("دفع"), QStringLiteral("$")},
    };
    return keys;
}

int fKeyNumber(const QKeyEvent* event) {
    const int key = event->key();
    // Only F1 to F12 map, F1 to 1 and F12 to 12; every other key gives 0. The F keys follow one
    // another in Qt's key values.
    return key >= Qt::Key_F1 && key <= Qt::Key_F12 ? key - Qt::Key_F1 + 1 : 0;
}

FKeyBar::FKeyBar(std::function<void(int)> run, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("fkeyBar"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(themed(QStringLiteral("ui--FKeyBar { background: {keyBar}; }")));
    // With margins of 5 above and below, the keys get 36 of the bar's 46 pixels.
    setFixedHeight(46);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 5, 6, 5);
    row->setSpacing(5);
    for (const HotkeyDef& def : kHotkeys()) {
        const bool pay = def.number == 12;
        auto* content = new QWidget;
        auto* h = new QHBoxLayout(content);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(5);
        const QString capText = QStringLiteral("F%1").arg(def.number);
        h->addWidget(keyCap(capText, pay ? kPayCap : kCap, content));
        auto* label = new ElidedLabel(content);
        label->setObjectName(QStringLiteral("fkeyLabel"));
        setTone(label, pay ? QStringLiteral("ink") : QStringLiteral("onDark"));
        // The label's text comes from the untranslated source through tr, so every call fits the
        // translated text again.
        onLanguageChange(label, [label, source = def.label] { label->setFullText(i18n::tr(source)); });
        h->addWidget(label, 1);
        auto* button = new GlowButton(content, pay ? colors::kAmber : kBarKeyFace,
                                      pay ? colors::kAmberLight : QColor(), 8, 5, this);
        button->setObjectName(QStringLiteral("fkey%1").arg(def.number));
        // With Ignored width and a stretch of 1 each, the twelve buttons share the bar's width
        // equally, whatever their labels' length.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        // The key's number is captured by value, so each button runs its own number.
        connect(button, &QAbstractButton::clicked, this, [run, n = def.number] { run(n); });
        row->addWidget(button, 1);
    }
}

void showHotkeysHelp(QWidget* context) {
    DialogFrame frame =
        makeDialogFrame(context, QStringLiteral("hotkeysHelp"), i18n::tr(QStringLiteral("اختصارات الكيبورد")),
                        QString(), QStringLiteral("تمام"));
    // Only the confirm button stays, since the help asks nothing.
    frame.cancel->hide();
    frame.dialog->setFixedWidth(460);
    auto addRow = [&](const QString& cap, const QString& label, const QString& icon) {
        auto* row = new QHBoxLayout();
        row->addWidget(keyCap(cap, kCap, frame.dialog));
        auto* text = trLabel(label, frame.dialog, QStringLiteral("font-weight: 700;"));
        row->addWidget(text, 1);
        auto* glyph = new QLabel(icon, frame.dialog);
        setTone(glyph, QStringLiteral("muted"));
        row->addWidget(glyph);
        frame.content->addLayout(row);
    };
    for (const HotkeyDef& def : kHotkeys())
        addRow(QStringLiteral("F%1").arg(def.number), def.label, def.icon);
    // Ctrl+K is not in the table and has no key on the bar, so it is added here by hand.
    addRow(QStringLiteral("Ctrl+K"), QStringLiteral("آلة حاسبة عايمة"), QStringLiteral("▦"));
    auto* note =
        trLabel(QStringLiteral("تقدر تخفي الشريط اللي تحت من: الإعدادات ← المظهر (الاختصارات بتفضل شغالة)"),
                frame.dialog, themed(QStringLiteral("color: {muted}; font-size: 11px;")));
    note->setWordWrap(true);
    frame.content->addWidget(note);
    endWithOpener(frame.dialog, context);
    frame.dialog->show();
}

}  // namespace ui
