/*
 * Builds the welcome page's static pictures of the app out of ordinary widgets. windowFrame makes
 * the white rounded body, screenBody adds a brand-coloured title bar and returns the vertical
 * layout that rows go into, and rowView makes one label-and-value line. mockScreen chains these
 * three. sellArt, stockArt and reportArt fill or extend a screen, while managerArt and pcArt wrap
 * one in a drawn phone or monitor. Callers append extra widgets by casting the returned widget
 * back to its QFrame and that frame's QVBoxLayout.
 */
#include "ui/welcome/welcome_art.h"

#include "core/i18n.h"
#include "ui/retranslate.h"
#include "ui_kit/glyph_icons.h"
#include "ui_kit/theme.h"
#include "ui/widgets/tr_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ui {
namespace {

using i18n::tr;

const QColor kAmberTag{0xD9, 0x77, 0x06};

// A style-sheet font declaration with the weight before the size: font(12, 700) gives "font: 700
// 12px '<family>';".
QString font(int px, int weight = 400) {
    return QStringLiteral("font: %1 %2px '%3';").arg(weight).arg(px).arg(kFontFamily);
}

// Plain text, not translated: used for fixed figures, the title bullet and key caps.
QLabel* fixedLabel(const QString& text, QWidget* parent, const QString& style) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(style);
    return l;
}

// The body frame of a mock window: white, rounded, a thin line around it.
QFrame* windowFrame(QWidget* parent, int width) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("mockScreen"));
    frame->setFixedWidth(width);
    // The object-name selector keeps the border and radius on this frame only, so child QFrames
    // such as sellArt's divider do not pick them up.
    frame->setStyleSheet(QStringLiteral("QFrame#mockScreen { background: white; border: 1px solid %1;"
                                        " border-radius: 10px; }")
                             .arg(colors::kLine.name()));
    return frame;
}

QWidget* rowView(const MockRow& row, QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(10, 3, 10, 3);
    h->addWidget(trLabel(row.label, line, font(12) + themed(QStringLiteral("color: {ink};"))), 1);
    auto* value = new QLabel(line);
    value->setTextFormat(Qt::PlainText);
    // Left to right, so a figure like "12,450" keeps its digit order in a right-to-left layout.
    value->setLayoutDirection(Qt::LeftToRight);
    // A row with a valid colour shows its value as a white pill on that colour; otherwise it is
    // plain ink text.
    if (row.color.isValid())
        value->setStyleSheet(font(11, 700) +
                             QStringLiteral("color: white; background: %1; border-radius: 6px;"
                                            " padding: 1px 6px;")
                                 .arg(row.color.name()));
    else
        value->setStyleSheet(font(12, 600) + themed(QStringLiteral("color: {ink};")));
    // row is captured by value, so the callback keeps its own copy. "{0}" is replaced after
    // translation, so the number is never translated: "{0} قطعة" with "120" puts 120 into the
    // translated words.
    onLanguageChange(value, [value, row] {
        QString text = row.translateValue ? i18n::tr(row.value) : row.value;
        if (!row.valueArg.isEmpty()) text.replace(QStringLiteral("{0}"), row.valueArg);
        value->setText(text);
    });
    h->addWidget(value);
    return line;
}

// No top margin, so the bar sits flush with the frame. The bar's top corners use the same 10 px
// radius as the frame.
QVBoxLayout* screenBody(const QString& title, QFrame* frame) {
    auto* v = new QVBoxLayout(frame);
    v->setContentsMargins(0, 0, 0, 6);
    v->setSpacing(2);
    auto* bar = new QWidget(frame);
    bar->setStyleSheet(QStringLiteral("background: %1; border-top-left-radius: 10px;"
                                      " border-top-right-radius: 10px;")
                           .arg(colors::kBrand.name()));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(10, 6, 10, 6);
    h->addWidget(
        fixedLabel(QStringLiteral("●"), bar, themed(QStringLiteral("color: {highlight}; font-size: 10px;"))));
    h->addWidget(trLabel(title, bar, font(12, 800) + QStringLiteral("color: white;")), 1);
    v->addWidget(bar);
    return v;
}

}  // namespace

