// The link panel over the real cloud sync of the shop's services: the owner's PIN in front of
// everything that hands the link to someone, a cloud project that must be reached over https
// (a sync never started, so nothing reaches a network), and the pairing offer against the
// loopback cloud: shown while it waits, withdrawn when the panel goes.
#include "settings_fixture.h"

#include "cloud_server.h"
#include "core/i18n.h"
#include "mireld/json_reader.h"
#include "services/sync/link/cloud_sync_service.h"
#include "services/sync/rest/firebase_rest.h"
#include "services/sync/rest/retired_clients.h"
#include "services/sync/vocabulary/cloud_codes.h"
#include "ui/settings/link_tab.h"
#include "wait_task.h"

#include <QPushButton>
#include <algorithm>
#include <optional>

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
    for (const QString& address : {QStringLiteral("http://127.0.0.1:9000"), QStringLiteral("HTTP://127.0.0.1:9000"),
                                   QStringLiteral("ftp://x.example.com")}) {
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

// A revocation the disk refuses is said: the phone still opens the shop.
TEST_F(LinkPanelTest, ARevocationThatCannotBeStoredIsSaid) {
    linkLocally();
    panel();
    _panel->revoke(QStringLiteral("P1"), QStringLiteral("Samsung"));
    // The settings' file only: the approval's audit goes to the month's ledger.
    platform::Fault settingsFail;
    settingsFail.always = true;
    settingsFail.pathEndsWith = QStringLiteral("/main.db");
    settingsFail.osError = ENOSPC;
    _fs.add(settingsFail);
    approveWith("9999");
    EXPECT_TRUE(QTest::qWaitFor([this] { return !toast().isEmpty(); }, 2000));
    EXPECT_EQ(toast(), i18n::trf(QStringLiteral("الإعداد ما اتحفظش: {0}"), {i18n::tr(QStringLiteral("الديسك مليان"))}));
    _fs.clear();
    EXPECT_TRUE(settings().str(u"mgrRevoked").isEmpty());
}

TEST_F(LinkPanelTest, LinkedPanelShowsItsRowsAndTheLinkButton) {
    linkLocally();
    panel();
    for (const char* name : {"linkBegin", "linkSync", "linkTest", "linkUnlink"})
        EXPECT_NE(_panel->findChild<QPushButton*>(name), nullptr) << name;
    EXPECT_EQ(_panel->findChild<QWidget*>("pairOffer"), nullptr);
}

// The same panel over a sync that talks to the loopback cloud, where the shop S of
// owner@shop.test lives and this computer's account d1@devices.test is a member.
class LinkPanelCloudTest : public LinkPanelTest {
  protected:
    void SetUp() override {
        LinkPanelTest::SetUp();
        _server = std::make_unique<cloudtest::CloudServer>();
        _server->addAccount(QStringLiteral("d1@devices.test"), QStringLiteral("device-pass-1"), QStringLiteral("U1"));
        _server->addAccount(QStringLiteral("owner@shop.test"), QStringLiteral("owner-pass"), QStringLiteral("S"));
        cloud::FbTimings timings;
        timings.connectMs = timings.responseMs = timings.bodyMs = 5000;
        timings.secondMs = 10;  // a poll of the offer every 30 ms
        services::Services& s = *_services;
        _loopSync = std::make_unique<services::CloudSyncService>(*s.db, *s.settings, *s.engine, *s.catalog,
                                                                 *s.reports, *s.auth, _server->transport(timings));
        _cloud = _loopSync.get();
        _context = std::make_unique<ui::ShopContext>(ui::ShopContext{settings(), auth(), *_session, engine(), *_cloud,
                                                                     _shop->actions, _shop->print, _shop->catalog,
                                                                     _shop->checkout, _shop->reports, _shop->db});
        _shop = std::make_unique<ui::ShopContext>(*_context);
        settings().setMany(mireld::ValueMap{{"fbApiKey", _server->apiKey()}, {"fbDbUrl", _server->dbUrl()}});
    }
    void TearDown() override {
        // Every panel goes before the sync it withdraws its offer from.
        _screen.reset();
        delete _window;
        _window = nullptr;
        closeDialogs();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        _context.reset();
        _loopSync->cancelPairing();
        _loopSync->stop();
        // A withdrawal sent without waiting ends before its client goes.
        EXPECT_TRUE(cloud::letClientsEnd(5000));
        _loopSync.reset();
        _server.reset();
        EXPECT_TRUE(cloud::letClientsEnd(5000));
        LinkPanelTest::TearDown();
    }
    // Linked to S with this computer's real account, the sync not started.
    void linkToServer() {
        settings().setMany(mireld::ValueMap{{"cloudShop", "S"},
                                            {"cloudEmail", "d1@devices.test"},
                                            {"cloudPass", "device-pass-1"},
                                            {"cloudDev", "D1"},
                                            {"cloudBranch", "وسط البلد"}});
    }
    // Begin through the panel's button and the owner's PIN; the code of the offer now waiting.
    QString beginIn(QWidget* where) {
        auto* begin = where->findChild<QPushButton*>("linkBegin");
        if (!begin) return {};
        begin->click();
        QApplication::processEvents();
        approveWith("9999");
        const bool waiting = QTest::qWaitFor(
            [&] { return _cloud->pairing() && _cloud->pairing()->state == QStringLiteral("waiting"); }, 10000);
        return waiting ? _cloud->pairing()->code : QString();
    }
    bool offerInCloud(const QString& code) const { return _server->valueAt(QStringLiteral("pair/") + code).isMap(); }
    bool offerGone(const QString& code) const {
        return QTest::qWaitFor([&] { return _server->valueAt(QStringLiteral("pair/") + code).isNull(); }, 5000);
    }

    std::unique_ptr<cloudtest::CloudServer> _server;
    std::unique_ptr<services::CloudSyncService> _loopSync;
};

// While an offer waits its QR and code replace the link button, whether or not the computer is
// already linked; a linked computer keeps its sync, test and unlink. Cancel withdraws the offer.
TEST_F(LinkPanelCloudTest, NoLinkButtonWhileAnOfferWaits) {
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "linked" : "not linked");
        if (linked) linkToServer();
        panel();
        const QString code = beginIn(_panel);
        ASSERT_EQ(code.size(), 10);
        EXPECT_TRUE(offerInCloud(code));
        QApplication::processEvents();
        EXPECT_EQ(_panel->findChild<QPushButton*>("linkBegin"), nullptr);
        ASSERT_NE(_panel->findChild<QWidget*>("pairQr"), nullptr);
        auto* shown = _panel->findChild<QLabel*>("pairCode");
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->text(), cloud::prettyCode(code));
        for (const char* name : {"linkSync", "linkTest", "linkUnlink"}) {
            auto* b = _panel->findChild<QPushButton*>(name);
            EXPECT_EQ(b != nullptr, linked) << name;
            if (b) {
                EXPECT_TRUE(b->isEnabled()) << name;
            }
        }

        click("pairCancel");
        EXPECT_NE(_panel->findChild<QPushButton*>("linkBegin"), nullptr);
        EXPECT_EQ(_panel->findChild<QWidget*>("pairOffer"), nullptr);
        EXPECT_TRUE(offerGone(code));
        delete _window;
        _window = nullptr;
    }
}

