// A day of trading through the composed services, as the program starts them: a shift of 500
// sales of mixed payments, returns, a void, goods received, customers and suppliers paid,
// expenses, the shift closed; then a restart, after which every figure the shop shows (stock
// levels, customer and supplier balances, points, the shift summary, the day's report, invoice
// numbers, the sync outbox, the day's sales) must be what it was before, and what the cashier's
// own sums say.
#include "core/ids.h"
#include "data/app_user.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/purchase.h"
#include "data/supplier.h"
#include "mireld/json_writer.h"
#include "mireld/mireld_database.h"
#include "platform/clock.h"
#include "platform/secret_box.h"
#include "posting_test_support.h"
#include "services/catalog/catalog.h"
#include "services/history/reports.h"
#include "services/history/shift_summary.h"
#include "services/posting/engine.h"
#include "services/pricing/cart.h"
#include "services/services.h"
#include "services/settings/app_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <map>
#include <random>

namespace {

using data::Payment;
using data::Sale;
using mireld::ValueMap;
using shoptest::cairo;

constexpr int kProducts = 40;
constexpr int kCustomers = 6;
constexpr int kSuppliers = 2;
constexpr qint64 kStartLevel = 500'000;  // 500 pieces of each

QString productId(int i) {
    return QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0'));
}
QString customerId(int i) {
    return QStringLiteral("c%1").arg(i);
}
QString supplierId(int i) {
    return QStringLiteral("s%1").arg(i);
}

// What the cashier's own sums say the day should leave.
struct Expected {
    std::map<QString, qint64> levels;
    std::map<QString, qint64> balances;
    std::map<QString, qint64> points;
    std::map<QString, qint64> supplierBalances;
    qint64 salesCount = 0, salesTotal = 0, returnsCount = 0, returnsTotal = 0, voidsCount = 0, voidsTotal = 0;
    qint64 cashInDrawer = 0;  // cash taken for sales less change and refunds
    qint64 drawer = 0;        // what the drawer should hold: opening cash and every cash move
    qint64 expenses = 0;
    int customerPayments = 0;
    qint64 invoices = 0, returnNos = 0;
    QStringList outbox;  // effects ids, in posting order
};

class ShopDayTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "shop_day_test";
            static char* argv[] = {name, nullptr};
            // Lives as long as the process: destroyed at exit it would outlive Qt's own
            // thread storage and crash the program after its last test.
            new QGuiApplication(argc, argv);
        }
    }

    void SetUp() override {
        ASSERT_TRUE(_tmp.isValid());
        start();
        stock();
    }
    void TearDown() override { stop(); }

    void start() {
        _s = services::Services::init(
            services::StartOptions{.dataDir = _tmp.filePath("data"), .box = _box.get()});
    }
    void stop() {
        if (_s) _s->db->close();
        _s.reset();
    }
    void restart() {
        stop();
        start();
    }

    // The shop before opening: products (every ninth taxed, every tenth weighed), their
    // stock, customers on credit, points on.
    void stock() {
        _s->settings->setMany(ValueMap{{"pointsEnabled", true}});
        _s->db->main().transaction([&](mireld::MireldTransaction& txn) {
            for (int i = 0; i < kProducts; ++i) {
                data::Product p =
                    shoptest::product(productId(i), 250 + 175 * i, 200 + 140 * i, i % 9 == 0 ? 1400 : 0);
                p.weighted = i % 10 == 0;
                data::dbPut(txn, data::st("products"), p.id, p.toMap());
                data::dbPut(txn, data::st("levels"), p.id, ValueMap{{"id", p.id}, {"qty", kStartLevel}});
                _expected.levels[p.id] = kStartLevel;
            }
            for (int i = 0; i < kSuppliers; ++i) {
                const data::Supplier su{.id = supplierId(i), .name = QStringLiteral("مورد %1").arg(i)};
                data::dbPut(txn, data::st("suppliers"), su.id, su.toMap());
            }
            for (int c = 0; c < kCustomers; ++c) {
                data::Customer cu{.id = customerId(c), .name = QStringLiteral("عميل %1").arg(c)};
                cu.creditLimit = 2'000'000;
                cu.createdAt = 0;
                data::dbPut(txn, data::st("customers"), cu.id, cu.toMap());
            }
        });
        _s->catalog->load();
    }

    services::CartTotals cart() {
        QList<services::CartLine> lines;
        const int count = 1 + int(_rng() % 6);
        for (int l = 0; l < count; ++l) {
            const data::Product p = _s->catalog->products().value(productId(int(_rng() % kProducts)));
            const qint64 qty = p.weighted ? 125 + qint64(_rng() % 2000) : 1000 * (1 + qint64(_rng() % 3));
            lines.append(services::CartLine{QStringLiteral("L%1").arg(l + 1), p, qty, p.price, 0});
        }
        return services::calcCart(lines, *_s->settings, {});
    }

    // Mixed payments: cash with change, card, wallet, split, credit and points for customers.
    QList<Payment> pay(const services::CartTotals& t, int n, std::optional<data::Customer>& customer) {
        const int kind = n % 10;
        if (kind >= 6) customer = _s->catalog->customers().value(customerId(n % kCustomers));
        switch (kind) {
            case 0:
            case 1:
            case 2:
                return {Payment{"cash", (t.total + 999) / 1000 * 1000, {}}};
            case 3:
                return {Payment{"card", t.total, {}}};
            case 4:
                return {Payment{"wallet", t.total / 2, {}}, Payment{"cash", t.total - t.total / 2 + 500, {}}};
            case 5:
            case 6:
                return {Payment{"cash", t.total, {}}};
            case 7:
                return {Payment{"credit", t.total, {}}};
            case 8: {
                const qint64 value = _s->settings->pointValue();
                const qint64 worth = _s->catalog->pointsOf(customer->id) * value;
                // Points are spent whole.
                const qint64 points = value > 0 ? std::min(worth, t.total) / 2 / value * value : 0;
                if (points > 0) return {Payment{"points", points, {}}, Payment{"cash", t.total - points, {}}};
                return {Payment{"cash", t.total, {}}};
            }
            default:
                return {Payment{"card", t.total - t.total / 3, {}}, Payment{"credit", t.total / 3, {}}};
        }
    }

    // Adds what a posted sale (sign 1), return (sign -1 on stock) or void of a sale did, by the
    // cashier's reckoning rather than the engine's.
    void reckon(const Sale& sale, bool isVoid) {
        const bool isReturn = sale.kind == u"return";
        const qint64 s = (isReturn ? 1 : -1) * (isVoid ? -1 : 1);
        const qint64 c = (isReturn ? -1 : 1) * (isVoid ? -1 : 1);
        for (const data::SaleLine& l : sale.lines) _expected.levels[l.productId] += s * l.qty;
        const qint64 pointValue = _s->settings->pointValue();
        const qint64 pointsUsed = (sale.amountBy("points") + pointValue - 1) / pointValue;
        if (!sale.customerId.isEmpty()) {
            _expected.balances[sale.customerId] += c * sale.amountBy("credit");
            _expected.points[sale.customerId] += c * (sale.pointsEarned - pointsUsed);
        }
        const qint64 cash = sale.amountBy("cash") - (isReturn ? 0 : sale.change);
        _expected.cashInDrawer += (isReturn ? -cash : cash) * (isVoid ? -1 : 1);
        _expected.drawer += (isReturn ? -cash : cash) * (isVoid ? -1 : 1);
        _expected.outbox.append(sale.id + (isVoid ? QStringLiteral(":void") : QStringLiteral(":sale")));
        if (isVoid) {
            --_expected.salesCount;
            _expected.salesTotal -= sale.total;
            ++_expected.voidsCount;
            _expected.voidsTotal += sale.total;
        } else if (isReturn) {
            ++_expected.returnsCount;
            _expected.returnsTotal += sale.total;
            ++_expected.returnNos;
        } else {
            ++_expected.salesCount;
            _expected.salesTotal += sale.total;
            ++_expected.invoices;
        }
    }

    // Goods from a supplier: every line raises its product's level, the unpaid part is owed.
    void receive(int supplier, int firstProduct, qint64 paid, bool fromDrawer) {
        QList<data::PurchaseLine> lines;
        qint64 total = 0;
        for (int i = firstProduct; i < firstProduct + 5; ++i) {
            const data::Product p = _s->catalog->products().value(productId(i));
            lines.append(data::PurchaseLine{
                .productId = p.id, .name = p.name, .qty = 24'000, .unitCost = p.cost + 10});
            _expected.levels[p.id] += 24'000;
            total += 24 * (p.cost + 10);
        }
        const data::Supplier su = _s->catalog->suppliers().value(supplierId(supplier));
        const data::Purchase bought =
            _s->engine->receivePurchase(&_owner, lines, paid, fromDrawer, _shift, su);
        EXPECT_EQ(bought.total, total);
        _expected.supplierBalances[su.id] += total - paid;
        if (fromDrawer) _expected.drawer -= paid;
    }

    // The other work of a day at its turns: a customer pays off half the account in cash, the
    // shop pays a supplier from the drawer, expenses from the drawer and from elsewhere, more goods.
    void otherWork(int n) {
        if (n % 97 == 50) {
            const data::Customer cu = _s->catalog->customers().value(customerId(n % kCustomers));
            const qint64 owed = _s->catalog->balanceOf(cu.id);
            if (owed > 1) {
                _s->engine->customerPayment(_actor, cu, owed / 2, "cash", _shift);
                _expected.balances[cu.id] -= owed / 2;
                _expected.drawer += owed / 2;
                ++_expected.customerPayments;
            }
        } else if (n == 200) {
            _s->engine->supplierPayment(_actor, _s->catalog->suppliers().value(supplierId(0)), 100'000, true,
                                        _shift);
            _expected.supplierBalances[supplierId(0)] -= 100'000;
            _expected.drawer -= 100'000;
        } else if (n == 300) {
            _s->engine->addExpense(&_owner, 15'000, QStringLiteral("كهرباء"), true, {}, _shift);
            _s->engine->addExpense(&_owner, 200'000, QStringLiteral("إيجار"), false, {}, _shift);
            _expected.expenses += 215'000;
            _expected.drawer -= 15'000;
        } else if (n == 350) {
            receive(1, 20, 10'000, true);
        }
    }

    // sales turns from 08:00, one every 90 s; every 45th turn a return of an earlier sale's first
    // line (cash, or credit for a sale on credit); the 123rd sale voided at once; a sale on
    // credit beyond the customer's limit refused.
    void tradeTheDay(int turns) {
        _clock.set(cairo("2026-03-05T07:55:00"));
        _shift = _s->engine->openShift(_actor, 50'000);
        _expected.drawer = 50'000;
        _clock.set(cairo("2026-03-05T07:58:00"));
        receive(0, 0, 30'000, false);
        QList<Sale> sold;
        for (int n = 0; n < turns; ++n) {
            _clock.set(cairo("2026-03-05T08:00:00") + qint64(n) * 90'000);
            otherWork(n);
            _clock.advance(1000);
            if (n % 45 == 44) {
                const Sale original = sold[(n * 7) % sold.size()];
                if (_returned.contains(original.id)) continue;
                _returned.insert(original.id);
                const data::SaleLine line = original.lines.first();
                const QString method = original.amountBy("credit") > 0 ? "credit" : "cash";
                const Sale ret = _s->engine->commitReturn(_actor, {line}, {Payment{method, line.net, {}}},
                                                          _shift, {}, original);
                reckon(ret, false);
                continue;
            }
            const services::CartTotals totals = cart();
            std::optional<data::Customer> customer;
            const QList<Payment> pays = pay(totals, n, customer);
            Sale sale = _s->engine->commitSale(_actor, totals, pays, _shift, {}, customer);
            reckon(sale, false);
            if (n == 123) {
                _clock.advance(30'000);
                _s->engine->voidSale(sale, QStringLiteral("غلط في الصنف"), _actor, _shift);
                reckon(sale, true);
                continue;
            }
            sold.append(sale);
        }
        // Beyond the limit: refused before anything is written, so no invoice number is spent.
        data::Customer poor = _s->catalog->customers().value(customerId(0));
        const services::CartTotals big = services::calcCart(
            {services::CartLine{"L1", _s->catalog->products().value(productId(39)), 1'000'000, 7075, 0}},
            *_s->settings, {});
        EXPECT_THAT([&] { _s->engine->commitSale(_actor, big, {Payment{"credit", big.total, {}}}, _shift, {}, poor); },
                    testing::ThrowsMessage<services::EngineError>(
                        testing::StrEq("تجاوز حد الآجل للعميل (20,000.00)")));
        _dayEnd = _clock.nowMs() + 60'000;
    }

    // Every figure the shop shows, one line each, in a stable order.
    QStringList figures() {
        QStringList out;
        services::Catalog& catalog = *_s->catalog;
        for (int i = 0; i < kProducts; ++i)
            out << QStringLiteral("level %1 %2").arg(productId(i)).arg(catalog.levelOf(productId(i)));
        for (int c = 0; c < kCustomers; ++c)
            out << QStringLiteral("customer %1 owes %2, points %3")
                       .arg(customerId(c))
                       .arg(catalog.balanceOf(customerId(c)))
                       .arg(catalog.pointsOf(customerId(c)));
        for (int i = 0; i < kSuppliers; ++i)
            out << QStringLiteral("supplier %1 owed %2")
                       .arg(supplierId(i))
                       .arg(catalog.supplierBalance(supplierId(i)));
        for (const data::Shift& shift : _s->engine->allShifts()) {
            out << QStringLiteral("shift %1")
                       .arg(QString::fromUtf8(mireld::JsonWriter::write(mireld::Value(shift.toMap()))));
            const services::ShiftSummary sum = _s->engine->shiftSummary(shift);
            out << QStringLiteral("shift summary sales %1/%2 returns %3/%4 voids %5/%6 expected %7")
                       .arg(sum.salesCount)
                       .arg(sum.salesTotal)
                       .arg(sum.returnsCount)
                       .arg(sum.returnsTotal)
                       .arg(sum.voidsCount)
                       .arg(sum.voidsTotal)
                       .arg(sum.expectedCash);
            for (const auto& [type, amount] : sum.cashByType)
                out << QStringLiteral("shift cash %1 %2").arg(type).arg(amount);
            for (const auto& [method, amount] : sum.byMethod)
                out << QStringLiteral("shift by method %1 %2").arg(method).arg(amount);
        }
        const services::PeriodReport r =
            _s->reports->period(cairo("2026-03-05T00:00:00"), cairo("2026-03-05T23:59:59"));
        out << QStringLiteral("report expenses %1 variance %2").arg(r.expenses).arg(r.shiftVariance);
        out << QStringLiteral(
                   "report sales %1/%2 returns %3/%4 voids %5/%6 discount %7 tax %8 cost %9 items %10")
                   .arg(r.salesCount)
                   .arg(r.salesTotal)
                   .arg(r.returnsCount)
                   .arg(r.returnsTotal)
                   .arg(r.voidsCount)
                   .arg(r.voidsTotal)
                   .arg(r.discount)
                   .arg(r.tax)
                   .arg(r.cost)
                   .arg(r.items);
        for (const auto& [method, amount] : r.byMethod)
            out << QStringLiteral("by method %1 %2").arg(method).arg(amount);
        for (const auto& [hour, amount] : r.byHour)
            out << QStringLiteral("by hour %1 %2").arg(hour).arg(amount);
        for (const auto& [id, stat] : r.products)
            out << QStringLiteral("product %1 qty %2 revenue %3 cost %4")
                       .arg(id)
                       .arg(stat.qty)
                       .arg(stat.revenue)
                       .arg(stat.cost);
        auto& main = _s->db->main();
        for (const ValueMap& seq : data::dbAll(main, data::st("seq")))
            out << QStringLiteral("counter %1")
                       .arg(QString::fromUtf8(mireld::JsonWriter::write(mireld::Value(seq))));
        out << QStringLiteral("invoice index %1 entries").arg(data::dbCount(main, data::st("invoice_index")));
        for (const ValueMap& row : data::dbAll(main, data::st("outbox")))
            out << QStringLiteral("outbox %1")
                       .arg(QString::fromUtf8(mireld::JsonWriter::write(mireld::Value(row))));
        for (const Sale& sale : _s->engine->salesBetween(cairo("2026-03-05T00:00:00"), _dayEnd))
            out << QStringLiteral("sale %1 %2 %3 %4").arg(sale.no, sale.status).arg(sale.total).arg(sale.id);
        out << QStringLiteral("pending %1")
                   .arg(data::dbCount(_s->db->ledgerAtMs(_dayEnd), data::st("pending")));
        return out;
    }

    // The catalogue, the day's report, the invoice numbers and the outbox against the cashier's sums.
    void expectTheCashiersSums() {
        services::Catalog& catalog = *_s->catalog;

        // The catalogue's levels, balances and points are the cashier's sums.
        for (const auto& [id, qty] : _expected.levels)
            EXPECT_EQ(catalog.levelOf(id), qty) << id.toStdString();
        for (int c = 0; c < kCustomers; ++c) {
            EXPECT_EQ(catalog.balanceOf(customerId(c)), _expected.balances[customerId(c)]) << c;
            EXPECT_EQ(catalog.pointsOf(customerId(c)), _expected.points[customerId(c)]) << c;
        }
        for (int i = 0; i < kSuppliers; ++i)
            EXPECT_EQ(catalog.supplierBalance(supplierId(i)), _expected.supplierBalances[supplierId(i)]) << i;
        // The day's report.
        const services::PeriodReport r =
            _s->reports->period(cairo("2026-03-05T00:00:00"), cairo("2026-03-05T23:59:59"));
        EXPECT_EQ(r.salesCount, _expected.salesCount);
        EXPECT_EQ(r.salesTotal, _expected.salesTotal);
        EXPECT_EQ(r.returnsCount, _expected.returnsCount);
        EXPECT_EQ(r.returnsTotal, _expected.returnsTotal);
        EXPECT_EQ(r.voidsCount, _expected.voidsCount);
        EXPECT_EQ(r.voidsTotal, _expected.voidsTotal);
        EXPECT_EQ(r.byMethod.value("cash"), _expected.cashInDrawer);
        EXPECT_EQ(r.expenses, _expected.expenses);
        // The shift's drawer: opening cash and every cash move of the day.
        const services::ShiftSummary sum = _s->engine->shiftSummary(_shift);
        EXPECT_EQ(sum.expectedCash, _expected.drawer);
        EXPECT_EQ(sum.salesCount, _expected.salesCount);
        EXPECT_EQ(sum.salesTotal, _expected.salesTotal);
        EXPECT_EQ(sum.returnsTotal, _expected.returnsTotal);
        EXPECT_EQ(sum.voidsCount, _expected.voidsCount);

        // Invoice numbers run without a gap, the refused sale took none, and every one is found.
        auto& main = _s->db->main();
        EXPECT_EQ(data::dbCount(main, data::st("invoice_index")), _expected.invoices + _expected.returnNos);
        const auto last = _s->engine->findSaleByNo(QString::number(_expected.invoices));
        ASSERT_TRUE(last.has_value());
        EXPECT_EQ(last->no, QStringLiteral("01-P1-%1").arg(_expected.invoices, 6, 10, QLatin1Char('0')));
        EXPECT_FALSE(_s->engine->findSaleByNo(QString::number(_expected.invoices + 1)).has_value());
        // One outbox row per posting, keyed by its effects id; nothing left pending.
        QStringList outbox;
        for (const ValueMap& row : data::dbAll(main, data::st("outbox"))) outbox << row.value(u"id").asText();
        QStringList expectedOutbox = _expected.outbox;
        outbox.sort();
        expectedOutbox.sort();
        EXPECT_EQ(outbox, expectedOutbox);
    }

    QTemporaryDir _tmp;
    platform::FixedClock _clock{cairo("2026-03-05T07:30:00")};
    platform::ScopedClock _clockScope{_clock};
    std::unique_ptr<platform::SecretBox> _box =
        platform::makeKeyFileSecretBox(_tmp.filePath("key/secret.key"));
    std::unique_ptr<services::Services> _s;
    std::mt19937 _rng{20260305};
    const services::Actor _actor{"u-mona", QStringLiteral("منى")};
    // Receipts and expenses are posted by someone allowed them: an owner under the same name.
    const data::AppUser _owner{.id = _actor.userId, .name = _actor.name, .role = QStringLiteral("owner")};
    data::Shift _shift;
    QSet<QString> _returned;
    Expected _expected;
    qint64 _dayEnd = 0;
};

TEST_F(ShopDayTest, ADayOfTradingAddsUpAndSurvivesARestart) {
    tradeTheDay(500);
    expectTheCashiersSums();
    // The day held every kind of payment and enough returns to count.
    const services::PeriodReport r =
        _s->reports->period(cairo("2026-03-05T00:00:00"), cairo("2026-03-05T23:59:59"));
    for (const char* method : {"cash", "card", "wallet", "credit", "points"})
        EXPECT_GT(r.byMethod.value(method), 0) << method;
    EXPECT_GT(_expected.returnsCount, 5);
    EXPECT_EQ(_expected.voidsCount, 1);
    EXPECT_GT(_expected.customerPayments, 1);

    // The drawer is counted 5 pounds short at the close.
    _clock.set(cairo("2026-03-05T20:45:00"));
    const services::ShiftSummary closing =
        _s->engine->closeShift(_shift, _expected.drawer - 500, _actor, "عد آخر اليوم");
    EXPECT_EQ(closing.expectedCash, _expected.drawer);
    EXPECT_EQ(closing.shift.variance, -500);
    EXPECT_EQ(_s->reports->period(cairo("2026-03-05T00:00:00"), cairo("2026-03-05T23:59:59")).shiftVariance,
              -500);
    EXPECT_FALSE(_s->engine->openShiftOf(_s->settings->deviceId()).has_value());

    const QStringList before = figures();
    EXPECT_TRUE(before.contains(QStringLiteral("pending 0")));
    restart();
    const QStringList after = figures();
    EXPECT_EQ(after, before);

    // The counter goes on from where it stood, in the next shift.
    _clock.set(cairo("2026-03-05T21:00:00"));
    EXPECT_FALSE(_s->engine->openShiftOf(_s->settings->deviceId()).has_value());
    const data::Shift evening = _s->engine->openShift(_actor, 0);
    const services::CartTotals t = cart();
    const Sale next = _s->engine->commitSale(_actor, t, {Payment{"cash", t.total, {}}}, evening, {});
    EXPECT_EQ(next.no, QStringLiteral("01-P1-%1").arg(_expected.invoices + 1, 6, 10, QLatin1Char('0')));
}

// A sale whose effects a crash kept from the main database: the next start finishes it, and the
// day adds up as if nothing had happened.
TEST_F(ShopDayTest, TheNextStartFinishesASaleACrashCutShort) {
    tradeTheDay(60);
    _s->engine->setStepHook([](services::PostingStep step, const QString&) {
        if (step == services::PostingStep::LedgerCommitted) throw std::runtime_error("power cut");
    });
    _clock.set(cairo("2026-03-05T12:00:00"));
    const services::CartTotals t = cart();
    EXPECT_THROW(_s->engine->commitSale(_actor, t, {Payment{"card", t.total, {}}}, _shift, {}),
                 std::runtime_error);
    EXPECT_EQ(data::dbCount(_s->db->ledgerAtMs(_clock.nowMs()), data::st("pending")), 1);

    restart();
    const QList<Sale> day =
        _s->engine->salesBetween(cairo("2026-03-05T00:00:00"), cairo("2026-03-05T23:59:59"));
    ASSERT_FALSE(day.isEmpty());
    ASSERT_EQ(day.first().ts, cairo("2026-03-05T12:00:00"));
    reckon(day.first(), false);
    _dayEnd = cairo("2026-03-05T12:01:00");
    expectTheCashiersSums();
    EXPECT_TRUE(figures().contains(QStringLiteral("pending 0")));
}

}  // namespace
