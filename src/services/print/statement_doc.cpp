// The customer's account statement: every entry handed in with a running balance, closed by
// the amount due that the caller passes (it is not compared with the entries' sum).
#include "core/arabic_words.h"
#include "core/i18n.h"
#include "core/money.h"
#include "data/customer.h"
#include "data/ledger_entry.h"
#include "platform/clock.h"
#include "services/print/doc_blocks.h"
#include "services/print/doc_builder.h"
#include "services/settings/app_settings.h"

namespace print {

using namespace docs;
using i18n::tr;
using i18n::trf;

namespace {

const QList<double> kStatementWeights = {2.4, 2.4, 2.0, 2.0};
const QList<TextAlign> kStatementAligns = {TextAlign::start, TextAlign::start, TextAlign::center,
                                           TextAlign::end};

// The label of a ledger entry's kind in the language in force; an unknown kind prints as its key.
QString kindLabel(const QString& kind) {
    static const std::pair<const char16_t*, const char16_t*> kLabels[] = {
        {u"sale_credit", u"فاتورة آجل"},   {u"payment", u"سداد"}, {u"return_credit", u"مرتجع"},
        {u"void_credit", u"إلغاء فاتورة"}, {u"adjust", u"تسوية"}, {u"opening", u"رصيد سابق"},
    };
    for (const auto& [key, label] : kLabels)
        if (kind == QStringView(key)) return tr(QString::fromUtf16(label));
    return kind;
}

}  // namespace

Blocks DocBuilder::debtStatement(const data::Customer& customer, const QList<data::LedgerEntry>& entries,
                                 qint64 due) const {
    return i18n::inReceiptLang([&] {
        Blocks doc = _head(tr(QStringLiteral("كشف حساب عميل")));
        addRow(doc, tr(QStringLiteral("العميل")), customer.name, 22, true);
        if (!customer.phone.isEmpty()) addRow(doc, tr(QStringLiteral("الهاتف")), customer.phone, 22);
        addRow(doc, tr(QStringLiteral("تاريخ الكشف")),
               core::fmtDateTime(core::localDateTime(platform::Clock::instance().nowMs())), 22);
        addDivider(doc, true);
        add<ColsBlock>(doc,
                       QStringList{tr(QStringLiteral("التاريخ")), tr(QStringLiteral("البيان")),
                                   tr(QStringLiteral("المبلغ")), tr(QStringLiteral("الرصيد"))},
                       kStatementWeights, kStatementAligns, 18.0, true);
        qint64 running = 0;
        for (const data::LedgerEntry& e : entries) {
            running += e.amount;
            add<ColsBlock>(
                doc,
                QStringList{core::fmtDate(core::localDateTime(e.ts)), kindLabel(e.kind) + u' ' + e.ref,
                            core::fmtMoney(e.amount, true), core::fmtMoney(running)},
                kStatementWeights, kStatementAligns, 17.0);
        }
        addDivider(doc, false);
        const QString currency = _settings.currency();
        if (due >= 0) {
            addText(doc, trf(QStringLiteral("المطلوب سداده  {0} {1}"), {core::fmtMoney(due), currency}), 28,
                    true, true);
            addText(doc, core::tafqeet(due), 17);
        } else {
            // A negative due is money the shop holds for the customer: printing it under "to be
            // paid" would tell a customer in credit that they owe, so it prints as their credit.
            const qint64 credit = -due;
            addText(doc, trf(QStringLiteral("رصيد دائن للعميل  {0} {1}"), {core::fmtMoney(credit), currency}),
                    28, true, true);
            addText(doc, core::tafqeet(credit), 17);
        }
        append(doc, _footer());
        return doc;
    });
}

}  // namespace print