QWidget* mockScreen(const QString& title, const QList<MockRow>& rows, int width, QWidget* parent) {
    QFrame* frame = windowFrame(parent, width);
    QVBoxLayout* v = screenBody(title, frame);
    for (const MockRow& row : rows) v->addWidget(rowView(row, frame));
    return frame;
}

QWidget* sellArt(QWidget* parent) {
    // The three prices 35 + 80 + 60 add up to the net of 175.00 shown below.
    auto* frame = static_cast<QFrame*>(mockScreen(QStringLiteral("البيع"),
                                                  {{QStringLiteral("سكر 1 كيلو"), QStringLiteral("35.00")},
                                                   {QStringLiteral("زيت 1 لتر"), QStringLiteral("80.00")},
                                                   {QStringLiteral("شاي 250 جم"), QStringLiteral("60.00")}},
                                                  260, parent));
    // The QVBoxLayout that screenBody made, so more widgets go under the rows.
    auto* v = static_cast<QVBoxLayout*>(frame->layout());
    auto* divider = new QFrame(frame);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(colors::kLine.name()));
    v->addWidget(divider);
    auto* net = new QWidget(frame);
    auto* h = new QHBoxLayout(net);
    h->setContentsMargins(10, 2, 10, 2);
    h->addWidget(trLabel(QStringLiteral("الصافي"), net, font(13, 700)), 1);
    h->addWidget(
        fixedLabel(QStringLiteral("175.00"), net, font(22, 800) + themed(QStringLiteral("color: {brand};"))));
    v->addWidget(net);
    auto* pay =
        trLabel(QStringLiteral("ادفع"), frame,
                font(13, 800) + themed(QStringLiteral("color: white; background: {brand}; border-radius: 8px;"
                                                      " padding: 6px;")));
    pay->setAlignment(Qt::AlignCenter);
    // 4 px of space above the pay button, whose row uses the same 10 px side margins as the other
    // lines.
    v->addSpacing(4);
    auto* payRow = new QHBoxLayout();
    payRow->setContentsMargins(10, 0, 10, 0);
    payRow->addWidget(pay);
    v->addLayout(payRow);
    return frame;
}

QWidget* stockArt(QWidget* parent) {
    // One translatable pattern shared by two rows; each row passes its own count (120 and 48) as
    // valueArg.
    const QString pcs = QStringLiteral("{0} قطعة");
    return mockScreen(QStringLiteral("المخزون"),
                      {{QStringLiteral("سكر 1 كيلو"), pcs, colors::kGreen, true, QStringLiteral("120")},
                       {QStringLiteral("زيت 1 لتر"), QStringLiteral("قرب يخلص"), kAmberTag, true},
                       {QStringLiteral("لبن 1 لتر"), QStringLiteral("قرب ينتهي"), colors::kRed, true},
                       {QStringLiteral("شاي 250 جم"), pcs, colors::kGreen, true, QStringLiteral("48")}},
                      260, parent);
}

QWidget* reportArt(QWidget* parent) {
    QFrame* frame = windowFrame(parent, 260);
    QVBoxLayout* v = screenBody(QStringLiteral("التقارير"), frame);
    auto* bars = new QWidget(frame);
    // Left to right, so the bar order does not mirror in Arabic.
    bars->setLayoutDirection(Qt::LeftToRight);
    auto* h = new QHBoxLayout(bars);
    h->setContentsMargins(14, 8, 14, 4);
    h->setSpacing(8);
    const int heights[] = {30, 44, 26, 58, 40, 70, 48};
    // Must equal the largest entry in heights, so exactly that bar is drawn in amber.
    const int highest = 70;
    for (int height : heights) {
        auto* bar = new QFrame(bars);
        bar->setFixedSize(18, height);
        bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;")
                               .arg(height == highest ? colors::kAmber.name() : colors::kBrand.name()));
        // Bottom alignment lines the bars up on a common base line like a chart.
        h->addWidget(bar, 0, Qt::AlignBottom);
    }
    v->addWidget(bars);
    // Rows built straight from MockRow values, without mockScreen; the profit row passes a colour
    // and so shows as a green pill.
    v->addWidget(rowView({QStringLiteral("المبيعات"), QStringLiteral("12,450")}, frame));
    v->addWidget(rowView({QStringLiteral("المكسب"), QStringLiteral("2,180"), colors::kGreen}, frame));
    return frame;
}

