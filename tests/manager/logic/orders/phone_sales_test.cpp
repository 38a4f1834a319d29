// The phone's sales carried out by a real shop computer ("Till", D1) beside a second registered
// computer that never answers ("Till 2", D2), sold through the phone's logic: what the phone
// remembers of a send whose answer never came when its session ends or the server's time cannot
// be read, and what it says of a sale answered from the till's record of an earlier send. The
// phone's clock and the till's stand months apart from the loopback server's.
#include "../../shop_phone_fixture.h"

#include "manager/logic/orders/kept_orders.h"
#include "manager/logic/orders/phone_sales.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/random.h"
#include "services/sync/vocabulary/cloud_codes.h"
#include "services/sync/vocabulary/cloud_documents.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace phone_sales_test {

using mireld::Value;
using mireld::ValueMap;

class PhoneSale : public mgrtest::ShopPhoneTest {
  protected:
    PhoneSale() : ShopPhoneTest(6) {}

    void SetUp() override {
        ShopPhoneTest::SetUp();
        if (HasFatalFailure()) return;
        cloudtest::wait(_mgr->client()->put(QStringLiteral("shops/S/devices/D2"), ValueMap{{"name", "Till 2"}}));
        cloudtest::wait(_mgr->mirror().reload());
        ASSERT_TRUE(_mgr->mirror().device(QStringLiteral("D2")).has_value());
    }

    // One piece of product sold on dev, as the selling tab sends it, by face (the fixture's when
    // none).
    manager::CmdResult sell(const char* dev, const QString& product, const char* pay = "cash",
                            manager::MgrData* face = nullptr) {
        return cloudtest::wait((face ? face : _mgr.get())->phoneSales().sell(QString::fromLatin1(dev), saleArgs(product, pay)));
    }
    static ValueMap saleArgs(const QString& product, const char* pay = "cash") {
        const ValueMap lines{{"l0", ValueMap{{"id", product}, {"q", 1000}}}};
        return ValueMap{{"lines", lines}, {"pay", pay}, {"who", "owner"}};
    }
    // The till sold nothing, and no order went to it.
    void expectNothingSold(const manager::CmdResult& r, qsizetype sales, int orders) {
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(tillSales().size(), sales);
        EXPECT_EQ(ordersFor("D1"), orders);
    }
    // The server's clock set ms ahead of the phone's (and the till's), and moving on with them.
    void serverAheadOfThePhone(qint64 ms) {
        _serverAhead = _clock.nowMs() + ms - cloudtest::CloudServer::nowMs();
        later(0);
    }
    // The copies of the memory at path set aside as damaged, each with what it held.
    static QMap<QString, QByteArray> setAsideCopies(const QString& path) {
        QMap<QString, QByteArray> copies;
        const QFileInfo memory(path);
        for (const QFileInfo& f : QDir(memory.absolutePath()).entryInfoList({memory.fileName() + QStringLiteral(".damaged*")})) {
            QFile file(f.absoluteFilePath());
            if (file.open(QIODevice::ReadOnly)) copies.insert(f.fileName(), file.readAll());
        }
        return copies;
    }
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void signInAgain() {
        auto answer = cloudtest::wait(_mgr->login(QStringLiteral("owner@shop.test"), QStringLiteral("owner-pass")));
        ASSERT_FALSE(answer.has_value()) << answer->toStdString();
    }
};

