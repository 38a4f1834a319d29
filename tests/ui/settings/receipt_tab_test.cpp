// The receipt design tab: presets and the reset, the sliders and the debounced preview, the
// shop-link rows and which links open, the paper, the logo and the test print.
#include "settings_fixture.h"

#include "services/print/block_renderer.h"
#include "services/settings/print_route.h"
#include "services/settings/settings_change.h"
#include "services/settings/shop_links.h"
#include "ui/retranslate.h"
#include "ui/settings/receipt_tab.h"

#include <QImage>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>

namespace settingstest {
namespace {

// The page index that open() is given for the receipt design tab.
constexpr int kReceiptTab = 1;

class ReceiptTabTest : public SettingsTest {
  protected:
    // Waits up to ten seconds for the first preview, so each test starts with a picture. A page
    // that is no ReceiptTab gives nullptr, which callers stop on with ASSERT_TRUE.
    ui::ReceiptTab* openTab() {
        open(kReceiptTab);
        auto* tab = qobject_cast<ui::ReceiptTab*>(_screen->page());
        EXPECT_TRUE(tab);
        EXPECT_TRUE(tab && QTest::qWaitFor([tab] { return !tab->image().isEmpty(); }, 10000));
        return tab;
    }
    // No change waits for its render (the tab's one timer runs only then) and a picture shows:
    // no render will start unless a setting changes.
    static bool idle(ui::ReceiptTab* tab) {
        // Only the tab's own timers are looked at, so timers inside its child widgets cannot keep
        // it from reading as idle.
        for (const QTimer* timer : tab->findChildren<QTimer*>(Qt::FindDirectChildrenOnly))
            if (timer->isActive()) return false;
        return !tab->image().isEmpty();
    }
    // The numbers 1 to 5 of the preset chips that are checked. The list is empty when the design
    // matches no preset.
    QList<int> checkedPresets() {
        QList<int> on;
        for (int i = 1; i <= 5; ++i)
            if (find<QPushButton>(QStringLiteral("preset%1").arg(i))->isChecked()) on << i;
        return on;
    }
    QList<QWidget*> linkRows() { return find(QStringLiteral("linkRows"))->findChildren<QWidget*>(QStringLiteral("linkRow")); }
    // Read from the stored setting and not from the rows, so a test can tell what was stored from
    // what is only shown.
    QList<services::ShopLink> storedLinks() {
        return services::ShopLink::parse(settings().values().value(QStringLiteral("shopLinks")));
    }
    // Three event-loop passes give queued work, such as a rebuild of the rows, time to run.
    void settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    // The URLs the opener hook was given; the tab never reaches the system opener here.
    QStringList _opened;
    // What the logo picker hook returns. Empty stands for a cancelled pick, as the logo test uses
    // it.
    QString _pickAnswer;
    // Both hooks stay in place for the fixture's life. The picker answers _pickAnswer, and the
    // opener records the URL and reports success.
    ui::ScopedReceiptTabHooks _hooks{ui::ReceiptTabHooks{
        [this](QWidget*, QString, QString) -> QCoro::Task<QString> { co_return _pickAnswer; },
        [this](const QUrl& url) {
            _opened << url.toString();
            return true;
        }}};
};

TEST_F(ReceiptTabTest, PresetChipsFollowTheSettingsAndTheResetRestoresOnlyTheDesign) {
    settings().setMany({{QStringLiteral("storeName"), QStringLiteral("بقالة النور")},
                        {QStringLiteral("rcTitle"), QStringLiteral("فاتورة")},
                        {QStringLiteral("logoSize"), qint64(100)},
                        {QStringLiteral("receiptPaper"), QStringLiteral("t58")}});
    ASSERT_TRUE(openTab());
    // Fresh design settings give exactly one checked chip, preset 1.
    EXPECT_EQ(checkedPresets(), QList<int>{1}) << "fresh design settings read as the classic";
    find<QPushButton>(QStringLiteral("preset4"))->click();
    settle();
    EXPECT_EQ(checkedPresets(), QList<int>{4});
    // Preset 4 writes printQr off and rcItemSize 18 to the settings.
    EXPECT_FALSE(settings().flag(u"printQr", true));
    EXPECT_EQ(settings().integer(u"rcItemSize"), 18);
    // With the QR switch off, the QR size slider is hidden.
    EXPECT_FALSE(find(QStringLiteral("rcQrSize"))->isVisibleTo(_screen.get())) << "its switch is off";
    find<QSlider>(QStringLiteral("rcItemSize"))->setValue(22);
    settle();
    EXPECT_EQ(settings().integer(u"rcItemSize"), 22);
    // A slider value that no preset uses leaves every chip unchecked.
    EXPECT_EQ(checkedPresets(), QList<int>{});

    // The reset asks for confirmation first and only acts on OK.
    find<QPushButton>(QStringLiteral("resetDesign"))->click();
    QTRY_VERIFY(uitest::topLevel("confirmDialog"));
    uitest::child<QPushButton>(uitest::topLevel("confirmDialog"), "okButton")->click();
    settle();
    EXPECT_EQ(checkedPresets(), QList<int>{1});
    // The fallback "x" is not returned, so rcTitle reads as empty after the reset.
    EXPECT_EQ(settings().str(u"rcTitle", QStringLiteral("x")), QString());
    EXPECT_EQ(settings().integer(u"logoSize"), 70);
    // The shop's name and the paper are not part of the design, so the reset keeps them.
    EXPECT_EQ(settings().str(u"storeName"), QStringLiteral("بقالة النور"));
    EXPECT_EQ(settings().str(u"receiptPaper"), QStringLiteral("t58"));
    EXPECT_TRUE(find(QStringLiteral("rcQrSize"))->isVisibleTo(_screen.get()));
}

TEST_F(ReceiptTabTest, PresetNamesFollowTheLanguageBothWays) {
    const struct {
        const char* lang;
        QString classic;
    } steps[] = {{"ar", QStringLiteral("الكلاسيك")}, {"en", QStringLiteral("Classic")}, {"ar", QStringLiteral("الكلاسيك")}};
    ASSERT_TRUE(openTab());
    for (const auto& step : steps) {
        i18n::setAppLang(QString::fromLatin1(step.lang));
        ui::broadcastLanguageChange();
        QApplication::processEvents();
        // Deleting the widgets that are waiting for deletion keeps find from returning a button
        // the rebuild replaced.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QString text = find<QPushButton>(QStringLiteral("preset1"))->text();
        // Only the name before the newline is checked; the rest of the chip's text is left alone.
        EXPECT_TRUE(text.startsWith(step.classic + QLatin1Char('\n'))) << step.lang << ": " << text.toStdString();
    }
}

TEST_F(ReceiptTabTest, ASliderDragWritesEveryStepAndRendersOnceAfterIt) {
    ui::ReceiptTab* tab = openTab();
    ASSERT_TRUE(tab);
    // Waiting for idle keeps the opening render out of the count taken next.
    ASSERT_TRUE(QTest::qWaitFor([tab] { return idle(tab); }, 10000));
    const int before = tab->renders();
    const QByteArray shown = tab->image();
    QSignalSpy writes(&settings(), &services::AppSettings::changed);
    auto* qr = find<QSlider>(QStringLiteral("rcQrSize"));
    ASSERT_TRUE(qr);
    EXPECT_EQ(qr->value(), 130);
    // Thirty steps move the slider through 82, 84 … 140 (80 + 2 × 30). Each step writes the
    // setting, so changed fires 30 times.
    for (int step = 1; step <= 30; ++step) {
        qr->setValue(80 + 2 * step);
        QApplication::processEvents();
    }
    EXPECT_EQ(writes.size(), 30);
    EXPECT_EQ(settings().integer(u"rcQrSize"), 140);
    // The render is debounced: it waits until the steps stop.
    EXPECT_EQ(tab->renders(), before) << "nothing renders while the drag goes on";
    QTRY_VERIFY(tab->renders() > before);
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle(tab) && tab->image() != shown; }, 10000));
    // One render, or two if the timer fired once between steps.
    EXPECT_GE(tab->renders(), before + 1);
    EXPECT_LE(tab->renders(), before + 2);
}

