/*
 * Builds a benchmark shop's data folder by driving the shop's own services rather than writing its
 * files directly. A Generator opens the database through a factory over a file system that skips
 * flushes, and pins a fixed clock that every service reads. It then saves the master data and
 * users. The older months are written straight into the main database as invoice-index entries and
 * applied marks, and the newest months are posted day by day through the engine with shifts,
 * sales, voids and returns. Last, it trims the outbox, checks the written shapes against the
 * engine's, releases the services, closes the database and calls sync.
 */
#include "shop_generator.h"

#include "core/dates.h"
#include "core/ids.h"
#include "data/app_user.h"
#include "data/category.h"
#include "data/customer.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/product.h"
#include "data/sale.h"
#include "data/shift.h"
#include "data/supplier.h"
#include "mireld/database_factory_io.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_transaction.h"
#include "platform/clock.h"
#include "platform/secret_box.h"
#include "services/catalog/catalog.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/pricing/refund_sources.h"
#include "services/pricing/cart.h"
#include "services/pricing/return_plan.h"
#include "services/settings/app_settings.h"
#include "support/no_flush_file_system.h"

#include <unistd.h>
#include <QDateTime>
#include <QFileInfo>
#include <chrono>
#include <random>
#include <stdexcept>

namespace shopgen {
namespace {

using mireld::MireldTransaction;
using mireld::Value;
using mireld::ValueMap;

// Word tables joined by makeProduct into product names, with kNouns and kBrands also used for
// category, customer and supplier names; each entry is used only as text.
const char* const kNouns[] = {"أرز",  "سكر",    "زيت",    "شاي",   "مكرونة",  "عدس",      "فول",    "جبنة",
                              "لبن",  "عصير",   "بسكويت", "صابون", "شامبو",   "منظف",     "تونة",   "صلصة",
                              "ملح",  "دقيق",   "قهوة",   "مياه",  "شيبسي",   "حلاوة",    "مربى",   "عسل",
                              "بيض",  "زبدة",   "سمنة",   "كاتشب", "مايونيز", "شوكولاتة", "بن",     "خل",
                              "فراخ", "لانشون", "زبادي",  "كريمة", "بقسماط",  "نودلز",    "مناديل", "معطر"};
const char* const kKinds[] = {"أبيض",      "أحمر",     "رومي", "فلاحي",      "سايب", "معبأ",
                              "بالفراولة", "بالمانجو", "خفيف", "كامل الدسم", "لايت", "حار",
                              "سادة",      "بالليمون", "بلدي", "مستورد"};
const char* const kBrands[] = {"النيل", "الدلتا", "الوادي", "الهرم",  "الشروق",  "الأمل",
                               "الفجر", "النخيل", "الريف",  "الصفوة", "المدينة", "الواحة"};
const char* const kSizes[] = {"١ كيلو", "٥٠٠ جرام", "٢٥٠ جرام", "١ لتر",    "٢ لتر",
                              "عبوة",   "كرتونة",   "علبة",     "١٠٠ جرام", "٧٥٠ مل"};

template <typename T, size_t N>
QString pick(const T (&words)[N], std::mt19937& rng) {
    // Each call takes exactly one draw from rng, so the order of picks fixes every later random
    // value in the run.
    return QString::fromUtf8(words[rng() % N]);
}

// The wall-clock time of that day: not midnight plus seconds, since the day a daylight-saving
// change skips midnight has no midnight to add to (its sales went to 1970).
qint64 at(const QDate& day, int secondsOfDay) {
    // secondsOfDay must stay below 86,400, because QTime covers only one day; the largest value
    // passed here is 12 hours or a sale time before 23:00.
    return QDateTime(day, QTime::fromMSecsSinceStartOfDay(secondsOfDay * 1000)).toMSecsSinceEpoch();
}

// Sale s of a day falls at kOpenAt + s * kTradingSeconds / salesPerDay; with 300 sales that is one
// every 180 s, the last at 22:57.
constexpr int kOpenAt = 8 * 3600;           // the first sale of a day
constexpr int kTradingSeconds = 15 * 3600;  // 08:00 to 23:00, two shifts

// The id and barcode depend only on i, so productId and productBarcode rebuild them outside. The
// name takes four draws. Categories go round-robin: with 40 categories, product 41 lands in cat01.
data::Product makeProduct(int i, int categories, std::mt19937& rng, qint64 ts) {
    data::Product p;
    p.id = productId(i);
    p.name =
        pick(kNouns, rng) + u' ' + pick(kKinds, rng) + u' ' + pick(kBrands, rng) + u' ' + pick(kSizes, rng);
    p.barcode = productBarcode(i);
    p.categoryId = QStringLiteral("cat%1").arg(i % categories, 2, 10, QLatin1Char('0'));
    // Every 25th product, i = 0 included, is sold by weight, and its PLU follows its rank: i = 50
    // gives 1002.
    p.weighted = i % 25 == 0;
    p.unit = p.weighted ? QStringLiteral("kg") : QStringLiteral("piece");
    if (p.weighted) p.plu = QString::number(1000 + i / 25);
    // The price ranges from 250 to 40,249. The cost is 70 to 89 percent of it, truncated: a price
    // of 1000 with a draw of 15 gives 850.
    p.price = 250 + qint64(rng() % 40'000);
    p.cost = p.price * (70 + qint64(rng() % 20)) / 100;
    // 1400 basis points, 14 percent, on every ninth product; the rest are untaxed.
    p.taxRateBps = i % 9 == 0 ? 1400 : 0;
    p.minStock = 5'000;
    p.createdAt = p.updatedAt = ts;
    return p;
}

// Popular goods sell more: a fifth of the products take four lines of five.
int pickProduct(std::mt19937& rng, int products) {
    // Two draws per call. The popular fifth is the lowest indices, and since the uniform branch
    // can land there too, it gets 0.8 + 0.2 × 0.2 = 84 percent of lines. This needs at least five
    // products, or the first modulo divides by zero.
    return rng() % 5 != 0 ? int(rng() % (products / 5)) : int(rng() % products);
}

// What a posting of a sale leaves in the main database's invoice index: the engine's own
// effects record, read back as the applying step reads it.
ValueMap indexEntry(const QString& no, const QString& id, qint64 ts) {
    // Built through the engine's Effects type, so the stored map follows whatever that type
    // serialises; checkShapes later compares its keys with a real posting's.
    services::Effects e;
    e.id = id + QStringLiteral(":sale");
    e.index = services::Effects::Index{no, id, ts};
    return e.toMap().value(u"index").asMap();
}

// A mark holding only its time; checkShapes requires the engine's marks to carry the same keys.
ValueMap appliedMark(qint64 appliedAt) {
    return ValueMap{{"ts", appliedAt}};
}

// Returns the keys in iteration order, so two records' shapes can be compared without their
// values.
QStringList keysOf(const ValueMap& m) {
    QStringList keys;
    for (const auto& entry : m) keys.append(entry.key);
    return keys;
}

class Generator {
  public:
    Generator(const QString& dir, const QString& keyFile, const ShopShape& shape,
              const std::function<void(const QString&)>& log)
        : _shape(shape), _log(log), _factory(_fs), _clock(at(shape.firstDay, 7 * 3600)), _pin(_clock) {
        _db = data::Db::openAt(dir, _factory);
        _box = platform::makeKeyFileSecretBox(keyFile);
        // Settings are loaded before masterData, which writes into them first.
        _settings = services::AppSettings::load(*_db, *_box);
    }

    GeneratedShop run() {
        // The order matters. Master data must exist before the older months, and the older months
        // must set the invoice counters before the engine posts the newest ones. checkShapes needs
        // both kinds of record present.
        masterData();
        const QDate end = _shape.firstDay.addYears(_shape.years);
        // The posted range starts on the first of end's month, postedMonths earlier, but never
        // before firstDay. An end on the 15th starts it on the 1st of that month a year back, so
        // slightly more than twelve months are posted.
        const QDate firstPosted =
            std::max(_shape.firstDay, QDate(end.year(), end.month(), 1).addMonths(-_shape.postedMonths));
        olderMonths(firstPosted);
        postedMonths(firstPosted, end);
        drainOutbox();
        checkShapes();
        _out.nowMs = shopNow(_shape);
        _out.ownerPin = kPin;
        // The services hold references into the database, and the engine into the catalogue and
        // settings, so they are released first, engine before catalogue, before the database
        // closes.
        _engine.reset();
        _catalog.reset();
        _auth.reset();
        _settings.reset();
        _db->close();
        ::sync();
        return _out;
    }

  private:
    // Handed back in GeneratedShop.ownerPin for the benchmarks to log in with.
    static inline const QString kPin = QStringLiteral("2580");
    static inline const QString kCashierPin = QStringLiteral("1357");  // no two users share a PIN

    void masterData() {
        // Points are enabled so that paymentsFor's points branch can find balances to spend.
        _settings->setMany(
            ValueMap{{"pointsEnabled", true}, {"storeName", QStringLiteral("سوبر ماركت الأمل")}});
        const qint64 ts = _clock.nowMs();
        _db->main().transaction([&](MireldTransaction& txn) {
            for (int c = 0; c < _shape.categories; ++c) {
                // The id format must match makeProduct's categoryId, or products would point at
                // missing categories.
                const data::Category cat{.id = QStringLiteral("cat%1").arg(c, 2, 10, QLatin1Char('0')),
                                         .name = QStringLiteral("قسم ") + pick(kNouns, _rng),
                                         .sort = c};
                data::dbPut(txn, data::st(QStringLiteral("categories")), cat.id, cat.toMap());
            }
            for (int c = 0; c < _shape.customers; ++c) {
                data::Customer cu;
                cu.id = QStringLiteral("cust%1").arg(c, 4, 10, QLatin1Char('0'));
                cu.name = QStringLiteral("عميل ") + pick(kBrands, _rng) + u' ' + QString::number(c);
                // The phone is 010 followed by 10,000,000 + c, eight digits for any c below
                // 90,000,000.
                cu.phone = QStringLiteral("010%1").arg(10'000'000 + c);
                cu.creditLimit = _shape.creditLimit;
                cu.createdAt = ts;
                data::dbPut(txn, data::st(QStringLiteral("customers")), cu.id, cu.toMap());
            }
            for (int s = 0; s < _shape.suppliers; ++s) {
                const data::Supplier su{
                    .id = QStringLiteral("sup%1").arg(s, 3, 10, QLatin1Char('0')),
                    .name = QStringLiteral("شركة ") + pick(kBrands, _rng) + u' ' + QString::number(s)};
                data::dbPut(txn, data::st(QStringLiteral("suppliers")), su.id, su.toMap());
            }
        });
        // Products are written in transactions of 10,000, five for 50,000, so no single
        // transaction holds the whole catalogue.
        for (int from = 0; from < _shape.products; from += 10'000) {
            _db->main().transaction([&](MireldTransaction& txn) {
                for (int i = from; i < std::min(_shape.products, from + 10'000); ++i) {
                    const data::Product p = makeProduct(i, _shape.categories, _rng, ts);
                    data::dbPut(txn, data::st(QStringLiteral("products")), p.id, p.toMap());
                    // Levels are in thousandths: 1,000,000 is 1,000 units, unless a ShopLife
                    // supplies its own.
                    const qint64 level = _shape.life ? _shape.life->openingLevel(p, i) : 1'000'000;
                    data::dbPut(txn, data::st(QStringLiteral("levels")), p.id, ValueMap{{"id", p.id}, {"qty", level}});
                }
            });
        }
        _auth = std::make_unique<services::Auth>(*_db, platform::Clock::instance());
        _auth->load();
        const data::AppUser owner =
            _auth->saveUser(_auth->newUser(QStringLiteral("المالك"), QStringLiteral("owner")), kPin, {});
        const data::AppUser cashier =
            _auth->saveUser(_auth->newUser(QStringLiteral("منى"), QStringLiteral("cashier")), kCashierPin, owner.id);
        // Every later posting is made by the cashier.
        _actor = services::Actor{cashier.id, cashier.name};
        _catalog = std::make_unique<services::Catalog>(*_db, *_settings, platform::Clock::instance());
        // The catalogue is loaded only after the products are written, so its maps hold all of
        // them for cart() and paymentsFor.
        _catalog->load();
        _engine =
            std::make_unique<services::Engine>(*_db, *_settings, *_catalog, platform::Clock::instance());
        _engine->init();
        _log(QStringLiteral("master data: %1 products, %2 customers")
                 .arg(_shape.products)
                 .arg(_shape.customers));
    }

    // The older months: only what their postings left in the main database, one transaction a
    // month. The counters end where the engine's own numbering goes on.
    void olderMonths(const QDate& until) {
        const QString branch = _settings->branch(), device = _settings->deviceId();
        qint64 inv = 0, ret = 0;
        for (QDate month = _shape.firstDay; month < until; month = month.addMonths(1)) {
            // Each older sale gets the time it would have had on a posted day. Every 40th slot is
            // a return numbered on its own R- counter, so 300 a day give 7 returns and 293 sales.
            // Slots 17, 117 and 217 also get a void mark 90 s later.
            _db->main().transaction([&](MireldTransaction& txn) {
                const mireld::MireldStoreRef index = data::st(QStringLiteral("invoice_index"));
                const mireld::MireldStoreRef applied = data::st(QStringLiteral("applied"));
                for (QDate day = month; day < month.addMonths(1); day = day.addDays(1)) {
                    for (int s = 0; s < _shape.salesPerDay; ++s) {
                        const qint64 ts = at(day, kOpenAt + s * kTradingSeconds / _shape.salesPerDay);
                        const bool isReturn = s % 40 == 39;
                        const QString id = core::uuidV7(ts);
                        const QString no = isReturn
                                               ? QStringLiteral("R-") + core::invoiceNo(branch, device, ++ret)
                                               : core::invoiceNo(branch, device, ++inv);
                        data::dbPut(txn, index, no, indexEntry(no, id, ts));
                        // Sale marks are dated 40 ms after the sale, void marks 90,000 ms after.
                        data::dbPut(txn, applied, id + QStringLiteral(":sale"), appliedMark(ts + 40));
                        if (s % 100 == 17)
                            data::dbPut(txn, applied, id + QStringLiteral(":void"), appliedMark(ts + 90'000));
                        ++_out.olderSales;
                    }
                }
            });
        }
        _olderInvoices = inv;
        // The counters are stored so that the engine's numbering continues at inv + 1 and ret + 1.
        // checkShapes relies on invoice _olderInvoices + 1 being the first engine-posted sale.
        _db->main().transaction([&](MireldTransaction& txn) {
            data::dbPut(txn, data::st(QStringLiteral("seq")), QStringLiteral("inv-") + device,
                        ValueMap{{"n", inv}});
            data::dbPut(txn, data::st(QStringLiteral("seq")), QStringLiteral("ret-") + device,
                        ValueMap{{"n", ret}});
        });
        _log(QStringLiteral("older months: %1 postings in the main database").arg(_out.olderSales));
    }

    QList<data::Payment> paymentsFor(const services::CartTotals& totals,
                                     std::optional<data::Customer>& customer) {
        using data::Payment;
        // r splits 100 ways. Below 20, a random customer is attached. Below 5, the sale is on
        // credit if it fits the limit. From 5 to 9, points are used if any are held. 85 to 94 pay
        // by card, 95 to 99 by wallet, and the rest in cash. A credit or points case that fails
        // falls through to cash.
        const int r = int(_rng() % 100);
        if (r < 20)
            customer = _catalog->customers().value(
                QStringLiteral("cust%1").arg(int(_rng() % _shape.customers), 4, 10, QLatin1Char('0')));
        if (customer && r < 5 && _catalog->balanceOf(customer->id) + totals.total <= customer->creditLimit)
            return {Payment{QStringLiteral("credit"), totals.total, {}}};
        if (customer && r < 10) {
            const qint64 worth = _catalog->pointsOf(customer->id) * _settings->pointValue();
            // Points are spent in whole hundreds: worth 1,234 against a total of 5,000 gives 1,200
            // in points and 3,800 in cash.
            const qint64 points = std::min(worth, totals.total) / 100 * 100;
            if (points > 0)
                return {Payment{QStringLiteral("points"), points, {}},
                        Payment{QStringLiteral("cash"), totals.total - points, {}}};
        }
        if (r >= 85 && r < 95) return {Payment{QStringLiteral("card"), totals.total, {}}};
        if (r >= 95) return {Payment{QStringLiteral("wallet"), totals.total, {}}};
        // Cash, mostly handed over in round notes.
        const qint64 tendered = (totals.total + 499) / 500 * 500 + (_rng() % 3 == 0 ? 500 : 0);
        return {Payment{QStringLiteral("cash"), tendered, {}}};
    }

    services::CartTotals cart() {
        QList<services::CartLine> lines;
        // One to eight lines. Weighted goods take 250 to 1,999 thousandths and pieces take 1,000,
        // 2,000 or 3,000, that is one to three units.
        const int count = 1 + int(_rng() % 8);
        for (int l = 0; l < count; ++l) {
            const data::Product p = _catalog->products().value(productId(pickProduct(_rng, _shape.products)));
            const qint64 qty = p.weighted ? 250 + qint64(_rng() % 1750) : 1000 * (1 + qint64(_rng() % 3));
            lines.append(services::CartLine{QStringLiteral("L%1").arg(l + 1), p, qty, p.price, 0});
        }
        // Promotions are applied as live at the fixed clock's current time, so the clock must be
        // set before the cart is built.
        return services::calcCart(lines, *_settings, {_catalog->livePromos(), _catalog->clock().nowMs()});
    }

    void postedMonths(const QDate& from, const QDate& end) {
        const auto started = std::chrono::steady_clock::now();
        // life is shared with the ShopLife hook and its day is updated each iteration; the hook
        // begins at 07:00 of the first posted day.
        PostingDay life{*_engine, *_catalog, *_settings, _actor, from, end, _rng};
        if (_shape.life) {
            _clock.set(at(from, 7 * 3600));
            _shape.life->begin(life);
        }
        for (QDate day = from; day < end; day = day.addDays(1)) {
            life.day = day;
            QList<data::Sale> today;
            QSet<QString> returned;
            for (int half = 0; half < 2; ++half) {
                // Each shift opens one minute before its first sale, with a float of 50,000. With
                // 300 sales the halves are 0 to 149 and 150 to 299, and the second opens at 15:29.
                _clock.set(at(day, kOpenAt + half * kTradingSeconds / 2) - 60'000);
                const data::Shift shift = _engine->openShift(_actor, 50'000);
                if (_shape.life) _shape.life->shiftOpened(life, shift, half);
                const int first = half * _shape.salesPerDay / 2, last = (half + 1) * _shape.salesPerDay / 2;
                for (int s = first; s < last; ++s) {
                    _clock.set(at(day, kOpenAt + s * kTradingSeconds / _shape.salesPerDay));
                    // A return slot with no sale yet today becomes an ordinary sale instead.
                    if (s % 40 == 39 && !today.isEmpty()) {
                        postReturn(today, returned, shift);
                        continue;
                    }
                    const services::CartTotals totals = cart();
                    std::optional<data::Customer> customer;
                    const QList<data::Payment> pays = paymentsFor(totals, customer);
                    data::Sale sale = _engine->commitSale(_actor, totals, pays, shift, {}, customer);
                    ++_out.postedSales;
                    if (s % 100 == 17) {
                        // The void lands 90 s after its sale. It stays before the next sale's time
                        // only while sales are at least 90 s apart; 300 a day gives 180 s. Voided
                        // sales are never offered for return.
                        _clock.advance(90'000);
                        _engine->voidSale(sale, QStringLiteral("العميل غير رأيه"), _actor, shift);
                        ++_out.postedVoids;
                        continue;
                    }
                    today.append(sale);
                }
                // Counted as expected: the drawer adds up.
                _clock.advance(60'000);
                // The shift is closed a minute after its last sale, with the counted cash set to
                // what the summary expects.
                _engine->closeShift(shift, _engine->shiftSummary(shift).expectedCash, _actor, {});
            }
            if (day.day() == day.daysInMonth()) {
                // At each month's end, that month's ledger is released by its key, taken at noon
                // of the last day.
                _db->releaseLedger(core::monthKey(at(day, 12 * 3600)));
                const double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
                _log(QStringLiteral("posted through %1: %2 sales, %3 returns, %4 voids (%5 s)")
                         .arg(day.toString(Qt::ISODate))
                         .arg(_out.postedSales)
                         .arg(_out.postedReturns)
                         .arg(_out.postedVoids)
                         .arg(seconds, 0, 'f', 0));
            }
        }
    }

    // Takes back one of today's sales not returned yet, its money in cash and the rest where it
    // came from, as the counter's return gives it back.
    void postReturn(const QList<data::Sale>& today, QSet<QString>& returned, const data::Shift& shift) {
        // A pick of a sale already returned leaves the slot empty rather than trying again.
        const data::Sale& original = today[int(_rng() % today.size())];
        if (returned.contains(original.id)) return;
        returned.insert(original.id);
        // The refund the counter's own return would give: a sale's discount and rounding prorated.
        const auto earlier = _engine->returnsOf(original);
        // Earlier returns of the same sale are passed in so the plan covers only what is still
        // returnable.
        services::ReturnPlan plan(original, earlier);
        plan.fillAll(0);
        const qint64 refund = plan.total();
        // Nothing is posted, and nothing is counted, when the plan refunds nothing.
        if (refund <= 0) return;
        const auto payments = services::RefundSources::left(original, earlier).route(refund, QStringLiteral("cash"));
        _engine->commitReturn(_actor, plan.lines(), payments, shift, {}, original);
        ++_out.postedReturns;
    }

    // A linked shop's sync service deletes each outbox row once uploaded: what is left is the
    // last day's.
    void drainOutbox() {
        // Rows older than 24 hours before shopNow are deleted. All rows are read before the
        // transaction opens, then the store is compacted to give back the freed space.
        const qint64 keepFrom = shopNow(_shape) - 86'400'000;
        const mireld::MireldStoreRef outbox = data::st(QStringLiteral("outbox"));
        const QList<ValueMap> rows = data::dbAll(_db->main(), outbox);
        _db->main().transaction([&](MireldTransaction& txn) {
            for (const ValueMap& row : rows)
                if (services::Engine::_n(row.value(u"ts")) < keepFrom)
                    data::dbDel(txn, outbox, row.value(u"id").asText());
        });
        _db->main().compact();
    }

    // The older months' records must look exactly like the posted ones.
    void checkShapes() {
        auto& main = _db->main();
        // When older months exist, invoice 1 is an older entry and _olderInvoices + 1 is the first
        // one the engine posted. A mismatch in either comparison throws, and generateShop passes
        // the exception on.
        const QString olderNo = core::invoiceNo(_settings->branch(), _settings->deviceId(), 1);
        const auto older = data::dbGet(main, data::st(QStringLiteral("invoice_index")), olderNo);
        const auto posted =
            data::dbGet(main, data::st(QStringLiteral("invoice_index")),
                        core::invoiceNo(_settings->branch(), _settings->deviceId(), _olderInvoices + 1));
        if (!older || !posted || keysOf(*older) != keysOf(*posted))
            throw std::runtime_error("older invoice-index entries differ from the posted ones");
        const auto postedMark = data::dbGet(main, data::st(QStringLiteral("applied")),
                                            posted->value(u"id").asText() + QStringLiteral(":sale"));
        // The posted sale's applied mark must carry exactly the keys of appliedMark's single-field
        // map.
        if (!postedMark || keysOf(*postedMark) != keysOf(appliedMark(0)))
            throw std::runtime_error("older applied marks differ from the posted ones");
    }

    ShopShape _shape;
    std::function<void(const QString&)> _log;
    benchsupport::NoFlushFileSystem _fs;
    mireld::DatabaseFactoryIo _factory;
    platform::FixedClock _clock;
    platform::ScopedClock _pin;
    // A fixed seed, so every run with one shape draws the same sequence of values.
    std::mt19937 _rng{20211201};
    std::unique_ptr<data::Db> _db;
    std::unique_ptr<platform::SecretBox> _box;
    std::unique_ptr<services::AppSettings> _settings;
    std::unique_ptr<services::Auth> _auth;
    std::unique_ptr<services::Catalog> _catalog;
    std::unique_ptr<services::Engine> _engine;
    services::Actor _actor;
    // The number of older sales, excluding returns, set by olderMonths for checkShapes.
    qint64 _olderInvoices = 0;
    GeneratedShop _out;
};

}  // namespace

QString productId(int i) {
    // Six digits, zero-padded: 42 gives p000042. Indices above 999,999 come out longer.
    return QStringLiteral("p%1").arg(i, 6, 10, QLatin1Char('0'));
}

QString productBarcode(int i) {
    // One barcode per index, a fixed base plus i.
    return QString::number(6220000000000LL + i);
}

qint64 shopNow(const ShopShape& shape) {
    // 08:00 on the day `years` after firstDay, the same end that run and drainOutbox use.
    return at(shape.firstDay.addYears(shape.years), kOpenAt);
}

GeneratedShop generateShop(const QString& dir, const QString& keyFile, const ShopShape& shape,
                           const std::function<void(const QString&)>& log) {
    // Refuses a folder that already has a main database, so generation never writes over an
    // existing shop.
    if (QFileInfo::exists(dir + QStringLiteral("/main.db")))
        throw std::runtime_error("the folder already holds a shop");
    return Generator(dir, keyFile, shape, log).run();
}

}  // namespace shopgen
