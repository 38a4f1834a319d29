// The link panel over the real cloud sync of the shop's services (never started, so nothing
// reaches a network): the owner's PIN in front of everything that hands the link to someone,
// and a cloud project that must be reached over https.
#include "settings_fixture.h"

#include "core/i18n.h"
#include "services/sync/cloud_sync_service.h"
#include "ui/settings/link_tab.h"

#include <QPushButton>

namespace settingstest {
namespace {

class LinkPanelTest : public SettingsTest {
  protected:
    void SetUp() override {
        SettingsTest::SetUp();
        _cloud = qobject_cast<services::CloudSyncService*>(_services->sync.get());
        ASSERT_NE(_cloud, nullptr);
        _context = std::make_unique<ui::ShopContext>(ui::ShopContext{settings(), auth(), *_session,
                                                                     *_services->engine, *_cloud, {}});
        _manager = addUser(QStringLiteral("المدير"), QStringLiteral("manager"), QStringLiteral("4321"));
    }
    void TearDown() override {
        delete _window;
        _context.reset();
        SettingsTest::TearDown();
    }
    ui::LinkPanel& panel() {
        _window = new QWidget;
        _window->resize(520, 900);
        _panel = new ui::LinkPanel(*_context, *_cloud, _window);
        _window->show();
        QApplication::processEvents();
        return *_panel;
    }
    void click(const QString& name) {
        auto* b = _panel->findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        b->click();
        QApplication::processEvents();
    }
    void approveWith(const QString& pin) {
        QWidget* d = uitest::topLevel("approvalDialog");
        ASSERT_NE(d, nullptr);
        uitest::typeText(d, pin);
        QTest::keyClick(d, Qt::Key_Return);
        QApplication::processEvents();
    }
    QString toast() const {
        const auto bars = _window->findChildren<QLabel*>(QStringLiteral("toast"));
        return bars.isEmpty() ? QString() : bars.last()->text();
    }
    void linkLocally() {
        settings().setMany(mireld::ValueMap{{"cloudShop", "S"}, {"cloudEmail", "d1@devices.test"},
                                            {"cloudDev", "D1"}, {"cloudBranch", "وسط البلد"}});
    }

    services::CloudSyncService* _cloud = nullptr;
    std::unique_ptr<ui::ShopContext> _context;
    data::AppUser _manager;
    QWidget* _window = nullptr;
    ui::LinkPanel* _panel = nullptr;
};

TEST_F(LinkPanelTest, OwnerOnlyActionsRefuseTheApprovalOfAManagerHoldingUsers) {
    const QString ownerOnly = i18n::tr(QStringLiteral("دي لمدير النظام (المالك) بس"));
    // Begin: the PIN is asked even of the owner signed in.
    panel();
    click("linkBegin");
    approveWith("4321");
    EXPECT_EQ(toast(), ownerOnly);
    EXPECT_FALSE(_cloud->pairing().has_value());
    EXPECT_TRUE(settings().cloudDev().isEmpty()) << "nothing was made for a refused approval";

    // Save: a manager cannot send the computer's token to another project.
    click("linkAdvanced");
    auto* url = _panel->findChild<QLineEdit*>("fbDbUrlField");
    ASSERT_NE(url, nullptr);
    url->setText("https://other.example.com");
    emit url->textEdited(url->text());
    click("fbSave");
    approveWith("4321");
    EXPECT_EQ(toast(), ownerOnly);
    EXPECT_TRUE(settings().str(u"fbDbUrl").isEmpty());
}

TEST_F(LinkPanelTest, UnlinkAsksTheOwnersPinAfterItsConfirmation) {
    linkLocally();
    panel();
    click("linkUnlink");
    QWidget* confirm = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != _window && qobject_cast<QDialog*>(w)) confirm = w;
    ASSERT_NE(confirm, nullptr);
    QTest::keyClick(confirm, Qt::Key_Return);
    QApplication::processEvents();
    approveWith("4321");
    EXPECT_EQ(toast(), i18n::tr(QStringLiteral("دي لمدير النظام (المالك) بس")));
    EXPECT_TRUE(settings().cloudLinked());
}

TEST_F(LinkPanelTest, SaveRefusesADatabaseThatIsNotHttpsBeforeAnyPin) {
    panel();
    click("linkAdvanced");
    for (const QString& address : {QStringLiteral("http://127.0.0.1:9000"), QStringLiteral("ftp://x.example.com")}) {
        SCOPED_TRACE(address.toStdString());
        auto* url = _panel->findChild<QLineEdit*>("fbDbUrlField");
        ASSERT_NE(url, nullptr);
        url->setText(address);
        emit url->textEdited(address);
        click("fbSave");
        EXPECT_EQ(uitest::topLevel("approvalDialog"), nullptr);
        ASSERT_TRUE(_panel->result().has_value());
        EXPECT_EQ(*_panel->result(), i18n::tr(QStringLiteral("رابط قاعدة البيانات لازم يبدأ بـ https://")));
        EXPECT_TRUE(settings().str(u"fbDbUrl").isEmpty());
    }
}

// A shop often has one owner: the signed-in owner's own PIN is what confirms.
TEST_F(LinkPanelTest, TheSignedInOwnersOwnPinSavesAnHttpsDatabase) {
    panel();
    click("linkAdvanced");
    auto* url = _panel->findChild<QLineEdit*>("fbDbUrlField");
    ASSERT_NE(url, nullptr);
    const QString address = QStringLiteral("https://shop-example.firebaseio.com");
    url->setText(address);
    emit url->textEdited(address);
    click("fbSave");
    approveWith("9999");
    EXPECT_EQ(uitest::topLevel("approvalDialog"), nullptr);
    EXPECT_EQ(settings().str(u"fbDbUrl"), address);
}

TEST_F(LinkPanelTest, LinkedPanelShowsItsRowsAndTheLinkButton) {
    linkLocally();
    panel();
    for (const char* name : {"linkBegin", "linkSync", "linkTest", "linkUnlink"})
        EXPECT_NE(_panel->findChild<QPushButton*>(name), nullptr) << name;
    EXPECT_EQ(_panel->findChild<QWidget*>("pairOffer"), nullptr);
}

}  // namespace
}  // namespace settingstest