TEST_F(ReceiptTabTest, AFailingRenderKeepsThePreviousPicture) {
    ui::ReceiptTab* tab = openTab();
    ASSERT_TRUE(tab);
    ASSERT_TRUE(QTest::qWaitFor([tab] { return idle(tab); }, 10000));
    const QByteArray good = tab->image();
    // The co_return after the throw is what makes the lambda a coroutine returning a Task.
    tab->useRenderer([](print::Blocks) -> QCoro::Task<QByteArray> {
        throw print::RenderError("the receipt is taller than any image");
        co_return QByteArray();
    });
    const int before = tab->renders();
    settings().set(QStringLiteral("rcNameSize"), qint64(40));
    // A failed attempt is still counted by renders().
    QTRY_VERIFY(tab->renders() > before);
    settle();
    EXPECT_EQ(tab->image(), good);
    // Rendering still works after a failure.
    tab->useRenderer([](print::Blocks) -> QCoro::Task<QByteArray> { co_return QByteArray("new"); });
    settings().set(QStringLiteral("rcNameSize"), qint64(42));
    QTRY_COMPARE(tab->image(), QByteArray("new"));
}

TEST_F(ReceiptTabTest, PaperOf58mmGoesIntoTheSettingAndTheReceiptRoute) {
    // The receipt route has its own printer and copies, which a change of paper must keep.
    settings().setRoute(QStringLiteral("receipt"), {true, QStringLiteral("Label"), 2, QStringLiteral("t80")});
    settings().setRoute(QStringLiteral("xReport"), {true, QString(), 1, QStringLiteral("t80")});
    ui::ReceiptTab* tab = openTab();
    ASSERT_TRUE(tab);
    ASSERT_TRUE(QTest::qWaitFor([tab] { return idle(tab); }, 10000));
    // The width of the 80 mm preview, for comparison after the switch.
    const int wide = QImage::fromData(tab->image()).width();
    auto* paper = find<QComboBox>(QStringLiteral("receiptPaper"));
    // Setting the index alone does not emit activated, so the signal is emitted as a user's choice
    // would; index 1 is 58 mm.
    paper->setCurrentIndex(1);
    emit paper->activated(1);
    EXPECT_EQ(settings().str(u"receiptPaper"), QStringLiteral("t58"));
    EXPECT_EQ(settings().route(u"receipt"), services::PrintRoute(true, QStringLiteral("Label"), 2, QStringLiteral("t58")));
    EXPECT_EQ(settings().route(u"xReport").paper, QStringLiteral("t80")) << "other kinds are not touched";
    QTRY_VERIFY(QImage::fromData(tab->image()).width() < wide);
}

