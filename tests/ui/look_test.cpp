// The theme's palettes, the small views and the start-up splash.
#include "ui/shell/app_face.h"
#include "ui/widgets/hover_glow.h"
#include "ui/shell/intro_layer.h"
#include "ui_kit/logo.h"
#include "ui/widgets/qr_view.h"
#include "ui_kit/theme.h"
#include "ui/widgets/views.h"
#include "ui_fixture.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

namespace {

using ui::TovraTheme;

// Palette keys must come back in this fixed order. Each key must also map to its own primary and
// deep colours through primaryOf, deepOf and build alike. The rows for the empty key, "Green" and
// "teal" show that the lookup is case-sensitive and that any key it does not know gets green's
// pair.
TEST(Theme, PalettesInTheirOrderAndUnknownKeysAreGreen) {
    QStringList keys;
    for (const auto& p : ui::kPalettes()) keys.append(p.key);
    EXPECT_EQ(keys, (QStringList{"green", "blue", "purple", "orange", "slate"}));
    struct Case {
        const char* key;
        const char* primary;
        const char* deep;
    };
    // The last three rows are the fallback cases: an empty key, a key differing only in case, and
    // a key that is not a palette at all.
    const Case cases[] = {{"green", "#0f766e", "#0b5a54"},  {"blue", "#1d4ed8", "#1e3a8a"},
                          {"purple", "#6d28d9", "#4c1d95"}, {"orange", "#c2410c", "#7c2d12"},
                          {"slate", "#334155", "#0f172a"},  {"", "#0f766e", "#0b5a54"},
                          {"Green", "#0f766e", "#0b5a54"},  {"teal", "#0f766e", "#0b5a54"}};
    for (const Case& c : cases) {
        EXPECT_EQ(TovraTheme::primaryOf(c.key).name(), c.primary) << c.key;
        EXPECT_EQ(TovraTheme::deepOf(c.key).name(), c.deep) << c.key;
        EXPECT_EQ(TovraTheme::build(c.key, false).colors.primary.name(), c.primary) << c.key;
    }
}

// The dark flag changes only the page and surface colours, not primary and deep. The palette's
// Window role takes the page colour, and the style sheet text carries the surface colour. Building
// slate light gives the light page and white surface instead.
TEST(Theme, DarkSlateSurfaces) {
    const ui::Theme t = TovraTheme::build("slate", true);
    EXPECT_EQ(t.colors.primary.name(), "#334155");
    EXPECT_EQ(t.colors.deep.name(), "#0f172a");
    EXPECT_EQ(t.page.name(), "#0b1220");
    EXPECT_EQ(t.surface.name(), "#111827");
    EXPECT_EQ(t.palette.color(QPalette::Window).name(), "#0b1220");
    EXPECT_TRUE(t.styleSheet.contains("#111827"));
    const ui::Theme light = TovraTheme::build("slate", false);
    EXPECT_EQ(light.page.name(), "#f6f7f9");
    EXPECT_EQ(light.surface.name(), "#ffffff");
}

// apply sets application-wide state: the highlight becomes the palette's primary, the font becomes
// kFontFamily, and current() reports the key. That state outlives the test, so the last line puts
// green back for the tests after it.
TEST(Theme, ApplyingMakesThePaletteAndTypefaceTheApplications) {
    TovraTheme::apply(*qApp, TovraTheme::build("orange", false));
    EXPECT_EQ(qApp->palette().color(QPalette::Highlight).name(), "#c2410c");
    EXPECT_EQ(qApp->font().family(), ui::kFontFamily);
    EXPECT_EQ(TovraTheme::current().key, "orange");
    TovraTheme::apply(*qApp, TovraTheme::build("green", false));
}

// Fixture for the widget tests below; it adds nothing to uitest::UiTest.
class LookTest : public uitest::UiTest {};

// The palette's roles follow the theme in force; the fixed ones stay what they are in every palette
// and brightness; a part in the shop's own palette takes it whichever theme is in force.
TEST(Theme, RolesResolveToTheThemesColoursInEveryPalette) {
    // Roles whose colour must not depend on the palette or on the brightness; each is checked
    // against its constant after every apply.
    const struct {
        const char* role;
        QColor colour;
    } fixed[] = {
        {"{onDark}", Qt::white},
        {"{done}", ui::colors::kSuccess},
        {"{keyFace}", ui::colors::kKeyFace},
        {"{keySoft}", ui::colors::kKeySoft},
        {"{keyEdge}", ui::colors::kLine},
        {"{dangerTint}", ui::colors::kDangerTint},
        {"{brand}", ui::colors::kBrand},
        {"{lock}", ui::colors::kLockTeal},
        {"{steel}", ui::colors::kSteel},
        {"{pale}", ui::colors::kPale},
    };
    // Every palette is applied in both brightnesses. Within each one, {deep} and {primary} must
    // follow the applied palette. A second argument to themed names a palette that overrides the
    // applied one, so the "orange" line must give orange's colours whatever is in force.
    for (const ui::PaletteEntry& e : ui::kPalettes()) {
        for (const bool dark : {false, true}) {
            TovraTheme::apply(*qApp, TovraTheme::build(e.key, dark));
            const QString where = e.key + (dark ? "/dark" : "/light");
            EXPECT_EQ(ui::themed("{deep}"), e.colors.deep.name()) << where.toStdString();
            EXPECT_EQ(ui::themed("{primary}"), e.colors.primary.name()) << where.toStdString();
            for (const auto& f : fixed)
                EXPECT_EQ(ui::themed(f.role), f.colour.name()) << f.role << " in " << where.toStdString();
            EXPECT_EQ(
                ui::themed("a {deep} b {primary}", "orange"),
                "a " + TovraTheme::deepOf("orange").name() + " b " + TovraTheme::primaryOf("orange").name())
                << where.toStdString();
        }
    }
    // A palette name themed does not know falls back to green's colours, like the keys in the
    // first test.
    EXPECT_EQ(ui::themed("{deep}", "no such palette"), TovraTheme::deepOf("green").name());
    TovraTheme::apply(*qApp, TovraTheme::build("green", false));
}

// A combo box shows one arrow at the end side of its own field, in either direction, and no
// box of another colour around it.
TEST_F(LookTest, AComboBoxArrowSitsInsideItsField) {
    // Green is applied first so the combo box is drawn with the shop's style sheet; the arrow
    // colour is given as plain RGB.
    TovraTheme::apply(*qApp, TovraTheme::build("green", false));
    const QColor arrow(0x64, 0x74, 0x8B);
    // Two colours count as near when their channel differences sum to under 60. For example,
    // (0x70, 0x80, 0x90) against the arrow gives 12 + 12 + 5 = 29, so anti-aliased edge pixels
    // still count.
    auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
    };
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QComboBox box;
        box.setLayoutDirection(direction);
        box.addItem(QStringLiteral("x"));
        box.resize(240, 44);
        box.show();
        QApplication::processEvents();
        const QImage image = box.grab().toImage();
        const bool ltr = direction == Qt::LeftToRight;
        // The drop-down's strip at the end side, inside the border.
        const QRect strip = ltr ? QRect(240 - 30, 3, 24, 38) : QRect(6, 3, 24, 38);
        // At least six near pixels inside the end-side strip mean an arrow is drawn there and not
        // at the other end.
        int arrowPixels = 0;
        for (int y = strip.top(); y <= strip.bottom(); ++y)
            for (int x = strip.left(); x <= strip.right(); ++x) arrowPixels += near(image.pixelColor(x, y), arrow);
        EXPECT_GE(arrowPixels, 6) << "ltr " << ltr;
        // Above the arrow the strip has the field's own fill.
        const QColor fill = image.pixelColor(120, 10);
        // Row 10 lies above the arrow. Every pixel of the strip on that row must equal the fill
        // sampled at x 120 in the field's middle, so no differently coloured button box is drawn
        // around the arrow.
        for (int x = strip.left(); x <= strip.right(); ++x)
            EXPECT_EQ(image.pixelColor(x, 10), fill) << "ltr " << ltr << " x " << x;
    }
}

