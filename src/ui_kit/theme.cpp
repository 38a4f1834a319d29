/*
 * Builds themes from a fixed table of named palettes and installs one application-wide while
 * remembering it as current. Both build() functions fill a Theme's colours and then derive a
 * QPalette and a style sheet from them. apply() stores the theme as current and pushes its font,
 * palette and sheet to the application. themed() fills brace-named roles in widget style sheets
 * with the current theme's colours. setTone and setButtonKind set the properties that the
 * generated sheet's selectors match and re-polish the widget so the change shows.
 */
#include "ui_kit/theme.h"

#include "services/print/plex_font.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>

#include <utility>

namespace ui {
namespace {

QColor hex(const char* s) {
    // A string that does not parse gives an invalid QColor.
    return QColor(QString::fromLatin1(s));
}

const PaletteEntry& entryOf(const QString& key) {
    // An unknown key falls back to the table's first palette, so every key yields one.
    for (const PaletteEntry& e : kPalettes())
        if (e.key == key) return e;
    return kPalettes().front();
}

Theme& currentTheme() {
    // The theme in force before any apply(): the first palette, light; apply() overwrites this
    // same object.
    static Theme theme = TovraTheme::build(QStringLiteral("green"), false);
    return theme;
}

QString name(const QColor& c) {
    // HexRgb drops alpha; translucent colours go through rgba() instead.
    return c.name(QColor::HexRgb);
}

// The palette of the widgets that take no style sheet rule of their own.
QPalette paletteOf(const Theme& t) {
    QPalette p;
    const QColor text = t.text;
    p.setColor(QPalette::Window, t.page);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, t.surface);
    p.setColor(QPalette::AlternateBase, t.page);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, t.surface);
    p.setColor(QPalette::ButtonText, t.colors.primary);
    p.setColor(QPalette::Highlight, t.colors.primary);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, t.surface);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, colors::kGrey);
    p.setColor(QPalette::Link, t.colors.primary);
    // Set after the all-group roles above, which would otherwise overwrite the disabled ones.
    p.setColor(QPalette::Disabled, QPalette::Text, colors::kGrey);
    p.setColor(QPalette::Disabled, QPalette::WindowText, colors::kGrey);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, colors::kGrey);
    return p;
}