TEST_F(ReceiptTabTest, LinkRowsAddTheFirstUnusedTypeUpToThreeAndStoreOnlyWhenEdited) {
    // The location link has a value and no caption; the facebook link has only a caption.
    settings().set(QStringLiteral("shopLinks"),
                   mireld::Value(mireld::ValueList{
                       mireld::Value(services::ShopLink{QStringLiteral("location"), QStringLiteral("30.1,31.2"), {}}.toMap()),
                       mireld::Value(services::ShopLink{QStringLiteral("facebook"), {}, QStringLiteral("تابعنا")}.toMap())}));
    ASSERT_TRUE(openTab());
    ASSERT_EQ(linkRows().size(), 2);
    // A row with an empty value shows no code and no link line.
    EXPECT_TRUE(linkRows()[0]->findChild<QWidget*>(QStringLiteral("linkLine"))->isVisibleTo(linkRows()[0]));
    EXPECT_FALSE(linkRows()[1]->findChild<QWidget*>(QStringLiteral("linkLine"))->isVisibleTo(linkRows()[1]));
    EXPECT_FALSE(linkRows()[1]->findChild<QWidget*>(QStringLiteral("linkQrSlot"))->isVisibleTo(linkRows()[1]));

    find<QPushButton>(QStringLiteral("addLink"))->click();
    settle();
    ASSERT_EQ(linkRows().size(), 3);
    // Location and facebook are taken, so the new row gets whatsapp, the first type still unused.
    EXPECT_EQ(linkRows()[2]->findChild<QComboBox*>(QStringLiteral("linkType"))->currentData().toString(),
              QStringLiteral("whatsapp"));
    // At three rows the add button is gone, and find returns null.
    EXPECT_FALSE(find(QStringLiteral("addLink"))) << "three rows at most";
    EXPECT_EQ(storedLinks().size(), 2) << "a new row is stored only once edited";

    uitest::typeText(linkRows()[2]->findChild<QLineEdit*>(QStringLiteral("linkCaption")), "Chat");
    ASSERT_EQ(storedLinks().size(), 3);
    EXPECT_EQ(storedLinks()[2], (services::ShopLink{QStringLiteral("whatsapp"), {}, QStringLiteral("Chat")}));

    // Removing the first row keeps the texts of the others with their own links.
    linkRows()[0]->findChild<QPushButton*>(QStringLiteral("removeLink"))->click();
    settle();
    ASSERT_EQ(linkRows().size(), 2);
    EXPECT_EQ(linkRows()[0]->findChild<QLineEdit*>(QStringLiteral("linkCaption"))->text(), QStringLiteral("تابعنا"));
    EXPECT_EQ(linkRows()[1]->findChild<QLineEdit*>(QStringLiteral("linkCaption"))->text(), QStringLiteral("Chat"));
    // Below three rows the add button comes back.
    EXPECT_TRUE(find(QStringLiteral("addLink")));
    EXPECT_EQ(storedLinks().size(), 2);
    EXPECT_EQ(storedLinks()[0].t, QStringLiteral("facebook"));

    // Typing a value brings the code and the link line.
    auto* value = linkRows()[1]->findChild<QLineEdit*>(QStringLiteral("linkValue"));
    uitest::typeText(value, "01001234567");
    EXPECT_TRUE(linkRows()[1]->findChild<QWidget*>(QStringLiteral("linkLine"))->isVisibleTo(linkRows()[1]));
    EXPECT_EQ(storedLinks()[1].v, QStringLiteral("01001234567"));
}