// A sale still waiting for its answer when the session ends (a sign-out, or the phone revoked at
// a till) is remembered by the server's time of its send, however far the phone's clock is from
// it: signed in again, the same cart is not sold on another till while that send may still run,
// and is a new customer's once it cannot.
TEST_F(PhoneSale, ASendLeftAtTheSessionsEndIsRememberedByTheServersTime) {
    openShift();
    enum class End { SignOut, Revoked };
    const struct {
        const char* what;
        End end;
        std::optional<qint64> serverAheadMs;  // of the phone's clock; none: months, as the fixture has it
        qint64 laterMs;  // from the session's end to the next send
        bool held;       // the cart is kept from the till
    } cases[] = {
        {"the phone months slow, signed out, sent again at once", End::SignOut, std::nullopt, 0, true},
        {"the phone 5 minutes slow, revoked at a till, sent again 13 minutes later", End::Revoked, 5 * 60'000,
         13 * 60'000, true},
        {"the phone 30 minutes slow, signed out, sent again at once", End::SignOut, 30 * 60'000, 0, true},
        {"the phone 30 minutes fast, signed out, sent again at once", End::SignOut, -30 * 60'000, 0, true},
        {"the phone 5 minutes slow, signed out, sent again 18 minutes later", End::SignOut, 5 * 60'000,
         18 * 60'000, false},
    };
    int product = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = QStringLiteral("p%1").arg(product++);
        if (c.serverAheadMs) serverAheadOfThePhone(*c.serverAheadMs);
        _mgr->setUnlocked(true, QStringLiteral("P7"));
        _waitForAnswers = false;
        bool ended = false;
        _onSleep = [&] {
            if (ended) return;
            ended = true;
            if (c.end == End::SignOut) {
                cloudtest::wait(_mgr->logout());
                return;
            }
            cloudtest::wait(_mgr->client()->put(QStringLiteral("shops/S/live/D1/rv"),
                                                Value(mireld::ValueList{Value("P7")})));
            ASSERT_TRUE(waitUntil([&] { return !_mgr->loggedIn(); }));
        };
        const manager::CmdResult left = sell("D2", id);
        _onSleep = {};
        EXPECT_TRUE(left.mayRun);
        ASSERT_FALSE(_mgr->loggedIn());
        later(c.laterMs);
        signInAgain();
        ASSERT_FALSE(HasFatalFailure());

        _waitForAnswers = true;
        const qsizetype before = tillSales().size();
        const int tillOrders = ordersFor("D1");
        const manager::CmdResult r = sell("D1", id);
        if (c.held) {
            EXPECT_FALSE(r.ok);
            EXPECT_TRUE(r.mayRun);
            EXPECT_EQ(r.msg, noAnswerYet("Till 2"));
            EXPECT_EQ(ordersFor("D1"), tillOrders);
            EXPECT_EQ(tillSales().size(), before);
        } else {
            ASSERT_EQ(tillSales().size(), before + 1);
            EXPECT_TRUE(r.ok);
            EXPECT_EQ(r.msg, soldNow("Till", newestSale()));
        }
        cloudtest::wait(_mgr->client()->remove(QStringLiteral("shops/S/live/D1/rv")));
    }
}

// A lost sale is kept while the server's time cannot be read (the look at it dropped), also after
// the phone's clock jumped 18-30 minutes: the last offset is no fresh time. The same cart is then
// looked for on the till that sold it or answered from that till's record, never sold twice; a
// cart whose earlier send has no answer is refused, and the owner is told why.
TEST_F(PhoneSale, ALostSaleIsKeptWhileTheServersTimeCannotBeRead) {
    openShift();
    const struct {
        const char* what;
        qint64 jumpMs;   // of the phone's clock after the first send
        const char* first;   // where the first send went (its answer lost)
        const char* second;  // where the same cart goes then
    } cases[] = {
        {"18 minutes on, to the other till", 18 * 60'000, "D1", "D2"},
        {"30 minutes on, to the same till", 30 * 60'000, "D1", "D1"},
        {"18 minutes on, after a send to the silent till", 18 * 60'000, "D2", "D1"},
    };
    const QString timeUnknown =
        i18n::tr("وقت السيرفر ماوصلش دلوقتي، فالبعتة اللي فاتت لسه محسوبة إنها ممكن تتنفذ");
    int product = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = QStringLiteral("p%1").arg(product++);
        const bool tillFirst = QLatin1String(c.first) == QLatin1String("D1");
        _missAnswers = tillFirst ? 1 : 0;
        _waitForAnswers = tillFirst;
        sell(c.first, id);
        const qsizetype sales = tillSales().size();
        _clock.advance(c.jumpMs);  // the server's clock stays where it is
        server->addFault({QStringLiteral("GET"), QStringLiteral("shops/S/meta"), cloudtest::FaultKind::ResetBeforeHead,
                          0, {}, -1});
        _waitForAnswers = true;
        const int elsewhere = ordersFor("D2");
        const int tillOrders = ordersFor("D1");
        const manager::CmdResult r = sell(c.second, id);
        server->clearFaults();
        EXPECT_EQ(tillSales().size(), sales);
        if (tillFirst) {
            EXPECT_EQ(ordersFor("D2"), elsewhere);
            const data::Sale sale = newestSale();
            EXPECT_TRUE(r.ok);
            EXPECT_EQ(r.msg, soldBefore("Till", sale));
        } else {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(ordersFor("D1"), tillOrders);
            EXPECT_EQ(r.msg, noAnswerYet("Till 2") + u'\n' + timeUnknown);
        }
        // Back in step for the next case.
        _clock.advance(-c.jumpMs);
    }
}

// What the phone says of a sale tells a sale made by this send from one read from the till's
// record of an earlier send, with that send's time. A refusal whose answer was lost answers the
// send retried, from the record, even once its cause is gone (a write of that send landing late
// must never sell): the owner's next sale of the cart is a new order, sold then, once.
TEST_F(PhoneSale, ASaleIsSaidAsMadeNowOrAsReadFromTheRecordOfAnEarlierSend) {
    enum class First { Sold, TillAway, RefusedNoShift };
    const struct {
        const char* what;
        First first;
        bool soldBefore;
    } cases[] = {
        // First: the others open the shift.
        {"refused for no open shift, its answer lost", First::RefusedNoShift, false},
        {"sold, its answer lost", First::Sold, true},
        {"never taken by a till that was away", First::TillAway, false},
    };
    int product = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = QStringLiteral("p%1").arg(product++);
        if (c.first == First::TillAway) {
            _sync->stop();
            _waitForAnswers = false;
        } else {
            _missAnswers = 1;
            _waitForAnswers = true;
        }
        const manager::CmdResult lost = sell("D1", id);
        EXPECT_FALSE(lost.ok);
        if (c.first == First::TillAway) {
            _sync->start();
            ASSERT_TRUE(streamConnected());
        }
        if (!_engine->openShiftOf(_settings->deviceId())) openShift();
        const qsizetype before = tillSales().size();
        if (c.first == First::RefusedNoShift) {
            _waitForAnswers = true;
            const manager::CmdResult refused = sell("D1", id);
            EXPECT_FALSE(refused.ok) << refused.msg.toStdString();
            EXPECT_TRUE(refused.answered);
            EXPECT_GT(refused.doneAt, 0);
            EXPECT_EQ(tillSales().size(), before);
        }
        _waitForAnswers = true;
        const manager::CmdResult r = sell("D1", id);
        EXPECT_TRUE(r.ok) << r.msg.toStdString();
        ASSERT_EQ(tillSales().size(), c.soldBefore ? before : before + 1);
        const data::Sale sale = newestSale();
        EXPECT_EQ(r.msg, c.soldBefore ? soldBefore("Till", sale) : soldNow("Till", sale));
        if (c.soldBefore) {
            EXPECT_GT(doneAtOf(sale), 0);
        }
    }
}

// A sale read from the till's record says when it was made in the phone's time, whatever the
// server's clock: with the server 3 hours ahead of the phone, the time shown is the phone's clock
// at the sale, not 3 hours on.
TEST_F(PhoneSale, ASaleSoldBeforeIsDatedInThePhonesTime) {
    openShift();
    serverAheadOfThePhone(3 * 3'600'000);
    const qint64 phoneAtSale = _clock.nowMs();
    _missAnswers = 1;
    EXPECT_FALSE(sell("D1", QStringLiteral("p1")).ok);
    const manager::CmdResult r = sell("D1", QStringLiteral("p1"));
    ASSERT_TRUE(r.ok) << r.msg.toStdString();
    const data::Sale sale = newestSale();
    // The server's time of the sale less the server's lead the phone learned.
    const qint64 shown = doneAtOf(sale) - (_mgr->serverNow() - _mgr->nowMs());
    EXPECT_LT(std::abs(shown - phoneAtSale), 5 * 60'000);
    EXPECT_EQ(r.msg, soldBefore("Till", sale));
    EXPECT_TRUE(r.msg.contains(core::isolated(core::fmtDateTimeMs(shown)))) << r.msg.toStdString();
}

// The cart's first write to the till is slow on the way (the gateway in front of the cloud gave
// up on it). Sold from the phone on another till, the cart is first looked for at the first: it
// never took it, says so, and holds to it: when the slow write lands there after all, it sells
// nothing, so the cart is never sold on two tills.
TEST_F(PhoneSale, AFirstWriteThatLandsAfterTheLookSellsNothing) {
    openShift();
    server->addFault({"PUT", "shops/S/ctl/D1/cmds", cloudtest::FaultKind::Answer, 503, "busy", 1, 0, true});
    const manager::CmdResult slow = sell("D1", QStringLiteral("p1"));
    EXPECT_TRUE(slow.mayRun) << slow.msg.toStdString();
    const QString id = lastOrderId();
    ASSERT_FALSE(id.isEmpty());

    _waitForAnswers = true;  // for the look at the till; Till 2 never answers
    const manager::CmdResult elsewhere = sell("D2", QStringLiteral("p1"));
    EXPECT_TRUE(elsewhere.mayRun) << elsewhere.msg.toStdString();
    EXPECT_EQ(ordersFor("D2"), 1);

    const QString mark = QStringLiteral("LANDEDLATE");
    cloudtest::wait(_mgr->client()->put(
        QStringLiteral("shops/S/ctl/D1/cmds/") + id,
        cloud::CommandDoc{saleArgs(QStringLiteral("p1")), QStringLiteral("mobile_sale"), QStringLiteral("owner@shop.test"), 0, mark}
            .toMap()));
    ASSERT_TRUE(waitUntil([&] { return cloud(QStringLiteral("shops/S/out/%1/send").arg(id)) == Value(mark); }));
    EXPECT_FALSE(cloud(QStringLiteral("shops/S/out/%1/ok").arg(id)).asBool());
    EXPECT_TRUE(tillSales().isEmpty());
}

// Two phone faces over one folder share the memory of unanswered sales: each change reads the
// file again under its lock, so neither writes the other's sales away, and a cart whose send may
// have run is held from every other till whichever face sends it.
TEST_F(PhoneSale, TwoFacesOverOneFolderKeepEachOthersUnansweredSales) {
    openShift();
    std::unique_ptr<manager::MgrData> second = newPhone();
    ASSERT_TRUE(second->loggedIn());
    manager::MgrData* faces[] = {_mgr.get(), second.get()};
    // Sent in turns to the till that never answers: each face has read the memory before the
    // other's next send.
    _waitForAnswers = false;
    const QStringList carts{"p1", "p2", "p3", "p4"};
    for (int i = 0; i < carts.size(); ++i) EXPECT_TRUE(sell("D2", carts[i], "cash", faces[i % 2]).mayRun);
    _waitForAnswers = true;
    for (manager::MgrData* face : faces)
        for (const QString& cart : carts) {
            SCOPED_TRACE(cart.toStdString());
            const qsizetype sales = tillSales().size();
            const int orders = ordersFor("D1");
            const manager::CmdResult r = sell("D1", cart, "cash", face);
            expectNothingSold(r, sales, orders);
            EXPECT_EQ(r.msg, noAnswerYet("Till 2"));
        }
}

// A memory that cannot be read or kept sends nothing, and the owner is told why: a file that is
// not the memory is set aside (the next sale goes), a read or a write that fails and a lock held
// by another face leave everything as it was.
TEST_F(PhoneSale, NothingIsSentWhenTheMemoryCannotBeReadOrKept) {
    openShift();
    platform::FaultInjectingFileSystem files;
    std::unique_ptr<manager::MgrData> face = newPhone(&files);
    ASSERT_TRUE(face->loggedIn());
    const QString path = face->filePath(QString::fromLatin1(manager::PhoneSales::kFileName));
    const QString notRead = i18n::tr("مقدرناش نقرا سجل الأوامر اللي لسه مالهاش رد، فمابعتناش حاجة: {0}").section(u'{', 0, 0);
    const QString notKept =
        i18n::tr("مقدرناش نحفظ سجل الأوامر اللي لسه مالهاش رد، فمابعتناش حاجة عشان الأمر مايتنفذش مرتين: {0}")
            .section(u'{', 0, 0);
    const QString setAside = i18n::tr("سجل الأوامر اللي لسه مالهاش رد كان بايظ واتشال على جنب، فمابعتناش حاجة. "
                                      "راجع الأجهزة لو فيه أمر اتبعت ومجالوش رد، وبعدين ابعت تاني");
    enum class Trouble { Damaged, NotAMap, ReadFails, WriteFails, Held };
    const struct {
        const char* what;
        Trouble trouble;
        QString says;  // the start of what the owner is told
    } cases[] = {
        {"bytes cut off", Trouble::Damaged, setAside},
        {"JSON that is not the memory", Trouble::NotAMap, setAside},
        {"a read that fails", Trouble::ReadFails, notRead},
        {"a write that fails", Trouble::WriteFails, notKept},
        {"the lock held by another face", Trouble::Held, notKept},
    };
    int product = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = QStringLiteral("p%1").arg(product++);
        std::unique_ptr<platform::FileLock> held;
        platform::Fault fault;
        fault.always = true;
        fault.pathEndsWith = QFileInfo(path).fileName();
        switch (c.trouble) {
            case Trouble::Damaged:
            case Trouble::NotAMap: {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(c.trouble == Trouble::Damaged ? "{\"S\":[{\"dev\":\"D2\",\"id\":\"17" : "[1,2]");
                file.close();
                break;
            }
            case Trouble::ReadFails: fault.op = platform::FileOp::Read; files.add(fault); break;
            case Trouble::WriteFails: fault.op = platform::FileOp::Replace; files.add(fault); break;
            case Trouble::Held: held = platform::FileSystem::standard().lockExclusive(path + QStringLiteral(".lock")); break;
        }
        const qsizetype sales = tillSales().size();
        const int orders = ordersFor("D1");
        const manager::CmdResult r = sell("D1", id, "cash", face.get());
        expectNothingSold(r, sales, orders);
        EXPECT_FALSE(r.mayRun);
        EXPECT_TRUE(r.msg.startsWith(c.says)) << r.msg.toStdString();
        files.clear();
        held.reset();
        const QMap<QString, QByteArray> copies = setAsideCopies(path);
        EXPECT_EQ(copies.size(), c.says == setAside ? 1 : 0);
        for (const QString& name : copies.keys()) QFile::remove(QFileInfo(path).absolutePath() + u'/' + name);
        // Once the trouble is gone, the same cart is sold once.
        const manager::CmdResult sold = sell("D1", id, "cash", face.get());
        EXPECT_TRUE(sold.ok) << sold.msg.toStdString();
        EXPECT_EQ(tillSales().size(), sales + 1);
    }
}

// A write the service itself refused never reached a till: the sale is forgotten, and the same
// cart is sold on another till at once instead of being held for the window.
TEST_F(PhoneSale, ASaleWhoseWriteTheServiceRefusedIsForgotten) {
    openShift();
    const struct {
        const char* what;
        int status;
        QByteArray body;
    } cases[] = {
        {"the account disabled", 401, "{\"error\":\"Permission denied\"}"},
        {"the write refused as bad data", 400, "{\"error\":\"Invalid data; couldn't parse JSON object\"}"},
    };
    int product = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = QStringLiteral("p%1").arg(product++);
        manager::CmdResult refused;
        {
            // Ids made from a known source, so the write of this one can be refused.
            platform::ScriptedRandom known(QByteArray(1, '\0'));
            const platform::ScopedRandom scoped(known);
            const QString cmd = QString::number(_clock.nowMs()) + cloud::randomCode(4);
            server->addFault({QStringLiteral("PUT"), QStringLiteral("shops/S/ctl/D2/cmds/") + cmd,
                              cloudtest::FaultKind::Answer, c.status, c.body, 1});
            refused = sell("D2", id);
        }
        server->clearFaults();
        EXPECT_FALSE(refused.ok);
        EXPECT_FALSE(refused.mayRun) << refused.msg.toStdString();
        const qsizetype sales = tillSales().size();
        const manager::CmdResult r = sell("D1", id);
        ASSERT_EQ(tillSales().size(), sales + 1) << r.msg.toStdString();
        EXPECT_EQ(r.msg, soldNow("Till", newestSale()));
    }
}

// The same goods sent again with another payment are the cart an earlier send may have sold:
// held from another till while that send has no answer, and answered from the till's record
// when it went to the same till.
TEST_F(PhoneSale, TheSameLinesWithAnotherPaymentAreTheSameCart) {
    openShift();
    _waitForAnswers = false;
    EXPECT_TRUE(sell("D2", QStringLiteral("p1"), "cash").mayRun);
    _waitForAnswers = true;
    const qsizetype sales = tillSales().size();
    const int orders = ordersFor("D1");
    const manager::CmdResult held = sell("D1", QStringLiteral("p1"), "card");
    expectNothingSold(held, sales, orders);
    EXPECT_EQ(held.msg, noAnswerYet("Till 2"));

    _missAnswers = 1;
    EXPECT_FALSE(sell("D1", QStringLiteral("p2"), "cash").ok);
    ASSERT_EQ(tillSales().size(), sales + 1);
    const manager::CmdResult again = sell("D1", QStringLiteral("p2"), "card");
    EXPECT_TRUE(again.ok);
    EXPECT_EQ(tillSales().size(), sales + 1);
    EXPECT_EQ(again.msg, soldBefore("Till", newestSale()));
}

// A sale goes on only under the sign-in it began in: the owner signing in to another shop, or
// again to this one, while the phone reads the server's time gets a refusal in words
// that say which, and nothing reaches either shop.
TEST_F(PhoneSale, ASaleBegunInOneShopIsNeverSentIntoAnother) {
    openShift();
    server->addAccount(QStringLiteral("other@shop.test"), QStringLiteral("other-pass"), QStringLiteral("S2"));
    const struct {
        const char* what;
        const char* email;
        const char* password;
        const char* shop;
        const char* says;
    } cases[] = {
        {"another account", "other@shop.test", "other-pass", "S2",
         "اتعمل دخول بحساب تاني والأمر لسه ماتبعتش، فمابعتناهوش. ابعته تاني لو لسه عايزه"},
        {"the same account signed in to again", "owner@shop.test", "owner-pass", "S",
         "خرجت ودخلت تاني على نفس الحساب والأمر لسه ماتبعتش، فمابعتناهوش. ابعته تاني لو لسه عايزه"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (_mgr->shop() != u"S") signInAgain();
        const qsizetype sales = tillSales().size();
        const int orders = ordersFor("D1");
        // The look at the server's time comes back late, after the other sign-in.
        server->addFault({QStringLiteral("GET"), QStringLiteral("shops/S/meta"), cloudtest::FaultKind::Late, 0, {}, 1, 1500});
        QCoro::Task<manager::CmdResult> sale =
            _mgr->phoneSales().sell(QStringLiteral("D1"), saleArgs(QStringLiteral("p1")));
        auto other = cloudtest::wait(_mgr->login(QString::fromLatin1(c.email), QString::fromLatin1(c.password)));
        ASSERT_FALSE(other.has_value()) << other->toStdString();
        ASSERT_EQ(_mgr->shop(), QString::fromLatin1(c.shop));
        const manager::CmdResult r = cloudtest::wait(std::move(sale));
        expectNothingSold(r, sales, orders);
        EXPECT_EQ(r.msg, i18n::tr(c.says));
        EXPECT_EQ(server->count(QStringLiteral("PUT"), QStringLiteral("/shops/S2/ctl")), 0);
    }
}

// Another face holding the memory's lock is waited for on the event loop: the order's call hands
// the loop back at once, and the order goes once the lock is let go.
TEST_F(PhoneSale, TheMemorysLockIsWaitedForWithoutHoldingUpTheWindow) {
    const QString path = _mgr->filePath(QString::fromLatin1(manager::KeptOrders::kFileName));
    std::unique_ptr<platform::FileLock> held =
        platform::FileSystem::standard().lockExclusive(path + QStringLiteral(".lock"));
    QCoro::Task<manager::CmdResult> order = _mgr->keptOrders().send(
        QStringLiteral("D1"), QString::fromLatin1(cloud::Cmd::message), ValueMap{{"text", "hello"}});
    EXPECT_FALSE(order.isReady());
    held.reset();
    const manager::CmdResult r = cloudtest::wait(std::move(order));
    EXPECT_TRUE(r.ok) << r.msg.toStdString();
    EXPECT_EQ(ordersFor("D1"), 1);
}

// A memory found damaged is set aside under a name of its own each time: a second one keeps the
// first for a look. A write a face left beside the memory when it was killed before its rename
// is cleared at the next read, and a live face's is left to it.
TEST_F(PhoneSale, EveryDamagedMemoryIsKeptApartAndWritesOfKilledFacesAreCleared) {
    openShift();
    const QString path = _mgr->filePath(QString::fromLatin1(manager::PhoneSales::kFileName));
    const QByteArray damaged[] = {"{\"S\":[{\"dev\":\"D2\",\"id\":\"17", "[1,2]"};
    for (const QByteArray& bytes : damaged) {
        writeFile(path, bytes);
        EXPECT_FALSE(sell("D1", QStringLiteral("p1")).ok);
    }
    const QMap<QString, QByteArray> copies = setAsideCopies(path);
    EXPECT_EQ(copies.values(), (QList<QByteArray>{damaged[0], damaged[1]}));

    QProcess gone;  // a face killed between its write and its rename
    gone.start(QStringLiteral("true"));
    ASSERT_TRUE(gone.waitForStarted());
    const qint64 gonePid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    QProcess live;  // a face writing now
    live.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(live.waitForStarted());
    const QString left = path + QStringLiteral(".new-") + QString::number(gonePid);
    const QString writing = path + QStringLiteral(".new-") + QString::number(live.processId());
    writeFile(left, "{}");
    writeFile(writing, "{}");
    EXPECT_TRUE(sell("D1", QStringLiteral("p1")).ok);
    EXPECT_FALSE(QFile::exists(left));
    EXPECT_TRUE(QFile::exists(writing));
    live.kill();
    live.waitForFinished();
}

}  // namespace phone_sales_test
