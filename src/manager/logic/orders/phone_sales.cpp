#include "manager/logic/orders/phone_sales.h"

#include "core/bidi_text.h"
#include "core/dates.h"
#include "core/i18n.h"
#include "core/money.h"
#include "manager/logic/hub/hub.h"
#include "services/sync/vocabulary/cloud_documents.h"
#include "services/sync/vocabulary/cloud_paths.h"

#include <QPointer>

namespace manager {

using mireld::Value;
using mireld::ValueMap;

namespace {

// A sale the till answered as made, said with the till and the invoice (each isolated, so
// "01-P1-000001" reads as stored in an Arabic line): made by this send, or read from the till's
// record of an earlier one (a look for an earlier send is always that), then with the time that
// send was carried out when the till tells it (the server's time, said in the phone's). The
// till's own words when its answer names no invoice.
QString soldText(const QString& till, const CmdResult& r, bool lookedUp, const MgrData& hub) {
    const cloud::SaleAnswerDoc sold = cloud::SaleAnswerDoc::fromMap(r.data);
    if (sold.no.isEmpty()) return r.msg;
    QList<i18n::Arg> args{core::isolated(till), core::isolated(sold.no), core::fmtMoneyShort(sold.total)};
    const char* text = lookedUp ? "العربة دي اتباعت قبل كده على «{0}» — فاتورة {1} بـ {2} ج"
                                : "اتباعت على «{0}» — فاتورة {1} بـ {2} ج";
    if (r.doneAt > 0) {
        args.append(core::isolated(hub.serverTimeText(r.doneAt)));
        text = "العربة دي اتباعت قبل كده على «{0}» في {3} — فاتورة {1} بـ {2} ج";
    }
    return i18n::trf(QString::fromUtf8(text), args);
}

// Why an earlier send is still taken as one that may run however long ago the phone's clock
// says it was.
QString timeUnknownText() {
    return i18n::tr("وقت السيرفر ماوصلش دلوقتي، فالبعتة اللي فاتت لسه محسوبة إنها ممكن تتنفذ");
}

}  // namespace

PhoneSales::PhoneSales(MgrData& hub) : _hub(hub), _kept(hub, QString::fromLatin1(kFileName)) {}

QString PhoneSales::_tillName(const QString& dev) const {
    const std::optional<DeviceView> d = _hub.mirror().device(dev);
    return d ? d->name() : dev;
}

QCoro::Task<CmdResult> PhoneSales::sell(QString dev, mireld::ValueMap args) {
    QPointer<PhoneSales> self(this);
    const QString type = QString::fromLatin1(cloud::Cmd::mobileSale);
    // The memory is judged by the server's time as it is now. Not known (the look failed), nothing
    // is forgotten; and any wait below makes the time read here old, so what is remembered after
    // it is not judged.
    KeptOrders::Begun begun = co_await _kept.begin();
    if (!self) co_return CmdResult{false, MgrData::notSignedInText(), 0, {}};
    if (begun.refused) co_return *begun.refused;
    const bool timeKnown = begun.now.has_value();
    std::optional<RetryId::Sent> earlier;
    const std::function<void(RetryId&)> findEarlier = [&](RetryId& memory) { earlier = memory.earlier(type, args, begun.now); };
    const std::optional<QString> unread = co_await _kept.change(begun.shop, begun.now, findEarlier);
    if (!self) co_return CmdResult{false, MgrData::notSignedInText(), 0, {}};
    if (unread) co_return CmdResult{false, *unread, 0, {}};
    if (const std::optional<CmdResult> moved = _kept.signInChanged(begun)) co_return *moved;
    if (earlier && earlier->dev != dev) {
        const RetryId::Sent sent = *earlier;
        const CmdResult look = co_await _hub.commands().lookUp(sent.dev, type, args, sent.id);
        if (!self) co_return look;
        begun.now.reset();
        // Any answer of that till ends the earlier send's retry: it never runs a later delivery of
        // an id it answered as not done, and one it says was cut short the owner is told to
        // check, after which the cart is sold anew.
        if (look.answered) {
            const std::function<void(RetryId&)> forget = [&](RetryId& memory) { memory.forget(sent.id); };
            const std::optional<QString> notKept = co_await _kept.change(begun.shop, std::nullopt, forget);
            if (!self) co_return look;
            if (notKept) co_return CmdResult{false, *notKept, look.ms, {}};
        }
        if (!look.definite()) {
            // No answer, or one that cannot tell: the sale may have been made there.
            const QString till = core::isolated(_tillName(sent.dev));
            const QString msg =
                look.answered
                    ? i18n::trf("البيعة دي اتبعتت لـ «{0}» قبل كده واتقطعت هناك قبل ما تخلص — ممكن تكون اتباعت. "
                                "راجع «{0}» قبل ما تبيعها على جهاز تاني",
                                {till}) + u'\n' + KeptOrders::checkedThenNewText()
                    : i18n::trf("البيعة دي اتبعتت لـ «{0}» قبل كده ولسه مالهاش رد — ممكن تكون اتباعت هناك. "
                                "راجع «{0}» قبل ما تبيعها على جهاز تاني",
                                {till});
            co_return CmdResult{false, timeKnown ? msg : msg + u'\n' + timeUnknownText(), look.ms, {}, true};
        }
        if (look.ok) {
            CmdResult sold = look;
            sold.msg = soldText(_tillName(sent.dev), look, true, _hub);
            co_return sold;
        }
        // Refused there (also as a look at an order that till never took): that send sold
        // nothing, and never will, since the till answers every later delivery of its id with
        // that refusal; the cart goes where it is sent now, in the account it began in.
    }
    // Sent before to this till, the same id goes: the till answers a sale it made from its
    // record, and says so.
    CmdResult r = co_await _kept.send(begun, dev, type, args);
    if (!self) co_return r;
    if (r.ok) r.msg = soldText(_tillName(dev), r, false, _hub);
    co_return r;
}

}  // namespace manager