// A scan into the shop's details or a link's text is refused, and the settings every receipt
// prints from are then what they were, although the field stores each key as it is typed and the
// scan's first keys were typed before it could be told from a person's: a setting never written
// is left unwritten (the shop's name keeps following the language), one written keeps its text,
// a link row added but not yet stored stays unstored.
TEST_F(ReceiptTabTest, AScanRefusedInTheShopsDetailsLeavesTheSettingsAsTheyWere) {
    const uitest::ScannerPace pace{"5 ms, a 55 ms stall, Enter", {5}, 9, 55};
    // The settings as the shop reads them: a key holding null, or no links, was never written.
    const auto readable = [this] {
        mireld::ValueMap out;
        for (const mireld::ValueMap::Entry& e : settings().values())
            if (!e.value.isNull() && !(e.value.isList() && e.value.asList().isEmpty())) out.insert(e.key, e.value);
        return out;
    };
    const struct {
        const char* name;
        std::function<void()> stored;  // before the tab opens
        QString key;                   // the field, else the caption of a link row added
    } cases[] = {
        {"the phone, never written", [] {}, QStringLiteral("storePhone")},
        {"the phone, written",
         [this] { settings().set(services::setting::kStorePhone, QStringLiteral("0223456789")); },
         QStringLiteral("storePhone")},
        {"the shop's name, its default shown",
         [this] { settings().setMany(services::SettingsChange().clear(services::setting::kStoreName)); },
         QStringLiteral("storeName")},
        {"the caption of a link row added", [] {}, {}},
    };
    // Settings written in one case carry into the next; each case opens the tab afresh.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.stored();
        ASSERT_TRUE(openTab());
        // An empty key means the field is the caption of a link row added just now.
        if (c.key.isEmpty()) {
            find<QPushButton>(QStringLiteral("addLink"))->click();
            settle();
        }
        QLineEdit* field = c.key.isEmpty() ? linkRows().last()->findChild<QLineEdit*>(QStringLiteral("linkCaption"))
                                           : edit(c.key);
        ASSERT_TRUE(field);
        // The text shown and the settings are taken before the scan, to compare with after it.
        const QString shown = field->text();
        const mireld::ValueMap stored = readable();
        field->setFocus();
        _keys.scan(QStringLiteral("9771234567003"), pace);
        // The pause lets the field finish deciding that the keys came from a scanner.
        _keys.rest(400);
        QApplication::processEvents();
        EXPECT_EQ(field->text(), shown);
        EXPECT_EQ(readable(), stored);
    }
}

