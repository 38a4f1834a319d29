/*
 * Icons drawn with QPainter from a table of drawing functions keyed by name, plus a second table
 * mapping emoji to those names. iconName resolves either form to a drawing's name, mgrIcon paints
 * that drawing in a colour through ui::drawnIcon, and iconLabel puts the result in a QLabel or,
 * when no drawing matches, shows the text itself. Every value of the emoji table is a key of the
 * drawing table, so a name iconName returns always has a drawing. Drawings place their points
 * within a box of about 24 units.
 */
#include "manager/views/kit/icons.h"

#include "ui_kit/glyph_icons.h"

#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace manager::views {
namespace {

using Draw = std::function<void(QPainter&, const QColor&)>;

// Round caps and joins soften line ends and corners; the width defaults to 2 units.
QPen iconPen(const QColor& c, double w = 2) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Every drawing sets its own pen and brush through outline or solid before drawing, rather than
// relying on the state the painter arrives with.
void outline(QPainter& p, const QColor& c, double w = 2) {
    p.setPen(iconPen(c, w));
    p.setBrush(Qt::NoBrush);
}

// Filled shapes get no stroke, so their edges stay exactly at the rectangle or ellipse given.
void solid(QPainter& p, const QColor& c) {
    p.setPen(Qt::NoPen);
    p.setBrush(c);
}

// A monitor on its stand: the till.
void till(QPainter& p, const QColor& c) {
    // The screen as a rounded rectangle, then the neck from its bottom edge and the foot line.
    outline(p, c);
    p.drawRoundedRect(QRectF(3, 4, 18, 12), 2, 2);
    p.drawLine(QPointF(12, 16), QPointF(12, 20));
    p.drawLine(QPointF(8, 20), QPointF(16, 20));
}

void bell(QPainter& p, const QColor& c) {
    outline(p, c);
    // The dome runs up from the lower left, curves over to the right side and is closed back along
    // the bottom.
    QPainterPath b(QPointF(5, 17));
    b.lineTo(5, 11);
    b.cubicTo(QPointF(5, 3), QPointF(19, 3), QPointF(19, 11));
    b.lineTo(19, 17);
    b.closeSubpath();
    p.drawPath(b);
    // The rim is wider than the dome, from 3 to 21.
    p.drawLine(QPointF(3, 17), QPointF(21, 17));
    // Qt arc angles are in sixteenths of a degree: starting at 180° and sweeping 180°
    // anticlockwise draws the lower half, a small clapper under the rim.
    p.drawArc(QRectF(10, 18, 4, 3), 180 * 16, 180 * 16);
}

const QHash<QString, Draw>& drawings() {
    // A function-local static, built once on the first call and shared by every later lookup.
    static const QHash<QString, Draw> all{
        {QStringLiteral("home"),
         [](QPainter& p, const QColor& c) {
             outline(p, c);
             // The roof peaks at 12,3, the walls drop from under its eaves, and the door sits on
             // the floor line.
             p.drawPolyline(QPolygonF({QPointF(3, 11), QPointF(12, 3), QPointF(21, 11)}));
             p.drawPolyline(QPolygonF({QPointF(5, 9), QPointF(5, 21), QPointF(19, 21), QPointF(19, 9)}));
             p.drawRect(QRectF(10, 14, 4, 7));
         }},
        {QStringLiteral("cart"),
         [](QPainter& p, const QColor& c) {
             outline(p, c);
             // The handle starts at the upper left and the basket outline returns to 6,7; the two
             // wheels are filled dots.
             p.drawPolyline(QPolygonF({QPointF(2, 4), QPointF(5, 4), QPointF(8, 15), QPointF(19, 15), QPointF(21, 7),
                                       QPointF(6, 7)}));
             solid(p, c);
             p.drawEllipse(QPointF(9, 19), 1.8, 1.8);
             p.drawEllipse(QPointF(18, 19), 1.8, 1.8);
         }},
        {QStringLiteral("box"),
         [](QPainter& p, const QColor& c) {
             outline(p, c);
             // A hexagon for the box's outline, with the inner lines marking the top face and its
             // front edge.
             p.drawPolygon(QPolygonF({QPointF(12, 3), QPointF(21, 7), QPointF(21, 17), QPointF(12, 21), QPointF(3, 17),
                                      QPointF(3, 7)}));
             p.drawPolyline(QPolygonF({QPointF(3, 7), QPointF(12, 11), QPointF(21, 7)}));
             p.drawLine(QPointF(12, 11), QPointF(12, 21));
         }},
        {QStringLiteral("menu"),
         [](QPainter& p, const QColor& c) {
             outline(p, c, 2.2);
             // A slightly heavier pen for three bars at 6, 12 and 18.
             for (double y : {6.0, 12.0, 18.0}) p.drawLine(QPointF(4, y), QPointF(20, y));
         }},
        {QStringLiteral("till"), till},
        {QStringLiteral("shop"),
         [](QPainter& p, const QColor& c) {
             outline(p, c);
             // An awning trapezoid above the same body and door as the home drawing.
             p.drawPolyline(QPolygonF({QPointF(3, 9), QPointF(5, 3), QPointF(19, 3), QPointF(21, 9)}));
             p.drawLine(QPointF(3, 9), QPointF(21, 9));
             p.drawPolyline(QPolygonF({QPointF(5, 9), QPointF(5, 21), QPointF(19, 21), QPointF(19, 9)}));
             p.drawRect(QRectF(10, 14, 4, 7));
         }},
        {QStringLiteral("receipt"),
         [](QPainter& p, const QColor& c) {
             outline(p, c);
             // The bottom edge zigzags between y 22 and 20 for a torn receipt.
             p.drawPolygon(QPolygonF({QPointF(5, 2), QPointF(19, 2), QPointF(19, 22), QPointF(16.5, 20), QPointF(14, 22),
                                      QPointF(12, 20), QPointF(10, 22), QPointF(7.5, 20), QPointF(5, 22)}));
             for (double y : {7.0, 11.0, 15.0}) p.drawLine(QPointF(8, y), QPointF(16, y));
         }},
        {QStringLiteral("chart"),
         [](QPainter& p, const QColor& c) {
             solid(p, c);
             // Three filled bars rising left to right: 7, 12 and 17 units tall, all standing on y
             // 21.
             p.drawRoundedRect(QRectF(3, 14, 4, 7), 1, 1);
             p.drawRoundedRect(QRectF(10, 9, 4, 12), 1, 1);
             p.drawRoundedRect(QRectF(17, 4, 4, 17), 1, 1);
         }},
        {QStringLiteral("cash"),
         [](QPainter& p, const QColor& c) {
             outline(p, c);
             p.drawRoundedRect(QRectF(2, 6, 20, 12), 2, 2);
             p.drawEllipse(QPointF(12, 12), 3, 3);
         }},
        {QStringLiteral("people"),
         [](QPainter& p, const QColor& c) {
             outline(p, c);
             p.drawEllipse(QPointF(9, 8), 3.5, 3.5);
             // The arc from 0° sweeping 180° is the upper half, so each person gets shoulders
             // under a head.
             p.drawArc(QRectF(2, 14, 14, 12), 0, 180 * 16);
             p.drawEllipse(QPointF(17, 9), 2.5, 2.5);
             p.drawArc(QRectF(14, 15, 8, 9), 0, 180 * 16);
         }},
        {QStringLiteral("calc"),
         [](QPainter& p, const QColor& c) {
             outline(p, c);
             p.drawRoundedRect(QRectF(5, 2, 14, 20), 2, 2);
             p.drawRect(QRectF(8, 5, 8, 4));
             solid(p, c);
             // A keypad of two rows by three columns of filled dots under the display.
             for (double y : {13.0, 17.0})
                 for (double x : {9.0, 12.0, 15.0}) p.drawEllipse(QPointF(x, y), 1, 1);
         }},
        {QStringLiteral("clock"),
         [](QPainter& p, const QColor& c) {
             outline(p, c);
             p.drawEllipse(QPointF(12, 12), 9, 9);
             // Hands from the top toward the centre, then out toward the lower right.
             p.drawPolyline(QPolygonF({QPointF(12, 6), QPointF(12, 12), QPointF(16, 14)}));
         }},
        {QStringLiteral("bell"), bell},
        {QStringLiteral("bellOff"),
         [](QPainter& p, const QColor& c) {
             // bell leaves the outline pen in force, so the slash across it is stroked in the same
             // colour and width.
             bell(p, c);
             p.drawLine(QPointF(3, 3), QPointF(21, 21));
         }},
        {QStringLiteral("key"),
         [](QPainter& p, const QColor& c) {
             outline(p, c);
             // The bow, a shaft to the right, and two teeth of different lengths hanging below it.
             p.drawEllipse(QPointF(7, 12), 4, 4);
             p.drawLine(QPointF(11, 12), QPointF(21, 12));
             p.drawLine(QPointF(18, 12), QPointF(18, 16));
             p.drawLine(QPointF(15, 12), QPointF(15, 15));
         }},
        {QStringLiteral("signOut"),
         [](QPainter& p, const QColor& c) {
             outline(p, c);
             // A door bracket open to the right, with an arrow leaving through the opening.
             p.drawPolyline(QPolygonF({QPointF(10, 3), QPointF(4, 3), QPointF(4, 21), QPointF(10, 21)}));
             p.drawLine(QPointF(9, 12), QPointF(21, 12));
             p.drawPolyline(QPolygonF({QPointF(17, 8), QPointF(21, 12), QPointF(17, 16)}));
         }},
        {QStringLiteral("signal"),
         [](QPainter& p, const QColor& c) {
             outline(p, c);
             // Arcs from 45° spanning 90° give the top quarter of circles centred at 12,15 with
             // radii 10 and 6; the filled dot below completes the signal.
             p.drawArc(QRectF(2, 5, 20, 20), 45 * 16, 90 * 16);
             p.drawArc(QRectF(6, 9, 12, 12), 45 * 16, 90 * 16);
             solid(p, c);
             p.drawEllipse(QPointF(12, 18), 1.8, 1.8);
         }},
        {QStringLiteral("link"),
         [](QPainter& p, const QColor& c) {
             outline(p, c);
             // save and restore keep the translation and rotation inside this drawing. Two pill
             // shapes meet at the origin, and the −45° turn tilts the pair up toward the right.
             p.save();
             p.translate(12, 12);
             p.rotate(-45);
             p.drawRoundedRect(QRectF(-10, -3.5, 10, 7), 3.5, 3.5);
             p.drawRoundedRect(QRectF(0, -3.5, 10, 7), 3.5, 3.5);
             p.restore();
         }},
        {QStringLiteral("bolt"),
         [](QPainter& p, const QColor& c) {
             solid(p, c);
             // A single filled zigzag polygon.
             p.drawPolygon(QPolygonF({QPointF(13, 2), QPointF(4, 14), QPointF(11, 14), QPointF(10, 22), QPointF(20, 9),
                                      QPointF(13, 9)}));
         }},
        {QStringLiteral("eye"),
         [](QPainter& p, const QColor& c) {
             outline(p, c);
             // Two quadratic curves between 2,12 and 22,12, one bulging up and one down, make the
             // almond outline around a filled pupil.
             QPainterPath e(QPointF(2, 12));
             e.quadTo(QPointF(12, 2), QPointF(22, 12));
             e.quadTo(QPointF(12, 22), QPointF(2, 12));
             p.drawPath(e);
             solid(p, c);
             p.drawEllipse(QPointF(12, 12), 3, 3);
         }},
        {QStringLiteral("edit"),
         [](QPainter& p, const QColor& c) {
             outline(p, c);
             // The pencil's tip is at 4,20; the cross line near the other end marks off its cap.
             p.drawPolygon(QPolygonF({QPointF(4, 20), QPointF(5, 15), QPointF(16, 4), QPointF(20, 8), QPointF(9, 19)}));
             p.drawLine(QPointF(14, 6), QPointF(18, 10));
         }},
        {QStringLiteral("gear"),
         [](QPainter& p, const QColor& c) {
             outline(p, c);
             p.drawEllipse(QPointF(12, 12), 3, 3);
             p.drawEllipse(QPointF(12, 12), 7, 7);
             // Teeth are drawn with a wider pen of 3, from radius 7.5 to 10, just outside the ring
             // of radius 7.
             p.setPen(iconPen(c, 3));
             // Eight teeth at 45° steps; each is saved and restored so its rotation is i*45 from
             // the centre rather than piling up on the one before.
             for (int i = 0; i < 8; ++i) {
                 p.save();
                 p.translate(12, 12);
                 p.rotate(i * 45);
                 p.drawLine(QPointF(0, -7.5), QPointF(0, -10));
                 p.restore();
             }
         }},
        {QStringLiteral("mail"),
         [](QPainter& p, const QColor& c) {
             outline(p, c);
             p.drawRoundedRect(QRectF(2, 5, 20, 14), 2, 2);
             // The flap is a V from the top corners down to 12,13.
             p.drawPolyline(QPolygonF({QPointF(3, 6), QPointF(12, 13), QPointF(21, 6)}));
         }},
        {QStringLiteral("lockReset"),
         [](QPainter& p, const QColor& c) {
             outline(p, c);
             // The shackle is the upper half of an ellipse with straight legs down to the body,
             // which is filled.
             p.drawArc(QRectF(8, 3, 8, 10), 0, 180 * 16);
             p.drawLine(QPointF(8, 8), QPointF(8, 11));
             p.drawLine(QPointF(16, 8), QPointF(16, 11));
             solid(p, c);
             p.drawRoundedRect(QRectF(5, 11, 14, 10), 2, 2);
         }},
        {QStringLiteral("info"),
         [](QPainter& p, const QColor& c) {
             outline(p, c);
             p.drawEllipse(QPointF(12, 12), 9, 9);
             // Stem below, then a filled dot above it.
             p.drawLine(QPointF(12, 11), QPointF(12, 17));
             solid(p, c);
             p.drawEllipse(QPointF(12, 7.5), 1.3, 1.3);
         }},
        {QStringLiteral("phone"),
         [](QPainter& p, const QColor& c) {
             outline(p, c);
             p.drawRoundedRect(QRectF(7, 2, 10, 20), 2.5, 2.5);
             // A short bar near the bottom of the handset outline.
             p.drawLine(QPointF(10.5, 18.5), QPointF(13.5, 18.5));
         }},
        {QStringLiteral("cloud"),
         [](QPainter& p, const QColor& c) {
             outline(p, c);
             QPainterPath cl(QPointF(6, 19));
             // Three curves give the left, top and right bumps, and closing the path draws the
             // flat base.
             cl.cubicTo(QPointF(1, 19), QPointF(1, 12), QPointF(6, 12));
             cl.cubicTo(QPointF(6, 5), QPointF(16, 4), QPointF(17, 10));
             cl.cubicTo(QPointF(23, 10), QPointF(23, 19), QPointF(18, 19));
             cl.closeSubpath();
             p.drawPath(cl);
         }},
        {QStringLiteral("check"),
         [](QPainter& p, const QColor& c) {
             // A heavier 2.6 pen, as these marks are shown large, for instance at 40 px in the
             // command result dialog.
             outline(p, c, 2.6);
             p.drawPolyline(QPolygonF({QPointF(4, 12), QPointF(10, 18), QPointF(20, 6)}));
         }},
        {QStringLiteral("cross"),
         [](QPainter& p, const QColor& c) {
             outline(p, c, 2.6);
             p.drawLine(QPointF(5, 5), QPointF(19, 19));
             p.drawLine(QPointF(19, 5), QPointF(5, 19));
         }},
        {QStringLiteral("hourglass"),
         [](QPainter& p, const QColor& c) {
             outline(p, c);
             p.drawLine(QPointF(5, 3), QPointF(19, 3));
             p.drawLine(QPointF(5, 21), QPointF(19, 21));
             // Two diagonals crossing at 12,12 between the top and bottom bars form the glass.
             p.drawPolyline(QPolygonF({QPointF(7, 3), QPointF(17, 21)}));
             p.drawPolyline(QPolygonF({QPointF(17, 3), QPointF(7, 21)}));
         }},
    };
    return all;
}

const QHash<QString, QString>& emojiNames() {
    // Several emoji can alias one drawing, such as both chart symbols, both cash symbols, both
    // mail spellings and both check marks. Two spellings of the monitor symbol both map to till.
    static const QHash<QString, QString> all{
        {QStringLiteral("🏠"), QStringLiteral("home")},     {QStringLiteral("🛒"), QStringLiteral("cart")},
        {QStringLiteral("📦"), QStringLiteral("box")},      {QStringLiteral("☰"), QStringLiteral("menu")},
        {QStringLiteral("🖥"), QStringLiteral("till")},     {QStringLiteral("🖥️"), QStringLiteral("till")},
        {QStringLiteral("🏪"), QStringLiteral("shop")},     {QStringLiteral("🧾"), QStringLiteral("receipt")},
        {QStringLiteral("📈"), QStringLiteral("chart")},    {QStringLiteral("📊"), QStringLiteral("chart")},
        {QStringLiteral("💵"), QStringLiteral("cash")},     {QStringLiteral("💰"), QStringLiteral("cash")},
        {QStringLiteral("👥"), QStringLiteral("people")},   {QStringLiteral("🧮"), QStringLiteral("calc")},
        {QStringLiteral("⏰"), QStringLiteral("clock")},    {QStringLiteral("🔔"), QStringLiteral("bell")},
        {QStringLiteral("🔕"), QStringLiteral("bellOff")},  {QStringLiteral("🔑"), QStringLiteral("key")},
        {QStringLiteral("⎋"), QStringLiteral("signOut")},   {QStringLiteral("📶"), QStringLiteral("signal")},
        {QStringLiteral("🔗"), QStringLiteral("link")},     {QStringLiteral("⚡"), QStringLiteral("bolt")},
        {QStringLiteral("👁"), QStringLiteral("eye")},      {QStringLiteral("✎"), QStringLiteral("edit")},
        {QStringLiteral("⚙"), QStringLiteral("gear")},      {QStringLiteral("✉️"), QStringLiteral("mail")},
        {QStringLiteral("✉"), QStringLiteral("mail")},      {QStringLiteral("🔐"), QStringLiteral("lockReset")},
        {QStringLiteral("ℹ"), QStringLiteral("info")},      {QStringLiteral("✓"), QStringLiteral("check")},
        {QStringLiteral("⏳"), QStringLiteral("hourglass")},  {QStringLiteral("✖"), QStringLiteral("cross")},
        {QStringLiteral("✔"), QStringLiteral("check")},
    };
    return all;
}

}  // namespace

