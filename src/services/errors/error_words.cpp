/*
 * Puts failures into the person's words through errorWords, which tests the exception's type in a
 * fixed order. A refusal or cloud error keeps its own text, an IoError or I/O-coded database error
 * goes to storageProblem, a network error becomes an offline sentence, and anything else a pointer
 * to the log. storedPostingWords wraps such words into the stored-but-incomplete sentence, and
 * errorSentence raises the first character of errorWords' result.
 */
#include "services/errors/error_words.h"

#include "core/bidi_text.h"
#include "core/i18n.h"
#include "data/sale.h"
#include "mireld/errors.h"
#include "platform/file_system.h"
#include "services/errors/engine_error.h"
#include "services/errors/fb_exception.h"

#include <QDebug>
#include <QDir>

namespace services {

namespace {

// Without a path: the database's own files are the ones a storage failure of the engine met.
QString withoutPath(platform::IoErrorKind kind) {
    // Other and None fall out of the switch to the generic disk wording below, so a kind without
    // its own sentence still reads as a disk error.
    switch (kind) {
        case platform::IoErrorKind::DiskFull:
            return i18n::tr(QStringLiteral("الديسك مليان"));
        case platform::IoErrorKind::AccessDenied:
            return i18n::tr(QStringLiteral("مفيش صلاحية كتابة على الديسك"));
        case platform::IoErrorKind::FileInUse:
            return i18n::tr(QStringLiteral("ملف البيانات مفتوح في برنامج تاني"));
        case platform::IoErrorKind::NotFound:
            return i18n::tr(QStringLiteral("ملف البيانات مش موجود"));
        case platform::IoErrorKind::Other:
        case platform::IoErrorKind::None:
            break;
    }
    return i18n::tr(QStringLiteral("الديسك رجّع خطأ"));
}

QString withPath(platform::IoErrorKind kind, const QString& path) {
    // The path gets native separators and is isolated, so a left-to-right path inside a
    // right-to-left sentence keeps its own direction.
    const QString shown = core::isolated(QDir::toNativeSeparators(path));
    switch (kind) {
        case platform::IoErrorKind::DiskFull:
            return i18n::trf(QStringLiteral("الديسك اللي عليه {0} مليان"), {shown});
        case platform::IoErrorKind::AccessDenied:
            return i18n::trf(QStringLiteral("مفيش صلاحية كتابة على {0}"), {shown});
        case platform::IoErrorKind::FileInUse:
            return i18n::trf(QStringLiteral("{0} مفتوح في برنامج تاني"), {shown});
        case platform::IoErrorKind::NotFound:
            return i18n::trf(QStringLiteral("{0} مش موجود"), {shown});
        case platform::IoErrorKind::Other:
        case platform::IoErrorKind::None:
            break;
    }
    return i18n::trf(QStringLiteral("الديسك رجّع خطأ عند {0}"), {shown});
}

}  // namespace

QString storageProblem(platform::IoErrorKind kind, const QString& path) {
    return path.isEmpty() ? withoutPath(kind) : withPath(kind, path);
}

QString errorWords(const std::exception& e) {
    // EngineError and FbException are checked before the warning, so their words, which already
    // carry the message, are not logged; every later branch logs the raw what() first.
    if (const auto* refused = dynamic_cast<const services::EngineError*>(&e)) return refused->message();
    if (const auto* cloud = dynamic_cast<const cloud::FbException*>(&e)) return cloud->forUser();
    qWarning().noquote() << "shown to the user in words:" << QString::fromUtf8(e.what());
    if (const auto* io = dynamic_cast<const platform::IoError*>(&e)) return storageProblem(io->kind(), io->path());
    // Only a database error with code kErrIo is a storage failure, worded without a path; any
    // other database error falls through to the generic sentence.
    if (const auto* db = dynamic_cast<const mireld::DatabaseException*>(&e);
        db && db->code() == mireld::DatabaseException::kErrIo)
        return storageProblem(db->ioKind());
    if (dynamic_cast<const cloud::FbNetworkError*>(&e))
        return i18n::tr(QStringLiteral("مفيش اتصال بالإنترنت"));
    return i18n::tr(QStringLiteral("حصلت مشكلة مش متوقعة، تفاصيلها اتكتبت في سجل البرنامج"));
}

QString storedPostingWords(const PostingIncomplete& e) {
    // A posting that carries no sale passes an empty number, which picks the sentence without an
    // invoice.
    return storedPostingWords(errorWords(e), e.sale() ? e.sale()->no : QString());
}

QString storedPostingWords(const QString& trouble, const QString& invoiceNo) {
    // The journal finishes the posting before the next one is taken (or refuses that one with
    // the reason while the disk still refuses): that is when it completes, not at a restart.
    if (invoiceNo.isEmpty())
        return i18n::trf(
            QStringLiteral("اتسجلت ولسه ما اكتملتش ({0}): هتكمل لوحدها مع العملية الجاية لما الديسك "
                           "يشتغل، متدخلهاش تاني"),
            {trouble});
    return i18n::trf(
        QStringLiteral("الفاتورة {0} اتسجلت ولسه ما اكتملتش ({1}): هتكمل لوحدها مع العملية الجاية لما "
                       "الديسك يشتغل، متدخلهاش تاني"),
        {core::isolated(invoiceNo), trouble});
}

QString errorSentence(const std::exception& e) {
    QString words = errorWords(e);
    // An empty result is left as it is, since it has no first character to raise.
    if (!words.isEmpty()) words[0] = words[0].toUpper();
    return words;
}

}  // namespace services
