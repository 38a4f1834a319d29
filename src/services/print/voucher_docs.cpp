// The vouchers of the shop's money movements: a customer's payment on account, a payment to a
// supplier, an expense and a cash movement of the drawer. Each is printed right after the
// movement is recorded, so the paper carries the same figures as the books.
#include "core/arabic_words.h"
#include "core/i18n.h"
#include "core/money.h"
#include "data/cash_move.h"
#include "data/customer.h"
#include "data/expense.h"
#include "data/ledger_entry.h"
#include "data/pay.h"
#include "data/supplier.h"
#include "services/print/doc_blocks.h"
#include "services/print/doc_builder.h"
#include "services/settings/app_settings.h"

namespace print {

using namespace docs;
using i18n::tr;
using i18n::trf;

namespace {

// The big inverted amount line of a voucher: the caption with the amount and the currency.
void addAmountLine(Blocks& doc, const QString& caption, qint64 amount, const QString& currency) {
    // The caption goes through trf here, so callers pass the source-language text with {0} for the
    // formatted amount and {1} for the currency.
    addText(doc, trf(caption, {core::fmtMoney(amount), currency}), 28, true, true);
}

}  // namespace

// The balance shown after the payment is the caller's balanceAfter. It is printed as given and
// never derived from the entry. An unknown payment method prints as its own key, because it is the
// fallback of labels().value.
Blocks DocBuilder::custPayment(const data::LedgerEntry& entry, const data::Customer& customer,
                               qint64 balanceAfter, const QString& method) const {
    // The whole voucher is built inside i18n::inReceiptLang, so every tr and trf call in the
    // lambda runs under it. That includes the calls in _head, _footer and addAmountLine.
    return i18n::inReceiptLang([&] {
        // A payment is stored negative (it lowers what the customer owes); the voucher shows
        // the money received.
        const qint64 received = -entry.amount;
        Blocks doc = _head(tr(QStringLiteral("سند قبض من عميل")));
        addRow(doc, tr(QStringLiteral("رقم السند")), entry.ref, 22, true);
        addRow(doc, tr(QStringLiteral("التاريخ")), core::fmtDateTimeMs(entry.ts), 22);
        addRow(doc, tr(QStringLiteral("العميل")), customer.name, 22);
        addRow(doc, tr(QStringLiteral("طريقة الدفع")), data::Pay::labels().value(method, method), 22);
        addDivider(doc, true);
        addAmountLine(doc, QStringLiteral("المبلغ المستلم  {0} {1}"), received, _settings.currency());
        // The words line uses the same negated figure as the amount line, so the words and the
        // digits always agree. For example, an entry of -5000 prints 5000 in both.
        addText(doc, core::tafqeet(received), 17);
        addDivider(doc, true);
        // The balance after the payment sits between its own dividers, under the amount, so it
        // reads apart from the money received.
        addRow(doc, tr(QStringLiteral("رصيد العميل بعد السداد")), core::fmtMoney(balanceAfter), 22, true);
        if (!entry.note.isEmpty()) addText(doc, trf(QStringLiteral("ملاحظة: {0}"), {entry.note}), 18);
        addSpace(doc, 20);
        addRow(doc, tr(QStringLiteral("توقيع المستلم")), signatureLine(), 22);
        append(doc, _footer());
        return doc;
    });
}

Blocks DocBuilder::supPayment(const data::LedgerEntry& entry, const data::Supplier& supplier,
                              qint64 stillOwed) const {
    return i18n::inReceiptLang([&] {
        // The entry's amount is negated as in custPayment, so an entry amount of -12000 prints as
        // 12000 paid.
        const qint64 paid = -entry.amount;
        Blocks doc = _head(tr(QStringLiteral("سند صرف لمورد")));
        addRow(doc, tr(QStringLiteral("رقم السند")), entry.ref, 22, true);
        addRow(doc, tr(QStringLiteral("التاريخ")), core::fmtDateTimeMs(entry.ts), 22);
        addRow(doc, tr(QStringLiteral("المورد")), supplier.name, 22);
        addDivider(doc, true);
        addAmountLine(doc, QStringLiteral("المبلغ المدفوع  {0} {1}"), paid, _settings.currency());
        addText(doc, core::tafqeet(paid), 17);
        // stillOwed is printed as the caller passes it. Unlike the customer voucher, this one has
        // no divider before the balance and no note line.
        addRow(doc, tr(QStringLiteral("المتبقي للمورد")), core::fmtMoney(stillOwed), 22, true);
        addSpace(doc, 20);
        addRow(doc, tr(QStringLiteral("توقيع المستلم")), signatureLine(), 22);
        append(doc, _footer());
        return doc;
    });
}

Blocks DocBuilder::expenseVoucher(const data::Expense& expense) const {
    return i18n::inReceiptLang([&] {
        Blocks doc = _head(tr(QStringLiteral("سند مصروف")));
        addRow(doc, tr(QStringLiteral("التاريخ")), core::fmtDateTimeMs(expense.ts), 22);
        addRow(doc, tr(QStringLiteral("البند")), expense.category, 22, true);
        if (!expense.note.isEmpty()) addRow(doc, tr(QStringLiteral("بيان")), expense.note, 22);
        // The fromDrawer flag alone picks between the two source labels.
        addRow(doc, tr(QStringLiteral("المصدر")),
               expense.fromDrawer ? tr(QStringLiteral("من الدرج")) : tr(QStringLiteral("من خارج الدرج")), 22);
        addRow(doc, tr(QStringLiteral("بواسطة")), expense.userName, 22);
        addDivider(doc, true);
        // The expense amount prints as stored, with no negation, unlike the two payment vouchers.
        addAmountLine(doc, QStringLiteral("المبلغ  {0} {1}"), expense.amount, _settings.currency());
        addText(doc, core::tafqeet(expense.amount), 17);
        addSpace(doc, 20);
        addRow(doc, tr(QStringLiteral("توقيع")), signatureLine(), 22);
        append(doc, _footer());
        return doc;
    });
}

Blocks DocBuilder::cashMoveVoucher(const data::CashMove& move) const {
    return i18n::inReceiptLang([&] {
        // Withdrawal is the default title. Only the types "deposit" and "drop" replace it, so any
        // other type, including an empty one, prints as a withdrawal.
        QString title = tr(QStringLiteral("سحب نقدية من الدرج"));
        if (move.type == u"deposit") title = tr(QStringLiteral("إيداع نقدية في الدرج"));
        if (move.type == u"drop") title = tr(QStringLiteral("توريد من الدرج للخزنة"));
        Blocks doc = _head(title);
        addRow(doc, tr(QStringLiteral("التاريخ")), core::fmtDateTimeMs(move.ts), 22);
        addRow(doc, tr(QStringLiteral("بواسطة")), move.userName, 22);
        if (!move.note.isEmpty()) addRow(doc, tr(QStringLiteral("بيان")), move.note, 22);
        addDivider(doc, true);
        // The title says which way the money went; the amount prints without its sign.
        addAmountLine(doc, QStringLiteral("المبلغ  {0} {1}"), move.amount < 0 ? -move.amount : move.amount,
                      _settings.currency());
        // Only this voucher has no amount-in-words line, so the signature space follows the amount
        // directly.
        addSpace(doc, 20);
        addRow(doc, tr(QStringLiteral("توقيع")), signatureLine(), 22);
        append(doc, _footer());
        return doc;
    });
}

}  // namespace print