QString styleSheetOf(const Theme& t) {
    const QColor& pr = t.colors.primary;
    const QColor& li = t.colors.light;
    const bool d = t.dark;
    // Hover and pressed tints of the light shade are stronger in dark mode: 0.20 against 0.10, and
    // 0.30 against 0.18.
    const QString hover = rgba(li, d ? 0.20 : 0.10);
    // Text in the palette's colour on a dark page: the light shade, or slate would not show.
    const QColor accent = d ? li : pr;
    const QString pressed = rgba(li, d ? 0.30 : 0.18);
    QString s;
    // Blocks are appended in order, and a later rule of equal specificity wins, which
    // MTheme::build relies on when it appends its overrides.
    s += QStringLiteral("QWidget#page, QMainWindow { background: %1; }\n").arg(name(t.page));
    s += QStringLiteral("QDialog { background: %1; }\n").arg(name(t.surface));
    // The header of a page.
    s += QStringLiteral(
             "QWidget#appBar { background: %1; }\n"
             "QWidget#appBar QLabel { color: white; font: bold 18px '%2'; }\n")
             .arg(name(pr), kFontFamily);
    // A card that is a key shows the keyboard is on it as a field does.
    s += QStringLiteral(
             "QFrame[card=\"true\"] { background: %1; border: 1px solid %2; border-radius: 14px; }\n"
             "QFrame[card=\"true\"]:focus { border: 2px solid %3; }\n")
             .arg(name(t.surface), name(t.line), name(li));
    s += QStringLiteral("QFrame[divider=\"true\"] { background: %1; max-height: 1px; border: none; }\n")
             .arg(name(t.line));
    // Buttons: outlined is the default look, filled and danger stand out, text is bare.
    s += QStringLiteral(
             "QPushButton { color: %1; background: transparent; font: 600 15px '%2'; min-width: 64px;"
             " min-height: 46px; padding: 0 16px; border: 1px solid %3; border-radius: 12px; }\n"
             "QPushButton:hover { border: 2px solid %1; background: %4; }\n"
             "QPushButton:focus { background: %4; }\n"
             "QPushButton:pressed { background: %5; }\n"
             "QPushButton:disabled { color: %6; border-color: %7; }\n")
             .arg(name(accent), kFontFamily, rgba(accent, 0.5), hover, pressed, name(colors::kGrey),
                  name(t.line));
    // Filled buttons lighten on hover and press by blending 14% and 24% toward white, not by using
    // the light shade.
    s += QStringLiteral(
             "QPushButton[kind=\"filled\"] { color: white; background: %1; font: bold 15px '%2'; border: 1px "
             "solid %1; }\n"
             "QPushButton[kind=\"filled\"]:hover { background: %3; border: 2px solid %1; }\n"
             "QPushButton[kind=\"filled\"]:focus { background: %3; }\n"
             "QPushButton[kind=\"filled\"]:pressed { background: %4; }\n"
             "QPushButton[kind=\"filled\"]:disabled { background: %5; border-color: %5; color: %6; }\n")
             .arg(name(pr), kFontFamily, name(blendWhite(pr, 0.14)), name(blendWhite(pr, 0.24)), name(t.line),
                  name(colors::kGrey));
    s += QStringLiteral(
             "QPushButton[kind=\"danger\"] { color: white; background: %1; font: bold 15px '%2'; border: 1px "
             "solid %1; }\n"
             "QPushButton[kind=\"danger\"]:hover { background: %3; }\n")
             .arg(name(colors::kRed), kFontFamily, name(blendWhite(colors::kRed, 0.14)));
    // The text kind drops the default border; the same hover tint covers QToolButton.
    s += QStringLiteral(
             "QPushButton[kind=\"text\"] { border: none; border-radius: 10px; min-width: 48px; padding: 0 "
             "10px; }\n"
             "QPushButton[kind=\"text\"]:hover, QPushButton[kind=\"text\"]:focus { background: %1; }\n"
             "QToolButton:hover { background: %1; border-radius: 10px; }\n")
             .arg(hover);
    // Text fields: filled, rounded, the light colour marks the one with the focus.
    s += QStringLiteral(
             "QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QComboBox { background: %1; border: 1px solid "
             "%2;"
             " border-radius: 12px; padding: 8px 12px; color: %3; selection-background-color: %4; }\n"
             "QLineEdit:hover, QComboBox:hover { background: %5; }\n"
             // The drop-down belongs to the field: no box of its own at the field's edge. Once the
             // drop-down is styled the toolkit draws no arrow of its own, so the arrow is a picture.
             "QComboBox::drop-down { border: none; background: transparent; width: 28px; }\n"
             "QComboBox::down-arrow { image: url(:/assets/ui/combo-arrow.png); width: 12px; height: 12px; }\n"
             "QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus { border: 2px solid "
             "%6; }\n")
             .arg(name(t.fieldFill), name(t.fieldLine), name(t.text), rgba(li, d ? 0.30 : 0.18),
                  d ? rgba(li, 0.10) : rgba(li, 0.05), name(li));
    // Selected items read white on dark pages and primary on light ones, over a faint tint of the
    // light shade.
    s += QStringLiteral(
             "QListView::item:selected, QTreeView::item:selected, QTableView::item:selected"
             " { color: %1; background: %2; }\n"
             "QListView::item:hover, QTreeView::item:hover { background: %3; }\n")
             .arg(d ? QStringLiteral("white") : name(pr), rgba(li, d ? 0.16 : 0.08), hover);
    s += QStringLiteral("QToolTip { color: %1; background: %2; border: 1px solid %3; }\n")
             .arg(name(t.text), name(t.surface), name(t.line));
    // Text roles (setTone).
    s += QStringLiteral(
             "*[tone=\"muted\"] { color: %1; }\n"
             "*[tone=\"error\"] { color: %2; }\n"
             "*[tone=\"success\"] { color: %3; }\n"
             "*[tone=\"warning\"] { color: %4; }\n"
             "*[tone=\"onDark\"] { color: white; }\n"
             "*[tone=\"onDarkMuted\"] { color: %5; }\n"
             "*[tone=\"info\"] { color: %6; }\n"
             "*[tone=\"ink\"] { color: %7; }\n"
             "*[tone=\"accent\"] { color: %8; }\n")
             .arg(name(colors::kGrey), name(colors::kRed), name(colors::kGreen), name(colors::kAmber),
                  name(colors::kOnDarkMuted), name(colors::kInfo), name(colors::kSlate), name(accent));
    // The tone selectors match any widget whose tone property setTone has set.
    return s;
}

}  // namespace

