/*
 * Renders a fixed set of sample papers with the shop's settings and writes each as a PNG into a
 * folder. The roll papers are vouchers, statements, a purchase note, reports and a test page, and
 * there are two labels. DocBuilder builds each paper as Blocks from made-up records dated around
 * the clock's current time. PaperShots then draws it at roll or label size and saves it as
 * "paper-<name>-<receipt language>.png", printing each path written to stdout and each failure to
 * stderr. A paper that fails never stops the ones after it.
 */
#include "runner/paper_shots.h"

#include "core/i18n.h"
#include "data/cash_move.h"
#include "data/customer.h"
#include "data/expense.h"
#include "data/ledger_entry.h"
#include "data/product.h"
#include "data/purchase.h"
#include "data/supplier.h"
#include "platform/clock.h"
#include "services/history/period_report.h"
#include "services/history/shift_summary.h"
#include "services/print/block_renderer.h"
#include "services/print/doc_builder.h"
#include "services/print/label_fitting.h"
#include "services/settings/app_settings.h"

#include <QDir>
#include <QImage>
#include <QTextStream>
#include <cstdio>

namespace runner {

namespace {

using print::BlockRenderer;
using print::Blocks;

// Width in pixels of every roll image, drawn at scale 1.0.
constexpr int kRollWidth = 576;
// A 50 x 30 mm label at 8 pixels a millimetre.
constexpr int kLabelWidth = 400;
constexpr int kLabelHeight = 240;

class PaperShots {
  public:
    explicit PaperShots(QString dir) : _dir(std::move(dir)) {}

    void roll(const Blocks& doc, const QString& name) {
        // The draw step is passed as a lambda so that rendering runs inside save's try block.
        save(name, [&] { return BlockRenderer::renderImage(doc, kRollWidth, 1.0); });
    }
    void label(const Blocks& doc, const QString& name) {
        // renderLabel returns PNG bytes, which are decoded back into a QImage so that both paper
        // kinds are saved the same way.
        save(name, [&] { return QImage::fromData(print::renderLabel(doc, kLabelWidth, kLabelHeight).png); });
    }

  private:
    template <typename Draw>
    void save(const QString& name, Draw draw) {
        // For the name "expense" and a receipt language code "en", this gives
        // dir/paper-expense-en.png.
        const QString path = QDir(_dir).filePath(QStringLiteral("paper-") + name + u'-' +
                                                 i18n::receiptLang() + QStringLiteral(".png"));
        try {
            if (draw().save(path)) {
                QTextStream(stdout) << path << "\n";
                return;
            }
        } catch (const print::RenderError& e) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(path), e.what());
            return;
        }
        // Reached when QImage::save returned false.
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
    }

    QString _dir;
};

services::PeriodReport demoWeek(qint64 now) {
    services::PeriodReport r;
    // Six days of 86,400,000 ms each before now, 518,400,000 ms in all.
    r.from = now - 6 * 86'400'000LL;
    r.to = now;
    r.salesCount = 284;
    r.salesTotal = 11823075;
    r.returnsCount = 3;
    r.returnsTotal = 41500;
    r.discount = 52550;
    r.cost = 9420000;
    r.expenses = 650000;
    r.losses = 12525;
    r.shiftVariance = -4500;  // a drawer short during the week
    // The three methods sum to 11,781,575, which is salesTotal 11,823,075 less returnsTotal
    // 41,500.
    r.byMethod[QStringLiteral("cash")] = 9650000;
    r.byMethod[QStringLiteral("card")] = 1431575;
    r.byMethod[QStringLiteral("credit")] = 700000;
    const char* names[] = {"سكر أبيض ١ كيلو",      "أرز مصري ١ كيلو", "زيت عباد الشمس ١ لتر",
                           "لبن كامل الدسم ١ لتر", "جبنة رومي",       "شاي العروسة ٢٥٠ جم"};
    // Products p0 to p5, each with 9 fewer than the one before: qty runs 60000, 51000 … 15000, and
    // revenue runs 60 × 2350 = 141,000 down to 15 × 2350 = 35,250.
    for (int i = 0; i < 6; ++i) {
        const QString id = QStringLiteral("p%1").arg(i);
        r.products[id] = {.productId = id,
                          .name = QString::fromUtf8(names[i]),
                          .qty = (60 - 9 * i) * 1000,
                          .revenue = (60 - 9 * i) * 2350};
    }
    return r;
}

