// A start whose recovery the disk refused, or a posting whose apply it refused: the shop goes
// on, and postings wait until what is pending completes.
#include "core/i18n.h"
#include "mireld/errors.h"
#include "platform/clock.h"
#include "services/errors/engine_error.h"
#include "services/posting/posting_journal.h"

#include <QDebug>

namespace services {

bool PostingJournal::_recover() {
    try {
        recoverPending();
        _stall.reset();
        return true;
    } catch (const mireld::DatabaseException& e) {
        // Only the disk's refusals wait: anything else may be a record that cannot be read,
        // and the shop must not sell over effects nobody knows.
        if (e.ioKind() == platform::IoErrorKind::None) throw;
        qWarning().noquote() << "recovery: postings stay pending until the disk takes them -" << e.what();
        _stall = Stall{e.ioKind(), _clock.nowMs()};
        return false;
    }
}

bool PostingJournal::retryRecovery() {
    if (!_stall) return true;
    if (!_recover()) return false;
    _settled();
    _tryPruneGuards();
    return true;
}

void PostingJournal::_tryPruneGuards() {
    try {
        _pruneGuards();
    } catch (const std::exception& e) {
        // Only tidying of what the main database keeps (a full disk refuses its append): the
        // marks stay until a later start prunes them, and the shop opens all the same.
        qWarning().noquote() << "recovery: guards not pruned, tried again at the next start -" << e.what();
    }
}

QString PostingJournal::recoveryProblem() const {
    if (!_stall) return {};
    QString reason;
    switch (_stall->kind) {
        case platform::IoErrorKind::DiskFull:
            reason = i18n::tr(QStringLiteral("الديسك مليان"));
            break;
        case platform::IoErrorKind::AccessDenied:
            reason = i18n::tr(QStringLiteral("مفيش صلاحية كتابة على الديسك"));
            break;
        case platform::IoErrorKind::FileInUse:
            reason = i18n::tr(QStringLiteral("ملف البيانات مفتوح في برنامج تاني"));
            break;
        case platform::IoErrorKind::NotFound:
            reason = i18n::tr(QStringLiteral("ملف البيانات مش موجود"));
            break;
        case platform::IoErrorKind::Other:
        case platform::IoErrorKind::None:
            reason = i18n::tr(QStringLiteral("الكتابة على الديسك فشلت"));
            break;
    }
    return i18n::trf(
        QStringLiteral("{0}: فيه عملية محفوظة لسه ما اكتملتش، ومفيش بيع جديد لحد ما تكمل. صلّح ده وجرّب تاني"),
        {reason});
}

void PostingJournal::requireRecovered() {
    if (!_stall) return;
    const qint64 now = _clock.nowMs();
    if (now - _stall->triedAt >= kRecoveryRetryMs && retryRecovery()) return;
    throw EngineError(recoveryProblem());
}

}  // namespace services