// A phone's confirmation shows who confirmed (the shop's name and its owner's account) and
// links only on an owner's PIN here; "not me" withdraws the offer.
TEST_F(LinkPanelCloudTest, AConfirmationShowsWhoConfirmedAndLinksOnAnOwnersPin) {
    _server->addAccount(QStringLiteral("stranger@else.test"), QStringLiteral("stranger-pass"), QStringLiteral("X"));
    for (const bool owner : {false, true}) {
        SCOPED_TRACE(owner ? "the owner's phone" : "a stranger's phone");
        panel();
        const QString code = beginIn(_panel);
        ASSERT_EQ(code.size(), 10);
        const QString email = owner ? QStringLiteral("owner@shop.test") : QStringLiteral("stranger@else.test");
        cloud::FbTimings timings;
        timings.connectMs = timings.responseMs = timings.bodyMs = 5000;
        cloud::FirebaseRest phone(cloud::FbConfig(_server->apiKey(), _server->dbUrl()), email,
                                  _server->passwordOf(email), _server->transport(timings));
        cloudtest::wait(phone.signIn());
        cloudtest::wait(phone.patch(QStringLiteral("pair/") + code,
                                    mireld::ValueMap{{"shop", _server->uidOf(email)}, {"owner", email},
                                                     {"shopName", "سوبر ماركت النيل"}}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return _panel->findChild<QWidget*>("pairConfirm") != nullptr; }, 5000));
        auto* who = _panel->findChild<QWidget*>("pairConfirmOwner");
        ASSERT_NE(who, nullptr);
        const auto labels = who->findChildren<QLabel*>();
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text().contains(email); }));
        EXPECT_FALSE(settings().cloudLinked());
        // A manager's PIN takes nothing.
        click("pairAccept");
        approveWith("4321");
        ASSERT_TRUE(_panel->result().has_value());
        EXPECT_EQ(*_panel->result(), i18n::tr(QStringLiteral("دي لمدير النظام (المالك) بس")));
        EXPECT_FALSE(settings().cloudLinked());
        if (!owner) {
            click("pairRefuse");
            EXPECT_TRUE(offerGone(code));
            EXPECT_FALSE(settings().cloudLinked());
            delete _window;
            _window = nullptr;
            continue;
        }
        click("pairAccept");
        approveWith("9999");
        ASSERT_TRUE(QTest::qWaitFor([&] { return _panel->findChild<QWidget*>("pairDone") != nullptr; }, 5000));
        EXPECT_EQ(_panel->findChild<QLabel*>("pairDone")->text(),
                  i18n::tr(QStringLiteral("تم الربط بنجاح ✓")));
        EXPECT_EQ(settings().cloudShop(), "S");
        EXPECT_EQ(settings().str(u"cloudShopName"), "سوبر ماركت النيل");
        EXPECT_TRUE(offerGone(code));
    }
}