services::ShiftSummary demoShift(qint64 now) {
    services::ShiftSummary s;
    // openedAt is 8 × 3,600,000 ms before now. The variance of -1550 is countedCash 153,025 less
    // expectedCash 154,575.
    s.shift = {.id = QStringLiteral("sh1"),
               .deviceId = QStringLiteral("P1"),
               .cashierId = QStringLiteral("u1"),
               .cashierName = QStringLiteral("منى"),
               .openedAt = now - 8 * 3'600'000LL,
               .openingCash = 50000,
               .closedAt = now,
               .countedCash = 153025,
               .expectedCash = 154575,
               .variance = -1550,
               .closeNote = QStringLiteral("نقص فكة")};
    s.salesCount = 42;
    s.salesTotal = 385075;
    s.returnsCount = 2;
    s.returnsTotal = 12000;
    s.voidsCount = 1;
    s.voidsTotal = 4500;
    s.discount = 2550;
    // Cash 253,575 plus card 119,500 is 373,075, which is salesTotal 385,075 less returnsTotal
    // 12,000.
    s.byMethod[QStringLiteral("cash")] = 253575;
    s.byMethod[QStringLiteral("card")] = 119500;
    // The entries sum to 154,575, the expected cash. The sale entry of 241,575 is the cash
    // method's 253,575 less the 12,000 returned.
    s.cashByType[QStringLiteral("opening")] = 50000;
    s.cashByType[QStringLiteral("sale")] = 241575;
    s.cashByType[QStringLiteral("cust_payment")] = 5000;
    s.cashByType[QStringLiteral("withdraw")] = -20000;
    s.cashByType[QStringLiteral("drop")] = -110000;
    s.cashByType[QStringLiteral("expense")] = -12000;
    s.expectedCash = 154575;
    return s;
}

}  // namespace

