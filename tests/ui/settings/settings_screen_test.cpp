// The settings screen's frame and its bound controls: integer and text fields, live fields,
// switches, tabs built when shown, the receipt-design shortcut, and writes the disk refuses.
#include "settings_fixture.h"

#include "ui/retranslate.h"
#include "ui/settings/settings_tabs.h"

namespace settingstest {
namespace {

TEST_F(SettingsTest, NineTabsInOrderAndTheUnbuiltOnesSaySo) {
    ui::SettingsScreen& s = open();
    ASSERT_EQ(s.tabBar()->count(), 9);
    EXPECT_EQ(s.tabBar()->tabText(0), QStringLiteral("المحل"));
    EXPECT_EQ(s.tabBar()->tabText(8), QStringLiteral("المظهر"));
    // Every tab has its page now (the backup tab's needs the databases, below).
    for (int tab : {0, 1, 2, 3, 4, 5, 6, 8}) {
        s.selectTab(tab);
        QApplication::processEvents();
        ASSERT_TRUE(s.page());
        EXPECT_NE(s.page()->objectName(), QStringLiteral("notInThisBuild")) << tab;
    }
    // The backup tab needs the data folder's databases.
    s.selectTab(7);
    QApplication::processEvents();
    EXPECT_EQ(s.page()->objectName(), QStringLiteral("notInThisBuild"));
    _shop->db = _services->db.get();
    s.selectTab(0);
    s.selectTab(7);
    QApplication::processEvents();
    EXPECT_EQ(s.page()->objectName(), QStringLiteral("backupTab"));
    // A change of language retitles the tabs and builds the page again in the new language.
    s.selectTab(2);
    QApplication::processEvents();
    QPointer<QWidget> before = s.page();
    i18n::setAppLang(QStringLiteral("en"));
    ui::broadcastLanguageChange();
    EXPECT_EQ(s.tabBar()->tabText(2), i18n::tr(QStringLiteral("الحساب والخصم")));
    EXPECT_NE(s.tabBar()->tabText(2), QStringLiteral("الحساب والخصم"));
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(before);
    ASSERT_TRUE(s.page());
    bool english = false;
    for (QLabel* l : s.page()->findChildren<QLabel*>()) english |= l->text() == i18n::tr(QStringLiteral("خطوة التقريب"));
    EXPECT_TRUE(english);
}

// An integer field stores a whole number typed in either digits, inside the key's range; text
// that does not read or a number outside the range is refused in words, and the field shows
// the stored value again, as does an emptied one.
TEST_F(SettingsTest, IntegerFieldStoresOnlyWholeNumbersInItsRange) {
    settings().set(QStringLiteral("expiryWarnDays"), qint64(14));
    open(2);
    const QString unreadDays =
        i18n::tr(QStringLiteral("الرقم في «تنبيه قرب انتهاء الصلاحية (أيام)» مش مقروء — اكتبه تاني"));
    const struct {
        const char* what;
        QString key;
        QString typed;
        qint64 stored;   // what the key holds afterwards
        QString toast;   // an error toast: these words, or a part of them
    } cases[] = {
        {"Arabic-Indic digits", "expiryWarnDays", QStringLiteral("١٥"), 15, {}},
        {"ASCII digits", "expiryWarnDays", QStringLiteral(" 21 "), 21, {}},
        {"a fraction", "expiryWarnDays", QStringLiteral("12.5"), 21, unreadDays},
        {"empty", "expiryWarnDays", QString(), 21, {}},
        {"letters", "expiryWarnDays", QStringLiteral("abc"), 21, unreadDays},
        {"a power of ten", "expiryWarnDays", QStringLiteral("1e1"), 21, unreadDays},
        {"a plus sign", "expiryWarnDays", QStringLiteral("+5"), 21, unreadDays},
        {"below zero", "expiryWarnDays", QStringLiteral("-3"), 21, QStringLiteral("0")},
        {"zero minutes", "autoLockMinutes", QStringLiteral("0"), 0, {}},
        {"a discount above 100 %", "approvalDiscountBps", QStringLiteral("10001"), -1, QStringLiteral("10000")},
        {"a discount at 100 %", "approvalDiscountBps", QStringLiteral("10000"), 10000, {}},
        // Points: ranges no sale can overflow.
        {"10^18 points a step", "pointsPerPound", QStringLiteral("1000000000000000000"), -1, QStringLiteral("0")},
        {"points every no pounds", "pointsEveryPounds", QStringLiteral("0"), -1, QStringLiteral("0")},
        {"points every 100,001 pounds", "pointsEveryPounds", QStringLiteral("100001"), -1, QStringLiteral("0")},
        {"a point worth above 100.00", "pointValue", QStringLiteral("10001"), -1, QStringLiteral("0")},
        {"1,000 points a step", "pointsPerPound", QStringLiteral("1000"), 1000, {}},
        {"points every 100,000 pounds", "pointsEveryPounds", QStringLiteral("100000"), 100000, {}},
        {"a point worth 100.00", "pointValue", QStringLiteral("10000"), 10000, {}},
        {"points past 64 bits", "pointValue", QStringLiteral("99999999999999999999"), 10000,
         i18n::tr(QStringLiteral("الرقم في «قيمة النقطة (قرش)» مش مقروء — اكتبه تاني"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearToasts();
        typeAsPerson(c.key, c.typed);
        EXPECT_EQ(settings().integer(c.key, -1), c.stored);
        // The field shows what is kept, never a text that was not.
        EXPECT_EQ(edit(c.key)->text(), c.stored < 0 ? QString() : QString::number(c.stored));
        EXPECT_EQ(toastIsError(), !c.toast.isEmpty());
        if (!c.toast.isEmpty()) {
            EXPECT_TRUE(toastText().contains(c.toast)) << toastText().toStdString();
        }
    }
}

TEST_F(SettingsTest, LabelSizeOutsideTenToTwoHundredMillimetresIsRefused) {
    open(4);
    for (const QString& key : {QStringLiteral("labelWidthMm"), QStringLiteral("labelHeightMm")}) {
        SCOPED_TRACE(key.toStdString());
        typeInto(key, QStringLiteral("0"));
        EXPECT_EQ(settings().integer(key, -1), -1);
        EXPECT_TRUE(toastIsError());
        EXPECT_TRUE(toastText().contains(u"200"));
        typeInto(key, QStringLiteral("201"));
        EXPECT_EQ(settings().integer(key, -1), -1);
        typeInto(key, QStringLiteral("10"));
        EXPECT_EQ(settings().integer(key, -1), 10);
    }
}

TEST_F(SettingsTest, StoredNegativeShowsEmptyAndTextFieldsStoreTrimmedTextEvenEmpty) {
    settings().setMany({{QStringLiteral("pointValue"), qint64(-5)}, {QStringLiteral("branch"), QStringLiteral("07")}});
    open(2);
    EXPECT_EQ(edit(QStringLiteral("pointValue"))->text(), QString());
    _screen->selectTab(0);
    QApplication::processEvents();
    EXPECT_EQ(edit(QStringLiteral("branch"))->text(), QStringLiteral("07"));
    typeInto(QStringLiteral("deviceName"), QStringLiteral("  كاشير ٢ "));
    EXPECT_EQ(settings().str(u"deviceName"), QStringLiteral("كاشير ٢"));
    typeInto(QStringLiteral("branch"), QString());
    ASSERT_TRUE(settings().values().contains(u"branch"));
    EXPECT_EQ(settings().str(u"branch", QStringLiteral("x")), QString());
}

TEST_F(SettingsTest, EmptyFieldsHintTheDefaultTheirSettingReadsAs) {
    struct Case {
        int tab;
        const char* key;
        const char* hint;
    } const cases[] = {
        {0, "branch", "01"},          {0, "deviceId", "P1"},          {0, "deviceName", "كاشير ١"},
        {0, "currency", "ج.م"},        {2, "pointsEveryPounds", "10"}, {2, "pointsPerPound", "1"},
        {2, "pointValue", "10"},      {2, "approvalDiscountBps", ""}, {2, "expiryWarnDays", "14"},
        {2, "autoLockMinutes", "0"},  {4, "labelWidthMm", "50"},      {4, "labelHeightMm", "30"},
        {4, "scaleWeightPrefix", "20"}, {4, "scalePricePrefix", "21"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        open(c.tab);
        QLineEdit* e = edit(QString::fromLatin1(c.key));
        ASSERT_TRUE(e);
        EXPECT_EQ(e->text(), QString());
        EXPECT_EQ(e->placeholderText(), QString::fromUtf8(c.hint));
    }
}

TEST_F(SettingsTest, LiveFieldStoresEveryKeystrokeAsTyped) {
    QWidget host;
    auto* field = new ui::LiveField(settings(), services::setting::kReceiptFooter, QStringLiteral("آخر الفاتورة"), {},
                                    &host);
    host.show();
    EXPECT_EQ(field->edit()->text(), QStringLiteral("شكراً لزيارتكم — كل توفرا محسوب"));  // the default until stored
    field->edit()->clear();
    uitest::typeText(field->edit(), QStringLiteral(" a"));
    EXPECT_EQ(settings().str(u"receiptFooter"), QStringLiteral(" a"));
    uitest::typeText(field->edit(), QStringLiteral("b "));
    EXPECT_EQ(settings().str(u"receiptFooter"), QStringLiteral(" ab "));
}

TEST_F(SettingsTest, SwitchShowsItsFallbackUntilTheFirstToggleStoresTheKey) {
    open(2);
    auto* sw = find<ui::SettingSwitch>(QStringLiteral("switch_allowNegativeStock"));
    ASSERT_TRUE(sw);
    EXPECT_FALSE(settings().values().contains(u"allowNegativeStock"));
    EXPECT_TRUE(sw->box()->isChecked());  // fallback true
    sw->toggle();
    EXPECT_TRUE(settings().values().contains(u"allowNegativeStock"));
    EXPECT_FALSE(settings().flag(u"allowNegativeStock", true));
    // It follows a change made elsewhere at once.
    settings().set(QStringLiteral("allowNegativeStock"), true);
    EXPECT_TRUE(sw->box()->isChecked());
}

// A tab's page lives while it shows: fields read their key when built, and what was typed and
// not yet stored is stored when the tab is left.
TEST_F(SettingsTest, TabsAreBuiltWhenShownAndDroppedWhenLeft) {
    ui::SettingsScreen& s = open(0);
    QPointer<QWidget> store = s.page();
    QLineEdit* currency = edit(QStringLiteral("currency"));
    uitest::typeText(currency, QStringLiteral("LE"));  // no Enter, no focus change
    EXPECT_EQ(settings().str(u"currency"), QString());
    s.selectTab(2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(store);
    EXPECT_EQ(settings().str(u"currency"), QStringLiteral("LE"));
    settings().set(QStringLiteral("currency"), QStringLiteral("ر.س"));
    s.selectTab(0);
    QApplication::processEvents();
    EXPECT_EQ(edit(QStringLiteral("currency"))->text(), QStringLiteral("ر.س"));
    // Hidden by the shell, the screen drops its page; shown again, it builds it anew.
    s.hide();
    QApplication::processEvents();
    EXPECT_FALSE(s.page());
    s.show();
    EXPECT_TRUE(s.page());
}

TEST_F(SettingsTest, ReceiptDesignButtonSelectsTheSecondTabOnlyInsideTheScreen) {
    ui::SettingsScreen& s = open(0);
    auto* button = find<QPushButton>(QStringLiteral("openReceiptDesign"));
    ASSERT_TRUE(button);
    button->click();
    QApplication::processEvents();
    EXPECT_EQ(s.currentTab(), ui::kReceiptDesignTab);
    QWidget loose;
    EXPECT_FALSE(ui::SettingsScreen::selectTabFrom(&loose, 1));
}

// A write the disk refuses is said, with the disk's reason, and the control shows what is
// stored instead of a value that never was.
TEST_F(SettingsTest, AWriteTheDiskRefusesIsSaidAndTheStoredValueShowsAgain) {
    settings().setMany({{QStringLiteral("expiryWarnDays"), qint64(14)}, {QStringLiteral("pricesIncludeTax"), true}});
    open(2);
    _fs.fillDisk();
    typeInto(QStringLiteral("expiryWarnDays"), QStringLiteral("30"));
    EXPECT_TRUE(toastIsError());
    EXPECT_TRUE(toastText().contains(QStringLiteral("الديسك مليان"))) << toastText().toStdString();
    EXPECT_EQ(edit(QStringLiteral("expiryWarnDays"))->text(), QStringLiteral("14"));
    auto* sw = find<ui::SettingSwitch>(QStringLiteral("switch_pricesIncludeTax"));
    clearToasts();
    sw->toggle();
    EXPECT_TRUE(sw->box()->isChecked());
    EXPECT_TRUE(toastIsError());
    auto* step = find<QComboBox>(QStringLiteral("roundingStep"));
    step->activated(step->findData(qint64(50)));
    EXPECT_EQ(step->currentData().toLongLong(), 25);
    _fs.clear();
    EXPECT_EQ(settings().integer(u"expiryWarnDays"), 14);
    EXPECT_TRUE(settings().flag(u"pricesIncludeTax"));
    EXPECT_FALSE(settings().values().contains(u"roundingStep"));
}

}  // namespace
}  // namespace settingstest
