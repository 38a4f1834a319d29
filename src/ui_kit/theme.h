#pragma once
// The shop face's look: five palettes in a light and a dark variant, drawn with the Fusion
// style, an application palette and one style sheet generated from the palette's colours.
//
// Buttons take their look from the dynamic property "kind": "filled" (the main action),
// "outlined" (the default), "text" and "danger" (a red filled button). Cards are frames with
// the property "card" set. A palette key that is not in the table is drawn as "green".
#include <QColor>
#include <QList>
#include <QPalette>
#include <QString>

class QApplication;
class QPushButton;

namespace ui {

// The bundled typeface, by the name the screens use; substituted by the installed family.
inline const QString kFontFamily = QStringLiteral("Plex");

struct PaletteColors {
    QColor primary;  // header, filled buttons, selected entries
    QColor light;    // hover, focus, highlight tints, focused field border
    QColor deep;     // navigation rail, drawer, splash
};

struct PaletteEntry {
    QString key;
    PaletteColors colors;
};

// The five palettes in the order the appearance settings list them; "green" first.
const QList<PaletteEntry>& kPalettes();

// Colours shared by every palette.
namespace colors {
inline const QColor kAmber{0xF5, 0x9E, 0x0B};
inline const QColor kAmberLight{0xFB, 0xBF, 0x24};
inline const QColor kRed{0xDC, 0x26, 0x26};
inline const QColor kGreen{0x16, 0xA3, 0x4A};
inline const QColor kSuccess{0x0B, 0x5A, 0x54};
inline const QColor kGrey{0x64, 0x74, 0x8B};
inline const QColor kLine{0xE2, 0xE8, 0xF0};
inline const QColor kSlate{0x0F, 0x17, 0x2A};
inline const QColor kLockTeal{0x06, 0x3F, 0x3B};
inline const QColor kHot{0xE6, 0x51, 0x00};      // best sellers
inline const QColor kInkText{0xCB, 0xD5, 0xE1};  // secondary text on kSlate
inline const QColor kKeyBar{0x0B, 0x2E, 0x2A};   // the function-key bar
inline const QColor kOnDarkMuted{0xCB, 0xD5, 0xE1};
inline const QColor kInfo{0x25, 0x63, 0xEB};
// The welcome pages draw the product as it first looks, so they keep these whatever the palette.
inline const QColor kBrand{0x0F, 0x76, 0x6E};  // the green palette's primary
inline const QColor kSteel{0x33, 0x41, 0x55};  // the monitor's stand in the welcome art
inline const QColor kPale{0xF1, 0xF5, 0xF4};   // the welcome pages' background
// Keys drawn as bright tiles in either brightness (the number pad, the PIN field).
inline const QColor kKeyFace{0xFF, 0xFF, 0xFF};
inline const QColor kKeySoft{0xF1, 0xF5, 0xF9};     // a key that edits rather than enters
inline const QColor kDangerTint{0xFE, 0xE2, 0xE2};  // a key that clears
}  // namespace colors

// Everything a screen needs of the theme in force.
struct Theme {
    QString key;  // the palette key actually used
    bool dark = false;
    PaletteColors colors;
    QColor surface;      // cards, dialogs
    QColor page;         // page background
    QColor line;         // borders and dividers
    QColor text;         // default text
    QColor fieldFill;    // text field background
    QColor fieldLine;    // text field border
    QPalette palette;    // the application palette
    QString styleSheet;  // the application style sheet
};

class TovraTheme {
  public:
    // The theme of a palette key and brightness; an unknown key is "green".
    static Theme build(const QString& key, bool dark);
    static QColor primaryOf(const QString& key);  // #0F766E for an unknown key
    static QColor deepOf(const QString& key);     // #0B5A54 for an unknown key

    // Makes the theme the application's: Fusion style, palette, style sheet, typeface.
    // Remembered as current().
    static void apply(QApplication& app, const Theme& theme);
    // The theme last applied (green, light before any).
    static const Theme& current();
};

// The manager face's theme (its own colours and shapes).
class MTheme {
  public:
    static Theme build(bool dark);
};

// Registers the bundled typeface under kFontFamily, or maps kFontFamily onto an installed
// family that covers Arabic when the bundled one cannot be loaded.
void loadAppFonts();

// A screen's style sheet with each theme role in braces replaced by the colour of the theme in
// force, so a screen names what a colour means and the theme alone says which colour it is:
// themed("color: {muted};"). The roles: {primary} (the palette's), {line} and {surface} (the
// brightness's), {muted} (secondary text), {success}, {danger}, {warning}, {hot} (best sellers),
// {ink} and {inkText} (the dark panels and the text on them), {highlight} (amber on dark),
// {keyBar} (the function-key bar), {deep} (the palette's deep colour), {onDark} (text on dark
// fills), {done} (a success fill), {keyFace}, {keySoft}, {keyEdge} and {dangerTint} (bright key
// tiles and their border), {brand}, {lock}, {steel} and {pale} (the welcome pages' fixed colours),
// {paper} and {paperEdge} (a printed page as it comes out of the printer). Other text is kept.
QString themed(QString sheet);
// The same with {primary} and {deep} taken from the palette of paletteKey ("green" when unknown):
// for a part drawn in the shop's chosen palette whichever theme is in force.
QString themed(QString sheet, const QString& paletteKey);

// A colour as "rgba(r, g, b, a)" for style sheets, with the given opacity (0 to 1).
QString rgba(const QColor& c, double opacity = 1.0);

// The colour moved toward white by amount (0 to 1): white laid over it at that opacity.
QColor blendWhite(const QColor& c, double amount);

// Sets a button's look ("filled", "outlined", "text", "danger") and refreshes its style.
void setButtonKind(QPushButton* button, const QString& kind);

// Text colours by role, drawn by the theme's style sheet from the dynamic property "tone":
// "muted" (secondary text, hints), "error" (refusals, shortage), "success" (a match, done),
// "warning" (attention), "info" (a surplus), "onDark" (text on the header and dark panels),
// "onDarkMuted" (its secondary lines), "ink" (dark text on a bright band) and "accent" (the
// palette's own colour). A screen names the role; the theme holds the colour.
void setTone(QWidget* widget, const QString& tone);

}  // namespace ui