// A link edit the disk refuses is said, and the rows show what is stored instead of a text, a
// type or a removal that never was.
TEST_F(ReceiptTabTest, ALinkEditTheDiskRefusesLeavesTheStoredLinks) {
    const services::ShopLink stored{QStringLiteral("location"), QStringLiteral("30.1,31.2"), QStringLiteral("هنا")};
    // A single stored link with all three fields, so both the edit and the removal can be checked
    // against it.
    settings().set(QStringLiteral("shopLinks"), mireld::Value(mireld::ValueList{mireld::Value(stored.toMap())}));
    ASSERT_TRUE(openTab());
    // From here on every write to disk fails.
    _fs.fillDisk();
    uitest::typeText(linkRows()[0]->findChild<QLineEdit*>(QStringLiteral("linkCaption")), "X");
    settle();
    EXPECT_TRUE(toastIsError());
    // The caption falls back to the stored text and does not keep the refused "X".
    EXPECT_EQ(linkRows()[0]->findChild<QLineEdit*>(QStringLiteral("linkCaption"))->text(), stored.c);
    // Clearing the toasts makes the next error come from the removal alone.
    clearToasts();
    linkRows()[0]->findChild<QPushButton*>(QStringLiteral("removeLink"))->click();
    settle();
    EXPECT_TRUE(toastIsError());
    // The refused removal leaves the row in place.
    ASSERT_EQ(linkRows().size(), 1);
    // Writes succeed again from here.
    _fs.clear();
    // The next edit starts from the stored text, not from the one refused.
    uitest::typeText(linkRows()[0]->findChild<QLineEdit*>(QStringLiteral("linkValue")), "5");
    settle();
    ASSERT_EQ(storedLinks().size(), 1);
    // The value gains "5" while the caption stays "هنا", so nothing from the refused edits was
    // kept.
    EXPECT_EQ(storedLinks()[0], (services::ShopLink{stored.t, stored.v + QStringLiteral("5"), stored.c}));
}

