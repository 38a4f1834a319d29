/*
 * Builds the appearance page and the palette tiles on it. themeTab stacks two language switches
 * (screen, then printed invoice), switches for the opening animation and the function-key bar, one
 * PaletteTile for each entry of kPalettes() in a flow layout, and a dark-mode switch. A tile
 * writes its key to the theme setting when clicked. Every tile listens to AppSettings::changed and
 * restyles itself, so only the last-picked palette's tile keeps the thick border.
 */
#include "ui/settings/theme_tab.h"

#include "core/i18n.h"
#include "services/settings/app_settings.h"
#include "ui/settings/setting_switch.h"
#include "ui/settings/setting_write.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/lang_switch.h"
#include "ui_kit/flow_layout.h"
#include "ui_kit/theme.h"

#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace ui {

namespace setting = services::setting;

namespace {

QString paletteName(const QString& key) {
    // Built once, on the first call. A key missing from the table falls through to the return
    // below.
    static const QList<std::pair<QString, QString>> names{
        {QStringLiteral("green"), QStringLiteral("أخضر")},    {QStringLiteral("blue"), QStringLiteral("أزرق")},
        {QStringLiteral("purple"), QStringLiteral("بنفسجي")}, {QStringLiteral("orange"), QStringLiteral("برتقالي")},
        {QStringLiteral("slate"), QStringLiteral("رمادي")}};
    for (const auto& [k, name] : names)
        if (k == key) return i18n::tr(name);
    // An unknown palette shows its raw key as its name, for example "red" stays "red".
    return key;
}

// Draws three 16-pixel discs (primary, light, deep) 19 pixels apart, at x = 0, 19 and 38. The last
// disc ends at 54, the pixmap's width, and y = 1 centres the 16-pixel discs in the 18-pixel
// height.
QIcon paletteDots(const PaletteColors& c) {
    QPixmap pm(54, 18);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    int x = 0;
    for (const QColor& color : {c.primary, c.light, c.deep}) {
        p.setBrush(color);
        p.drawEllipse(x, 1, 16, 16);
        x += 19;
    }
    return QIcon(pm);
}

}  // namespace

PaletteTile::PaletteTile(services::AppSettings& settings, QString key, QWidget* parent)
    : QPushButton(parent), _settings(settings), _key(std::move(key)) {
    setObjectName(QStringLiteral("palette_") + _key);
    setText(paletteName(_key));
    // The loop does not stop at a match, so a repeated key would take the last entry's colours.
    // With no match the tile has no icon.
    for (const PaletteEntry& e : kPalettes())
        if (e.key == _key) setIcon(paletteDots(e.colors));
    // Same size as the pixmap paletteDots draws, so the dots are shown unscaled.
    setIconSize(QSize(54, 18));
    setMinimumSize(150, 48);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::clicked, this,
            [this] { writeSetting(this, _settings, setting::kTheme, _key); });
    connect(&_settings, &services::AppSettings::changed, this, &PaletteTile::refresh);
    // Called once here so the border is right before any change signal arrives.
    refresh();
}

bool PaletteTile::isCurrent() const {
    return _settings.theme() == _key;
}

void PaletteTile::refresh() {
    // {primary} and {line} are placeholders that themed fills in. It is given the tile's own key,
    // so the border takes this palette's colours rather than the app's current ones.
    const QString border = isCurrent() ? QStringLiteral("3px solid {primary}") : QStringLiteral("1px solid {line}");
    setStyleSheet(themed(QStringLiteral("QPushButton { border: %1; border-radius: 12px; padding: 6px 12px; }").arg(border),
                         _key));
}

QWidget* themeTab(ShopContext& shop, QWidget* parent) {
    services::AppSettings& s = shop.settings;
    Pad pad = makePad(parent, QStringLiteral("themeTab"));
    QVBoxLayout* c = pad.column;
    addHeading(c, QStringLiteral("اللغة"));
    // The switch built with false sits under the screen-language heading, and the one built with
    // true under the printed invoice's.
    c->addWidget(new LangSwitch(s, false), 0, Qt::AlignLeading);
    addGap(c);
    addHeading(c, QStringLiteral("لغة الفاتورة المطبوعة"));
    addNote(c, QStringLiteral("ممكن تختلف عن لغة الشاشة."));
    c->addWidget(new LangSwitch(s, true), 0, Qt::AlignLeading);
    addDivider(c);
    addHeading(c, QStringLiteral("شريط الاختصارات"));
    c->addWidget(new SettingSwitch(s, setting::kIntroOff, QStringLiteral("إيقاف الأنيميشن الافتتاحية"),
                                   QStringLiteral("اللي بتظهر مرة واحدة لما البرنامج يفتح")));
    c->addWidget(new SettingSwitch(
        s, setting::kHideFKeys, QStringLiteral("إخفاء شريط الاختصارات F1–F12 اللي تحت"),
        QStringLiteral("شيله لما الكاشير يحفظ الاختصارات — الزراير بتفضل شغالة من الكيبورد. (F1 بيعرض كل الاختصارات)")));
    addDivider(c);
    addHeading(c, QStringLiteral("لون البرنامج"));
    // The box has no parent until addWidget reparents it into the page.
    auto* tilesBox = new QWidget;
    auto* tiles = new FlowLayout(tilesBox, 10);
    // Tiles are made without a parent; the flow layout puts them into tilesBox.
    for (const PaletteEntry& e : kPalettes()) tiles->addWidget(new PaletteTile(s, e.key));
    c->addWidget(tilesBox);
    addDivider(c);
    c->addWidget(new SettingSwitch(s, setting::kDarkMode, QStringLiteral("الوضع الداكن")));
    return pad.page;
}

}  // namespace ui
