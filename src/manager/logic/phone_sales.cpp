#include "manager/logic/phone_sales.h"

#include "core/bidi_text.h"
#include "core/i18n.h"
#include "core/money.h"
#include "manager/logic/hub.h"
#include "manager/logic/json_file.h"
#include "services/sync/cloud_documents.h"
#include "services/sync/cloud_paths.h"

#include <QPointer>

namespace manager {

using mireld::Value;
using mireld::ValueMap;

namespace {

// A sale the till answered as made, said with the till and the invoice (each isolated, so
// "01-P1-000001" reads as stored in an Arabic line); the till's own words when its answer names
// no invoice.
QString soldText(const char* text, const QString& till, const CmdResult& r) {
    const cloud::SaleAnswerDoc sold = cloud::SaleAnswerDoc::fromMap(r.data);
    if (sold.no.isEmpty()) return r.msg;
    return i18n::trf(text, {core::isolated(till), core::isolated(sold.no), core::fmtMoneyShort(sold.total)});
}

constexpr auto kSoldBefore = "العربة دي اتباعت قبل كده على «{0}» — فاتورة {1} بـ {2} ج";

}  // namespace

PhoneSales::PhoneSales(MgrData& hub) : _hub(hub), _retry(hub.clock()) {}

QString PhoneSales::_tillName(const QString& dev) const {
    const std::optional<DeviceView> d = _hub.mirror().device(dev);
    return d ? d->name() : dev;
}

void PhoneSales::_recall() {
    const QString shop = _hub.shop();
    if (_recalled && shop == _shop) return;
    _shop = shop;
    _recalled = true;
    const QString path = _hub.filePath(QString::fromLatin1(kFileName));
    const std::optional<Value> kept = path.isEmpty() ? std::nullopt : readJsonFile(path);
    _retry.load(kept ? asMap(*kept).value(shop) : Value(), _hub.serverNow());
}

void PhoneSales::_keep() {
    const QString path = _hub.filePath(QString::fromLatin1(kFileName));
    if (path.isEmpty()) return;
    const qint64 now = _hub.serverNow();
    ValueMap all;
    if (const std::optional<Value> kept = readJsonFile(path)) {
        // Another account's sends are kept while they may still run, as this one's are.
        RetryId other(_hub.clock());
        for (const auto& e : asMap(*kept)) {
            if (e.key == _shop) continue;
            other.load(e.value, now);
            const Value still = other.toValue(now);
            if (!still.asList().isEmpty()) all.insert(e.key, still);
        }
    }
    const Value mine = _retry.toValue(now);
    if (!mine.asList().isEmpty()) all.insert(_shop, mine);
    writeJsonFile(path, Value(all));
}

QCoro::Task<CmdResult> PhoneSales::sell(QString dev, mireld::ValueMap args) {
    if (!_hub.client()) co_return CmdResult{false, MgrData::notSignedInText(), 0, {}};
    QPointer<PhoneSales> self(this);
    const QString type = QString::fromLatin1(cloud::Cmd::mobileSale);
    // The memory is judged by the server's time as it is now: the phone's clock may have moved
    // since the server last answered.
    co_await _hub.askServerTime();
    if (!self || !_hub.client()) co_return CmdResult{false, MgrData::notSignedInText(), 0, {}};
    _recall();
    const std::optional<RetryId::Sent> earlier = _retry.earlier(type, args, _hub.serverNow());
    if (earlier && earlier->dev != dev) {
        const RetryId::Sent sent = *earlier;
        const CmdResult look = co_await _hub.commands().lookUp(sent.dev, type, args, sent.id);
        if (!self) co_return look;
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
            co_return CmdResult{false, msg, look.ms, {}, true};
        }
        _retry.answered(sent.id, true);
        _keep();
        if (look.ok) {
            CmdResult sold = look;
            sold.msg = soldText(kSoldBefore, _tillName(sent.dev), look);
            co_return sold;
        }
        // Refused there (also as a look at an order that till never took): that send sold
        // nothing, and the cart goes where it is sent now.
    }
    // Sent before to this till: its answer is that earlier send's sale.
    const bool resent = earlier && earlier->dev == dev;
    const QString id = _retry.idFor(dev, type, args, _hub.serverNow());
    _keep();
    CmdResult r = co_await _hub.commands().send(dev, type, args, 25, id);
    if (!self) co_return r;
    if (r.definite()) _retry.answered(id, true);
    else _retry.stamped(id, r.writtenAt);
    _keep();
    if (r.ok) r.msg = soldText(resent ? kSoldBefore : "اتباعت على «{0}» — فاتورة {1} بـ {2} ج", _tillName(dev), r);
    co_return r;
}

}  // namespace manager