void shootPapers(const QString& dir, const services::AppSettings& settings) {
    // The logo is loaded before any document is built, so the papers that show it can draw it.
    print::LogoBlock::preload(settings.shopLogo());
    PaperShots shots(dir);
    const print::DocBuilder docs(settings);
    const qint64 now = platform::Clock::instance().nowMs();
    const qint64 day = 86'400'000LL;

    const data::Customer customer{.id = QStringLiteral("c1"),
                                  .name = QStringLiteral("أم أحمد"),
                                  .phone = QStringLiteral("01012345678")};
    const data::LedgerEntry custPay{.id = QStringLiteral("l3"),
                                    .ts = now,
                                    .partyId = customer.id,
                                    .kind = QStringLiteral("payment"),
                                    .amount = -50000,
                                    .ref = QStringLiteral("RV-000017"),
                                    .note = QStringLiteral("دفعة من الحساب")};
    // 27,550 is the customer's balance right after this payment: the statement entries 15,000 +
    // 62,550 − 50,000.
    shots.roll(docs.custPayment(custPay, customer, 27550, QStringLiteral("cash")),
               QStringLiteral("cust-payment"));

    const data::Supplier supplier{.id = QStringLiteral("s1"), .name = QStringLiteral("شركة النيل للتوزيع")};
    const data::LedgerEntry supPay{.id = QStringLiteral("l4"),
                                   .ts = now,
                                   .partyId = supplier.id,
                                   .kind = QStringLiteral("payment"),
                                   .amount = -120000,
                                   .ref = QStringLiteral("PV-000003")};
    shots.roll(docs.supPayment(supPay, supplier, 345075), QStringLiteral("sup-payment"));

    const data::Expense expense{.id = QStringLiteral("e1"),
                                .ts = now,
                                .category = QStringLiteral("كهرباء ومياه"),
                                .amount = 34550,
                                .note = QStringLiteral("فاتورة شهر مارس"),
                                .fromDrawer = true,
                                .userName = QStringLiteral("منى")};
    shots.roll(docs.expenseVoucher(expense), QStringLiteral("expense"));

    const data::CashMove drop{.ts = now,
                              .type = QStringLiteral("drop"),
                              .amount = -500000,
                              .note = QStringLiteral("توريد آخر النهار"),
                              .userName = QStringLiteral("منى")};
    shots.roll(docs.cashMoveVoucher(drop), QStringLiteral("cash-move"));

    // These entries sum to 29,050, the balance passed to debtStatement below: 27,550 after the
    // payment plus the later 1,500 sale.
    const QList<data::LedgerEntry> entries = {{.id = QStringLiteral("l0"),
                                               .ts = now - 20 * day,
                                               .kind = QStringLiteral("opening"),
                                               .amount = 15000,
                                               .ref = QString()},
                                              {.id = QStringLiteral("l1"),
                                               .ts = now - 9 * day,
                                               .kind = QStringLiteral("sale_credit"),
                                               .amount = 62550,
                                               .ref = QStringLiteral("01-P1-000051")},
                                              custPay,
                                              {.id = QStringLiteral("l5"),
                                               .ts = now,
                                               .kind = QStringLiteral("sale_credit"),
                                               .amount = 1500,
                                               .ref = QStringLiteral("01-P1-000060")}};
    shots.roll(docs.debtStatement(customer, entries, 29050), QStringLiteral("statement"));
    // A customer with no entries and a negative balance, saved under its own name.
    shots.roll(docs.debtStatement({.id = QStringLiteral("c2"), .name = QStringLiteral("هاني")}, {}, -2550),
               QStringLiteral("statement-credit"));

    data::Purchase purchase;
    purchase.no = QStringLiteral("PO-000009");
    purchase.ts = now;
    purchase.supplierName = supplier.name;
    purchase.lines = {{.productId = QStringLiteral("p1"),
                       .name = QStringLiteral("سكر أبيض ١ كيلو"),
                       .qty = 50000,
                       .unitCost = 2850},
                      {.productId = QStringLiteral("p2"),
                       .name = QStringLiteral("جبنة رومي"),
                       .qty = 7500,
                       .unitCost = 21000}};
    // The total matches the lines when qty counts thousandths: 50 × 2,850 + 7.5 × 21,000 = 142,500
    // + 157,500 = 300,000. Of that, 200,000 is paid, leaving 100,000.
    purchase.total = 300000;
    purchase.paid = 200000;
    shots.roll(docs.purchaseNote(purchase), QStringLiteral("purchase-note"));

    // The title is translated inside i18n::inReceiptLang's call rather than in the surrounding
    // code.
    shots.roll(docs.dayReport(demoWeek(now), i18n::inReceiptLang([] {
                                  return i18n::tr(QStringLiteral("تقرير آخر 7 أيام"));
                              })),
               QStringLiteral("period-report"));
    shots.roll(docs.testPage(), QStringLiteral("test-page"));
    // The same shift summary is printed twice, with the flag off for the x report and on for the z
    // report; each call builds a fresh summary.
    shots.roll(docs.shiftReport(demoShift(now), false), QStringLiteral("x-report"));
    shots.roll(docs.shiftReport(demoShift(now), true), QStringLiteral("z-report"));

    const data::Product cheese{.id = QStringLiteral("p2"),
                               .name = QStringLiteral("جبنة رومي"),
                               .plu = QStringLiteral("42"),
                               .unit = QStringLiteral("kg"),
                               .weighted = true,
                               .price = 24000,
                               .shelfLifeDays = 10};
    // weighLabel's result carries its Blocks in .doc, whereas shelfLabel below returns them
    // directly.
    shots.label(docs.weighLabel(cheese, 1250).doc, QStringLiteral("weigh-label"));
    const data::Product tea{.id = QStringLiteral("p6"),
                            .name = QStringLiteral("شاي العروسة ٢٥٠ جم"),
                            .barcode = QStringLiteral("6221000123450"),
                            .price = 3275};
    shots.label(docs.shelfLabel(tea), QStringLiteral("shelf-label"));
}

}  // namespace runner
