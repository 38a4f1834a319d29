#include "manager/phone_sales.h"

#include "core/bidi_text.h"
#include "core/i18n.h"
#include "core/money.h"
#include "manager/hub.h"
#include "services/sync/cloud_paths.h"

#include <QPointer>

namespace manager {

namespace {

// A sale the till answered as made, said with the till and the invoice (each isolated, so
// "01-P1-000001" reads as stored in an Arabic line); the till's own words when its answer names
// no invoice.
QString soldText(const char* text, const QString& till, const CmdResult& r) {
    const QString no = asStr(r.data.value(u"no"));
    if (no.isEmpty()) return r.msg;
    return i18n::trf(
        text, {core::isolated(till), core::isolated(no), core::fmtMoneyShort(asInt(r.data.value(u"total")))});
}

}  // namespace

PhoneSales::PhoneSales(MgrData& hub) : _hub(hub), _retry(hub.clock()) {}

QString PhoneSales::_tillName(const QString& dev) const {
    const std::optional<DeviceView> d = _hub.mirror().device(dev);
    return d ? d->name() : dev;
}

QCoro::Task<CmdResult> PhoneSales::sell(QString dev, mireld::ValueMap args) {
    QPointer<PhoneSales> self(this);
    const QString type = QString::fromLatin1(cloud::Cmd::mobileSale);
    if (const std::optional<RetryId::Sent> earlier = _retry.elsewhere(dev, type, args)) {
        const RetryId::Sent sent = *earlier;
        const CmdResult look = co_await _hub.commands().lookUp(sent.dev, type, args, sent.id);
        if (!self) co_return look;
        if (!look.answered) {
            const QString msg = i18n::trf(
                "البيعة دي اتبعتت لـ «{0}» قبل كده ولسه مالهاش رد — ممكن تكون اتباعت هناك. "
                "راجع «{0}» قبل ما تبيعها على جهاز تاني",
                {core::isolated(_tillName(sent.dev))});
            co_return CmdResult{false, msg, look.ms, {}, true};
        }
        _retry.answered(sent.id, true);
        if (look.ok) {
            CmdResult sold = look;
            sold.msg = soldText("العربة دي اتباعت قبل كده على «{0}» — فاتورة {1} بـ {2} ج",
                                _tillName(sent.dev), look);
            co_return sold;
        }
        // Refused there (also as a look at an order that till never took): that send sold
        // nothing, and the cart goes where it is sent now.
    }
    const QString id = _retry.idFor(dev, type, args);
    CmdResult r = co_await _hub.commands().send(dev, type, args, 25, id);
    if (!self) co_return r;
    _retry.answered(id, r.answered);
    if (r.ok) r.msg = soldText("اتباعت على «{0}» — فاتورة {1} بـ {2} ج", _tillName(dev), r);
    co_return r;
}

}  // namespace manager