QWidget* managerArt(QWidget* parent) {
    auto* phone = new QFrame(parent);
    phone->setObjectName(QStringLiteral("mockPhone"));
    phone->setStyleSheet(
        themed(QStringLiteral("QFrame#mockPhone { background: {ink}; border-radius: 22px; }")));
    auto* v = new QVBoxLayout(phone);
    v->setContentsMargins(8, 16, 8, 16);
    const QString online = QStringLiteral("أونلاين");
    auto* screen =
        static_cast<QFrame*>(mockScreen(QStringLiteral("واجهة المدير"),
                                        {{QStringLiteral("المبيعات"), QStringLiteral("12,450")},
                                         {QStringLiteral("الفرع الرئيسي"), online, colors::kGreen, true},
                                         {QStringLiteral("كاشير 1"), online, colors::kGreen, true}},
                                        190, phone));
    auto* lock = trLabel(QStringLiteral("قفل الجهاز"), screen,
                         font(12, 800) + QStringLiteral("color: white; background: %1; border-radius: 8px;"
                                                        " padding: 5px;")
                                             .arg(colors::kRed.name()));
    lock->setAlignment(Qt::AlignCenter);
    auto* lockRow = new QHBoxLayout();
    lockRow->setContentsMargins(10, 4, 10, 0);
    // Drawn, not a character: a shop's computer seldom has a font with the emoji padlock.
    auto* padlock = new QLabel(screen);
    padlock->setObjectName(QStringLiteral("mockPadlock"));
    padlock->setPixmap(padlockIcon(colors::kRed, false, 16).pixmap(16, 16));
    lockRow->addWidget(padlock);
    lockRow->addWidget(lock, 1);
    // Appended to the layout screenBody made, so the lock row comes after the mock rows.
    static_cast<QVBoxLayout*>(screen->layout())->addLayout(lockRow);
    v->addWidget(screen);
    return phone;
}

QWidget* pcArt(QWidget* parent) {
    auto* pc = new QWidget(parent);
    auto* v = new QVBoxLayout(pc);
    v->setSpacing(0);
    auto* monitor = new QFrame(pc);
    monitor->setObjectName(QStringLiteral("mockMonitor"));
    monitor->setStyleSheet(
        themed(QStringLiteral("QFrame#mockMonitor { background: {ink}; border-radius: 12px; }")));
    auto* m = new QVBoxLayout(monitor);
    m->setContentsMargins(10, 10, 10, 8);
    // The monitor shows the sell picture, centred, above a row of function keys.
    m->addWidget(sellArt(monitor), 0, Qt::AlignHCenter);
    auto* keys = new QHBoxLayout();
    keys->setSpacing(6);
    for (const char* key : {"F1", "F2", "F3", "F4"})
        keys->addWidget(
            fixedLabel(QString::fromLatin1(key), monitor,
                       font(11, 800) + themed(QStringLiteral("color: {ink}; background: {highlight};"
                                                             " border-radius: 4px; padding: 2px 8px;"))));
    auto* keyRow = new QWidget(monitor);
    // Left to right, so F1 to F4 keep their order in a right-to-left layout.
    keyRow->setLayoutDirection(Qt::LeftToRight);
    keyRow->setLayout(keys);
    m->addWidget(keyRow, 0, Qt::AlignHCenter);
    v->addWidget(monitor, 0, Qt::AlignHCenter);
    // The neck and foot are fixed-size plain shapes in the steel colour, centred under the
    // monitor.
    auto* neck = new QFrame(pc);
    neck->setFixedSize(40, 18);
    neck->setStyleSheet(themed(QStringLiteral("background: {steel};")));
    v->addWidget(neck, 0, Qt::AlignHCenter);
    auto* foot = new QFrame(pc);
    foot->setFixedSize(120, 8);
    foot->setStyleSheet(themed(QStringLiteral("background: {steel}; border-radius: 4px;")));
    v->addWidget(foot, 0, Qt::AlignHCenter);
    return pc;
}

}  // namespace ui