// A code is valid only while it can be seen: closing the dialog, or leaving the settings' link
// tab, deletes pair/<code>, so the phone finds the code missing.
TEST_F(LinkPanelCloudTest, ClosingThePanelDeletesTheOffer) {
    _window = new QWidget;
    _window->show();
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "the dialog's Close");
        ui::showLinkDialog(_window, *_context);
        QWidget* dialog = uitest::topLevel("linkDialog");
        ASSERT_NE(dialog, nullptr);
        const QString code = beginIn(dialog);
        ASSERT_EQ(code.size(), 10);
        ASSERT_TRUE(offerInCloud(code));
        if (escape) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            auto* close = dialog->findChild<QPushButton*>("linkClose");
            ASSERT_NE(close, nullptr);
            close->click();
        }
        EXPECT_TRUE(offerGone(code));
        EXPECT_FALSE(_cloud->pairing().has_value());
    }
    delete _window;
    _window = nullptr;
    {
        SCOPED_TRACE("leaving the link tab");
        ui::SettingsScreen& screen = open(6);
        ASSERT_NE(find("linkPanel"), nullptr);
        const QString code = beginIn(screen.page());
        ASSERT_EQ(code.size(), 10);
        ASSERT_TRUE(offerInCloud(code));
        screen.selectTab(0);
        EXPECT_TRUE(offerGone(code));
        EXPECT_FALSE(_cloud->pairing().has_value());
    }
}

// Whatever the cloud answers, the panel keeps its shape: a failure page reads as one short
// sentence, and the longest refusal the cloud's words can make wraps or is cut inside the
// panel's width, its title and every button whole.
TEST_F(LinkPanelCloudTest, ACloudFailureNeverBreaksThePanel) {
    _server->setTree(
        mireld::JsonReader().read(QByteArray(R"({"members":{"S":{"U1":{"role":"device","dev":"D1"}}}})")));
    linkToServer();
    const struct {
        const char* name;
        int status;
        QByteArray body;
        std::optional<QString> shown;
    } cases[] = {
        {"a failure page", 503,
         "<html><title>Error 503 (Service Unavailable)!!1</title><p><b>503.</b> That's an error.</p><p>The "
         "service you "
         "requested is not available at this time. Service error -27. That's all we know.</p></html>",
         i18n::tr(QStringLiteral("السحابة مش بترد دلوقتي — هيحاول تاني لوحده"))},
        {"a refusal in one long word", 400, R"({"error":")" + QByteArray(300, 'x') + R"("})", std::nullopt},
        {"a refusal of many words", 400, R"({"error":")" + QByteArray("refused ").repeated(40) + R"("})",
         std::nullopt},
    };
    constexpr int kWidth = 520;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        panel();
        _cloud->start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return _cloud->connected(); }, 10000));
        _server->addFault({"PATCH", "shops/S", cloudtest::FaultKind::Answer, c.status, c.body, -1});
        cloudtest::wait(_cloud->push(true));
        _server->clearFaults();
        if (c.shown) {
            EXPECT_EQ(_cloud->status(), *c.shown);
        }
        QApplication::processEvents();
        _panel->resize(kWidth, 900);
        QApplication::processEvents();
        EXPECT_LE(_panel->minimumSizeHint().width(), kWidth);
        for (const char* name : {"linkTitle", "linkUnlink", "linkSync", "linkTest"}) {
            auto* w = _panel->findChild<QWidget*>(name);
            ASSERT_NE(w, nullptr) << name;
            const int least = qobject_cast<QPushButton*>(w) ? w->sizeHint().width() : kWidth / 2;
            EXPECT_GE(w->width(), least) << name;
            EXPECT_GE(w->mapTo(_panel, QPoint(0, 0)).x(), 0) << name;
            EXPECT_LE(w->mapTo(_panel, QPoint(w->width(), 0)).x(), kWidth) << name;
        }
        _cloud->stop();
        delete _window;
        _window = nullptr;
    }
}

}  // namespace
}  // namespace settingstest