TEST_F(ReceiptTabTest, OnlyWebAndPhoneLinksOpen) {
    const struct {
        const char* text;
        bool opens;
    } cases[] = {
        {"https://maps.google.com/?q=30.1,31.2", true},
        {"http://example.com/menu", true},
        {"tel:+201001234567", true},
        {"HTTPS://EXAMPLE.COM", true},
        {"file:///usr/bin/xterm", false},
        {"/usr/bin/xterm", false},
        {"C:\\Windows\\System32\\calc.exe", false},
        {"javascript:alert(1)", false},
        {"smb://server/share/run.exe", false},
        {"https://", false},
        {"tel:", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ui::openableLink(QUrl(QString::fromUtf8(c.text), QUrl::StrictMode)), c.opens) << c.text;

    // A text link holding a path is refused before the system sees it.
    settings().set(QStringLiteral("shopLinks"),
                   mireld::Value(mireld::ValueList{mireld::Value(
                       services::ShopLink{QStringLiteral("text"), QStringLiteral("file:///usr/bin/xterm"), {}}.toMap())}));
    ASSERT_TRUE(openTab());
    linkRows()[0]->findChild<QPushButton*>(QStringLiteral("openLink"))->click();
    // The refused link never reaches the opener hook; an error toast shows instead.
    EXPECT_TRUE(_opened.isEmpty());
    EXPECT_TRUE(toastIsError());
    EXPECT_EQ(toastText(), QStringLiteral("مقدرتش أفتح الرابط"));
    linkRows()[0]->findChild<QComboBox*>(QStringLiteral("linkType"))->setCurrentIndex(1);
    auto* type = linkRows()[0]->findChild<QComboBox*>(QStringLiteral("linkType"));
    // The phone type is looked up by its data, not by its position in the list.
    const int phone = type->findData(QStringLiteral("phone"));
    type->setCurrentIndex(phone);
    emit type->activated(phone);
    settle();
    auto* value = linkRows()[0]->findChild<QLineEdit*>(QStringLiteral("linkValue"));
    // The old value is cleared so only the typed number remains.
    value->clear();
    uitest::typeText(value, "01001234567");
    linkRows()[0]->findChild<QPushButton*>(QStringLiteral("openLink"))->click();
    ASSERT_EQ(_opened.size(), 1);
    // A phone value is opened as a tel: URL.
    EXPECT_TRUE(_opened[0].startsWith(QStringLiteral("tel:"))) << _opened[0].toStdString();
}

TEST_F(ReceiptTabTest, ALogoThatIsNoImageChangesNothingAndAGoodOneIsStored) {
    ASSERT_TRUE(openTab());
    // The file has a .png name but holds text.
    QFile bad(_tmp.path() + "/logo.png");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    _pickAnswer = bad.fileName();
    find<QPushButton>(QStringLiteral("pickLogo"))->click();
    QTRY_VERIFY(toastIsError());
    // The toast starts with this text, and the reason follows it.
    EXPECT_TRUE(toastText().startsWith(QStringLiteral("الصورة دي مش نافعة: "))) << toastText().toStdString();
    EXPECT_EQ(settings().str(u"shopLogo"), QString());
    // After the failed pick, the button can be used again.
    EXPECT_TRUE(find<QPushButton>(QStringLiteral("pickLogo"))->isEnabled());

    // A white 200 × 100 picture with a black 160 × 60 block gives the logo something to show.
    QImage picture(200, 100, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int x = 20; x < 180; ++x)
        for (int y = 20; y < 80; ++y) picture.setPixel(x, y, qRgb(0, 0, 0));
    ASSERT_TRUE(picture.save(_tmp.path() + "/good.png"));
    // printLogo is turned off first, to show that a good pick turns it back on.
    settings().set(QStringLiteral("printLogo"), false);
    _pickAnswer = _tmp.path() + "/good.png";
    find<QPushButton>(QStringLiteral("pickLogo"))->click();
    QTRY_VERIFY(!settings().str(u"shopLogo").isEmpty());
    EXPECT_TRUE(settings().flag(u"printLogo"));
    EXPECT_FALSE(toastIsError());
    settle();
    EXPECT_TRUE(find(QStringLiteral("removeLogo"))->isVisibleTo(_screen.get()));
    EXPECT_TRUE(find(QStringLiteral("logoSize"))->isVisibleTo(_screen.get()));
    find<QPushButton>(QStringLiteral("removeLogo"))->click();
    EXPECT_EQ(settings().str(u"shopLogo"), QString());

    // An empty answer means the picker was cancelled: no toast and no change.
    _pickAnswer.clear();  // cancelled: nothing happens
    clearToasts();
    find<QPushButton>(QStringLiteral("pickLogo"))->click();
    settle();
    EXPECT_EQ(toastText(), QString());
}

TEST_F(ReceiptTabTest, ATestPrintPrintsOneCopyEvenWithTheReceiptRouteOff) {
    // The route is off and asks for three copies on Label.
    settings().setRoute(QStringLiteral("receipt"), {false, QStringLiteral("Label"), 3, QStringLiteral("t80")});
    ASSERT_TRUE(openTab());
    find<QPushButton>(QStringLiteral("testReceipt"))->click();
    // Exactly one job goes out, on the route's printer, even though the route is off.
    QTRY_COMPARE(_printing.jobs.size(), 1);
    EXPECT_EQ(_printing.jobs[0].printer, QStringLiteral("Label"));
    QTRY_COMPARE(toastText(), QStringLiteral("اتبعتت فاتورة تجربة للطابعة"));
}

}  // namespace
}  // namespace settingstest