const QList<PaletteEntry>& kPalettes() {
    // The first entry doubles as the fallback for unknown keys, so its position matters.
    static const QList<PaletteEntry> table = {
        {QStringLiteral("green"), {hex("#0F766E"), hex("#14B8A6"), hex("#0B5A54")}},
        {QStringLiteral("blue"), {hex("#1D4ED8"), hex("#3B82F6"), hex("#1E3A8A")}},
        {QStringLiteral("purple"), {hex("#6D28D9"), hex("#8B5CF6"), hex("#4C1D95")}},
        {QStringLiteral("orange"), {hex("#C2410C"), hex("#F97316"), hex("#7C2D12")}},
        {QStringLiteral("slate"), {hex("#334155"), hex("#64748B"), hex("#0F172A")}},
    };
    return table;
}

QString themed(QString sheet) {
    const Theme& t = TovraTheme::current();
    // Rebuilt on each call from the theme current at that moment, so a sheet themed before an
    // apply() keeps the old colours until it is themed again.
    const std::pair<QLatin1StringView, QColor> roles[] = {
        {QLatin1StringView("{primary}"), t.colors.primary},
        {QLatin1StringView("{line}"), t.line},
        {QLatin1StringView("{surface}"), t.surface},
        {QLatin1StringView("{muted}"), colors::kGrey},
        {QLatin1StringView("{success}"), colors::kGreen},
        {QLatin1StringView("{danger}"), colors::kRed},
        {QLatin1StringView("{warning}"), colors::kAmber},
        {QLatin1StringView("{hot}"), colors::kHot},
        {QLatin1StringView("{ink}"), colors::kSlate},
        {QLatin1StringView("{keyBar}"), colors::kKeyBar},
        {QLatin1StringView("{inkText}"), colors::kInkText},
        {QLatin1StringView("{highlight}"), colors::kAmberLight},
        {QLatin1StringView("{paper}"), QColor(Qt::white)},
        {QLatin1StringView("{paperEdge}"), colors::kLine},
        {QLatin1StringView("{deep}"), t.colors.deep},
        {QLatin1StringView("{onDark}"), QColor(Qt::white)},
        {QLatin1StringView("{done}"), colors::kSuccess},
        {QLatin1StringView("{keyFace}"), colors::kKeyFace},
        {QLatin1StringView("{keySoft}"), colors::kKeySoft},
        {QLatin1StringView("{keyEdge}"), colors::kLine},
        {QLatin1StringView("{dangerTint}"), colors::kDangerTint},
        {QLatin1StringView("{brand}"), colors::kBrand},
        {QLatin1StringView("{lock}"), colors::kLockTeal},
        {QLatin1StringView("{steel}"), colors::kSteel},
        {QLatin1StringView("{pale}"), colors::kPale},
    };
    // A sheet without a brace has no role to fill and comes back as is.
    if (!sheet.contains(u'{')) return sheet;
    // Roles become #rrggbb, with alpha dropped; any brace that names no role stays in the sheet.
    for (const auto& [role, colour] : roles) sheet.replace(role, colour.name());
    return sheet;
}

QString themed(QString sheet, const QString& paletteKey) {
    const PaletteColors& palette = entryOf(paletteKey).colors;
    // The chosen palette's own primary and deep are filled first, so the general pass fills only
    // the remaining roles from the current theme.
    sheet.replace(QLatin1StringView("{primary}"), palette.primary.name());
    sheet.replace(QLatin1StringView("{deep}"), palette.deep.name());
    return themed(std::move(sheet));
}

QString rgba(const QColor& c, double opacity) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(qRound(opacity * 255));
}

// The colour moved toward white by amount (0 to 1), as an overlay of white at that opacity.
QColor blendWhite(const QColor& c, double amount) {
    // Each channel moves toward 255 by amount: 100 at 0.14 becomes 100 + 155 × 0.14 = 121.7,
    // rounded to 122. Alpha is not carried over.
    auto mix = [amount](int v) { return qRound(v + (255 - v) * amount); };
    return QColor(mix(c.red()), mix(c.green()), mix(c.blue()));
}