// An exact drawing name wins, untrimmed; otherwise the trimmed text is looked up as an emoji. So
// "home" and " 🏠 " both give home, and any other text gives an empty string.
QString iconName(const QString& icon) {
    if (drawings().contains(icon)) return icon;
    return emojiNames().value(icon.trimmed());
}

QIcon mgrIcon(const QString& icon, const QColor& color, int size) {
    const QString name = iconName(icon);
    // Unknown text gives a null QIcon, which iconLabel tests to fall back to plain text.
    if (name.isEmpty()) return {};
    const Draw& draw = drawings()[name];
    // The chosen drawing is run on the painter ui::drawnIcon supplies, with the requested colour.
    return ui::drawnIcon(size, [&](QPainter& p) { draw(p, color); });
}

QLabel* iconLabel(const QString& icon, const QColor& color, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    const QIcon drawn = mgrIcon(icon, color, size);
    // Fallback text uses a pixel font size equal to size, so it takes up about the icon's space.
    if (drawn.isNull()) {
        label->setTextFormat(Qt::PlainText);
        label->setText(icon);
        QFont f = label->font();
        f.setPixelSize(size);
        label->setFont(f);
    } else {
        // The pixmap is size by size, and the object name is icon_ plus the drawing's name: "🏠"
        // gives icon_home.
        label->setPixmap(drawn.pixmap(size, size));
        label->setObjectName(QStringLiteral("icon_") + iconName(icon));
    }
    return label;
}

}  // namespace manager::views