// variantFor switches from Small to Full at exactly 90 pixels, and image(89) keeps its requested
// device-independent size. The last check only requires the pixel at x 90, y 4 of the 90-pixel
// image to differ from the corner pixel of the 91-pixel image.
TEST_F(LookTest, LogoTakesTheFullImageFromNinetyPixels) {
    EXPECT_EQ(ui::TovraLogo::variantFor(89), ui::LogoVariant::Small);
    EXPECT_EQ(ui::TovraLogo::variantFor(90), ui::LogoVariant::Full);
    EXPECT_EQ(ui::TovraLogo::image(89).deviceIndependentSize(), QSizeF(89, 89));
    EXPECT_NE(ui::TovraLogo::image(90).toImage().pixelColor(180 / 2, 4),
              ui::TovraLogo::image(91).toImage().pixelColor(0, 0));
}

// With reduced motion, a shown logo stays still until spin() is called. A second spin() during a
// turn must not send the turn back to zero. Without reduced motion, a logo spins as soon as it is
// shown. The test ends with reduced motion on, as it began.
TEST_F(LookTest, LiveLogoSpinsOnceAtATimeAndNotAtFirstWithReducedMotion) {
    ui::setReducedMotion(true);
    ui::LiveLogo calm(64);
    calm.show();
    EXPECT_FALSE(calm.spinning());
    calm.spin();
    EXPECT_TRUE(calm.spinning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return calm.spinning() && calm.turn() > 0; }, 10000));  // under way
    const double t = calm.turn();
    calm.spin();  // hovering while it spins keeps the spin going from where it is
    EXPECT_GE(calm.turn(), t);
    ui::setReducedMotion(false);
    ui::LiveLogo lively(64);
    lively.show();
    EXPECT_TRUE(lively.spinning());
    ui::setReducedMotion(true);
}

