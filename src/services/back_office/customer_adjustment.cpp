/*
 * Decides who may confirm a customer adjustment and posts it through the engine. The checks run in
 * order before the engine is called: a zero amount, then the signed-in user's own PIN without the
 * right, then the approver as Auth holds them now. Engine errors become Refused, except
 * PostingIncomplete, which becomes Stored.
 */
#include "services/back_office/customer_adjustment.h"

#include "core/i18n.h"
#include "services/errors/error_words.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"

#include <QDebug>
#include <exception>

namespace services {

namespace {

const QString kRight = perm::kCustomers;

AdjustmentResult refused(const QString& message) {
    return AdjustmentResult{AdjustmentResult::Kind::Refused, message};
}

}  // namespace

CustomerAdjustment::CustomerAdjustment(const Auth& auth, Engine& engine) : _auth(auth), _engine(engine) {}

CustomerAdjustment::Confirmation CustomerAdjustment::confirmation() const {
    // A holder of the right may confirm with their own PIN; anyone else must ask another user.
    return _auth.can(kRight) ? Confirmation::OwnPin : Confirmation::AnotherUser;
}

AdjustmentResult CustomerAdjustment::adjust(const data::Customer& customer, qint64 amount,
                                            const data::AppUser& approver) {
    if (amount == 0) return refused(i18n::tr(QStringLiteral("المبلغ لازم يكون أكبر من صفر")));
    // The approver as the users service holds it now, not as the dialog last saw it.
    const std::optional<data::AppUser> held = _auth.user(approver.id);
    // Only the signed-in user's own PIN is caught here; another holder's PIN goes on to the next
    // check.
    const bool ownPin = _auth.current() && _auth.current()->id == approver.id;
    if (ownPin && confirmation() != Confirmation::OwnPin)
        return refused(i18n::tr(QStringLiteral("الموافقة لازم تكون من مستخدم تاني")));
    if (!held || !held->active || !held->can(kRight))
        return refused(i18n::trf(QStringLiteral("مفيش صلاحية ({0})"), {kRight}));
    try {
        _engine.adjustCustomerBalance(customer, amount, _auth.actor());
    } catch (const EngineError& e) {
        return refused(e.message());
    } catch (const PostingIncomplete& e) {
        qWarning().noquote() << "Customer adjustment stored, its balance waits:" << e.what();
        return AdjustmentResult{AdjustmentResult::Kind::Stored, storedPostingWords(e)};
    } catch (const std::exception& e) {
        qWarning().noquote() << "Customer adjustment:" << e.what();
        return refused(i18n::trf(QStringLiteral("ماتحفظش: {0}"), {errorWords(e)}));
    }
    return AdjustmentResult{};
}

}  // namespace services
