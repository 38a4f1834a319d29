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
// send was carried out when the till tells it. The till's own words when its answer names no
// invoice.
QString soldText(const QString& till, const CmdResult& r, bool lookedUp) {
    const cloud::SaleAnswerDoc sold = cloud::SaleAnswerDoc::fromMap(r.data);
    if (sold.no.isEmpty()) return r.msg;
    QList<i18n::Arg> args{core::isolated(till), core::isolated(sold.no), core::fmtMoneyShort(sold.total)};
    const char* text = lookedUp ? "العربة دي اتباعت قبل كده على «{0}» — فاتورة {1} بـ {2} ج"
                                : "اتباعت على «{0}» — فاتورة {1} بـ {2} ج";
    if (r.doneAt > 0) {
        args.append(core::isolated(core::fmtDateTimeMs(r.doneAt)));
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
    if (!_hub.client()) co_return CmdResult{false, MgrData::notSignedInText(), 0, {}};
    QPointer<PhoneSales> self(this);
    const QString type = QString::fromLatin1(cloud::Cmd::mobileSale);
    // The memory is judged by the server's time as it is now: the phone's clock may have moved
    // since the server last answered. Not known (the look failed), nothing is forgotten; and any
    // wait below makes the time read here old, so what is remembered after it is not judged.
    std::optional<qint64> now = co_await _hub.askServerTime();
    if (!self || !_hub.client()) co_return CmdResult{false, MgrData::notSignedInText(), 0, {}};
    const bool timeKnown = now.has_value();
    const std::optional<RetryId::Sent> earlier = _kept.recall(now).earlier(type, args, now);
    if (earlier && earlier->dev != dev) {
        const RetryId::Sent sent = *earlier;
        const CmdResult look = co_await _hub.commands().lookUp(sent.dev, type, args, sent.id);
        if (!self) co_return look;
        now.reset();
        if (!look.definite()) {
            // No answer, or one that cannot tell: the sale may have been made there.
            const QString till = core::isolated(_tillName(sent.dev));
            const QString msg =
                look.answered
                    ? i18n::trf("البيعة دي اتبعتت لـ «{0}» قبل كده واتقطعت هناك قبل ما تخلص — ممكن تكون اتباعت. "
                                "راجع «{0}» قبل ما تبيعها على جهاز تاني",
                                {till})
                    : i18n::trf("البيعة دي اتبعتت لـ «{0}» قبل كده ولسه مالهاش رد — ممكن تكون اتباعت هناك. "
                                "راجع «{0}» قبل ما تبيعها على جهاز تاني",
                                {till});
            co_return CmdResult{false, timeKnown ? msg : msg + u'\n' + timeUnknownText(), look.ms, {}, true};
        }
        _kept.memory().answered(sent.id, true);
        _kept.keep(now);
        if (look.ok) {
            CmdResult sold = look;
            sold.msg = soldText(_tillName(sent.dev), look, true);
            co_return sold;
        }
        // Refused there (also as a look at an order that till never took): that send sold
        // nothing, and the cart goes where it is sent now.
    }
    // Sent before to this till, the same id goes: the till answers a sale it made from its
    // record, and says so.
    const QString id = _kept.memory().idFor(dev, type, args, now);
    _kept.keep(now);
    CmdResult r = co_await _hub.commands().send(dev, type, args, 25, id);
    if (!self) co_return r;
    // The session may have ended meanwhile: the send is dated by its write's answer, and the
    // memory kept unjudged until the server's time is read again.
    if (r.definite()) _kept.memory().answered(id, true);
    else _kept.memory().stamped(id, r.writtenAt);
    _kept.keep(std::nullopt);
    if (r.ok) r.msg = soldText(_tillName(dev), r, false);
    co_return r;
}

}  // namespace manager