Theme TovraTheme::build(const QString& key, bool dark) {
    const PaletteEntry& e = entryOf(key);
    Theme t;
    // The key of the entry found, so an unknown key comes back as the fallback's.
    t.key = e.key;
    t.dark = dark;
    t.colors = e.colors;
    t.surface = dark ? hex("#111827") : hex("#FFFFFF");
    t.page = dark ? hex("#0B1220") : hex("#F6F7F9");
    t.line = dark ? hex("#1F2937") : hex("#E2E8F0");
    t.text = dark ? hex("#F1F5F9") : colors::kSlate;
    t.fieldFill = dark ? hex("#1F2937") : hex("#F8FAFC");
    t.fieldLine = dark ? hex("#374151") : hex("#E2E8F0");
    // Derived last, once every colour they read is set.
    t.palette = paletteOf(t);
    t.styleSheet = styleSheetOf(t);
    return t;
}

QColor TovraTheme::primaryOf(const QString& key) {
    return entryOf(key).colors.primary;
}

QColor TovraTheme::deepOf(const QString& key) {
    return entryOf(key).colors.deep;
}

void TovraTheme::apply(QApplication& app, const Theme& theme) {
    // Once: the style sheet wraps the style afterwards, so the style in force no longer says
    // which it is.
    static bool fusion = false;
    if (!fusion) {
        app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        fusion = true;
    }
    // One font at a fixed 14 px for the whole application.
    QFont font(kFontFamily);
    font.setPixelSize(14);
    // Current before the change is sent, so a view drawing itself again on it reads the new one.
    currentTheme() = theme;
    app.setFont(font);
    app.setPalette(theme.palette);
    app.setStyleSheet(theme.styleSheet);
}

const Theme& TovraTheme::current() {
    return currentTheme();
}

Theme MTheme::build(bool dark) {
    Theme t;
    t.key = QStringLiteral("manager");
    t.dark = dark;
    // Its own colours, not taken from the table: only primary differs between dark and light.
    t.colors = {dark ? hex("#2DD4BF") : hex("#0F766E"), hex("#14B8A6"), hex("#0B5A54")};
    t.surface = dark ? hex("#14201D") : hex("#FFFFFF");
    t.page = dark ? hex("#0B1210") : hex("#F3F6F5");
    t.line = dark ? hex("#1B2926") : hex("#E2E8F0");
    t.text = dark ? QColor(Qt::white) : colors::kSlate;
    t.fieldFill = dark ? hex("#1B2926") : hex("#F1F5F4");
    t.fieldLine = t.fieldFill;  // no border line
    t.palette = paletteOf(t);
    // Appended after the shared sheet so its equal-specificity rules win: larger radii, borderless
    // cards and fields, and a bigger header.
    t.styleSheet = styleSheetOf(t) +
                   QStringLiteral(
                       "QWidget#appBar { background: %1; }\n"
                       "QWidget#appBar QLabel { color: %2; font: 800 22px '%3'; }\n"
                       "QFrame[card=\"true\"] { border-radius: 22px; border: none; }\n"
                       "QLineEdit { border: none; border-radius: 16px; padding: 14px 16px; }\n"
                       "QPushButton { border-radius: 16px; padding: 12px 16px; font: bold 15px '%3'; }\n"
                       "QPushButton[kind=\"filled\"] { padding: 14px 20px; font: 800 15px '%3'; }\n")
                       .arg(name(t.page), dark ? QStringLiteral("white") : name(colors::kSlate), kFontFamily);
    return t;
}

void loadAppFonts() {
    // The bundled typeface maps "Plex" onto itself; without it, a family that has Arabic.
    if (!print::registerPlexFont())
        QFont::insertSubstitutions(kFontFamily,
                                   {QStringLiteral("Noto Sans Arabic"), QStringLiteral("DejaVu Sans")});
}

void setTone(QWidget* widget, const QString& tone) {
    // An unchanged tone returns early and skips the re-polish.
    if (widget->property("tone").toString() == tone) return;
    widget->setProperty("tone", tone);
    // A changed property is drawn only after the style looks at the widget again.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

void setButtonKind(QPushButton* button, const QString& kind) {
    // Unlike setTone there is no early return; the re-polish runs even when the kind is unchanged.
    button->setProperty("kind", kind);
    button->style()->unpolish(button);
    button->style()->polish(button);
}

}  // namespace ui