// A QR version v has 4v + 17 modules a side, so 21 means version 1 and 25 means version 2.
// Fourteen lower-case letters fit version 1 at level M, while the fifteen-character strings need
// version 2. A string too long for any version yields zero modules.
TEST_F(LookTest, QrIsByteModeAtLevelMInTheSmallestVersion) {
    // 14 bytes fill version 1 at level M; 15 need version 2 (version 1 at L would hold 17).
    EXPECT_EQ(ui::QrView(QString(14, u'A').toLower(), 120).modules(), 21);
    EXPECT_EQ(ui::QrView(QString(15, u'a'), 120).modules(), 25);
    EXPECT_EQ(ui::QrView("TOVRA|P1-000123", 120).modules(), 25);
    EXPECT_EQ(ui::QrView(QString(3000, u'x'), 120).modules(), 0);  // too long: the empty square
    ui::QrView qr("TOVRA|P1-000123", 120);
    // The finder pattern's corner module is dark.
    EXPECT_TRUE(qr.dark(0, 0));
    // Module (1, 1) falls in the light ring inside the finder pattern's dark border.
    EXPECT_FALSE(qr.dark(1, 1));
}

// The value label must be plain unwrapped text at weight 800 and must not carry a fixed 20px size,
// so the long amount has to fit by shrinking. The KV value must be laid out left to right as plain
// text, so its tags show literally.
TEST_F(LookTest, KpiValueShrinksToFitAndKvValueReadsLeftToRight) {
    ui::KpiTile tile("المبيعات", "1,234,567,890.00 ج.م", {}, QColor("#0F766E"), "النهارده");
    tile.resize(180, 90);
    tile.show();
    QApplication::processEvents();
    EXPECT_EQ(tile.valueLabel()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(tile.valueLabel()->wordWrap());
    EXPECT_TRUE(tile.valueLabel()->styleSheet().contains("800 "))
        << tile.valueLabel()->styleSheet().toStdString();
    EXPECT_FALSE(tile.valueLabel()->styleSheet().contains(" 20px"));

    ui::KV kv("العميل", "محمد <b>علي</b>", true);
    auto* value = kv.findChild<QLabel*>("kvValue");
    EXPECT_EQ(value->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(value->textFormat(), Qt::PlainText);
    EXPECT_TRUE(value->text().contains("محمد <b>علي</b>"));
}

// Only a card given a tap action counts the click and shows the pointing-hand cursor; the card
// without one ignores the same click.
TEST_F(LookTest, CardReactsToClicksOnlyWithATapAction) {
    int taps = 0;
    ui::TovraCard tappable(new QLabel("x"), 14, [&] { ++taps; });
    ui::TovraCard still(new QLabel("y"), 14);
    tappable.resize(100, 60);
    still.resize(100, 60);
    tappable.show();
    still.show();
    QTest::mouseClick(&tappable, Qt::LeftButton, {}, QPoint(50, 30));
    QTest::mouseClick(&still, Qt::LeftButton, {}, QPoint(50, 30));
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(tappable.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_NE(still.cursor().shape(), Qt::PointingHandCursor);
}

// The enter event sets hovered at once. The glow must then rise to 1.0, and after leaving fall to
// 0.0. The long timeouts allow for a slow machine.
TEST_F(LookTest, HoverGlowEasesInAndOut) {
    ui::HoverGlow glow(new QPushButton("tile"));
    glow.resize(120, 80);
    glow.show();
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(&glow, &enter);
    EXPECT_TRUE(glow.hovered());
    EXPECT_TRUE(QTest::qWaitFor([&] { return glow.glow() >= 1.0; }, 60000));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&glow, &leave);
    EXPECT_TRUE(QTest::qWaitFor([&] { return glow.glow() <= 0.0; }, 60000));
}

// _face is built from _manager and holds onto it, so _manager must stay declared first to be
// constructed first.
class SplashTest : public uitest::UiTest {
  protected:
    uitest::FakeManager _manager;
    ui::AppFace _face{_manager};
};

// With reduced motion, the entrance frame is already complete, and the layer swallows the click
// over the button under it. Before boot it never starts leaving, even after its least time. Once
// boot is called it leaves at once and deletes itself, which the QPointer turning null shows.
TEST_F(SplashTest, WithReducedMotionItLeavesOnceReadyAndNotBeforeTheLeastTime) {
    ui::setReducedMotion(true);
    QWidget window;
    window.resize(640, 480);
    int clicks = 0;
    auto* under = new QPushButton("under", &window);
    QObject::connect(under, &QPushButton::clicked, [&] { ++clicks; });
    QPointer<ui::IntroLayer> intro = new ui::IntroLayer(QColor("#0B5A54"), _face, &window);
    window.show();
    EXPECT_EQ(intro->frame().enter, 1.0);  // the entrance is skipped to its end
    QTest::mouseClick(intro, Qt::LeftButton, {}, under->geometry().center());
    EXPECT_EQ(clicks, 0);
    // Not ready yet: the splash keeps breathing however long that takes. Nothing shows its
    // least time has passed, so this waits it out and a little more.
    QTest::qWait(ui::IntroLayer::kMinMs + 100);
    ASSERT_TRUE(intro);
    EXPECT_FALSE(intro->leaving());
    _face.boot();
    EXPECT_TRUE(intro->leaving());
    EXPECT_TRUE(QTest::qWaitFor([&] { return intro.isNull(); }, 60000));
}

// Here boot comes before the splash even exists. The splash must still wait out kMinMs, measured
// from its creation, before it starts leaving.
TEST_F(SplashTest, ReadyEarlyStillWaitsForTheLeastTime) {
    ui::setReducedMotion(true);
    _face.boot();
    QWidget window;
    QElapsedTimer shown;
    shown.start();
    QPointer<ui::IntroLayer> intro = new ui::IntroLayer(QColor("#0B5A54"), _face, &window);
    window.show();
    // However slow the machine, the splash starts leaving no sooner than its least time.
    ASSERT_TRUE(QTest::qWaitFor([&] { return intro && intro->leaving(); }, 60000));
    EXPECT_GE(shown.elapsed(), ui::IntroLayer::kMinMs);
    EXPECT_TRUE(QTest::qWaitFor([&] { return intro.isNull(); }, 60000));
}

// Painting must get through each point along the entrance, with the final flag set only at 1.0.
// The last check needs the corner of the first frame to have a green channel below the 0x5A of the
// colour passed in.
TEST_F(SplashTest, FramesAlongTheEntranceDrawWithoutFailing) {
    QImage img(400, 300, QImage::Format_ARGB32);
    for (double t : {0.0, 0.3, 0.56, 0.6, 0.75, 0.95, 1.0}) {
        QPainter p(&img);
        ui::paintIntro(p, img.size(), QColor("#0B5A54"), {t, 0.4, 0.0, t >= 1.0});
    }
    // Before the coin lands, the veil darkens the background.
    QPainter p(&img);
    ui::paintIntro(p, img.size(), QColor("#0B5A54"), {0.0, 0, 0, false});
    p.end();
    EXPECT_LT(img.pixelColor(2, 2).green(), 0x5A);
}

}  // namespace
