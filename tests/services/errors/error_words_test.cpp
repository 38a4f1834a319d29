// Every failure a person is told about, in words: refusals as they are, storage failures by
// their kind and place, anything else a short sentence with the raw text left to the log.
#include "services/errors/error_words.h"

#include "core/bidi_text.h"
#include "core/i18n.h"
#include "mireld/errors.h"
#include "platform/file_system.h"
#include "services/errors/engine_error.h"
#include "services/errors/fb_exception.h"

#include <gtest/gtest.h>

#include <QDebug>
#include <functional>
#include <memory>

namespace {

using platform::IoErrorKind;

// The language is reset to Arabic before and after each test, so a test that switches to English
// leaves no trace in the next one.
class ErrorWordsTest : public ::testing::Test {
  protected:
    void SetUp() override { i18n::setAppLang(QStringLiteral("ar")); }
    void TearDown() override { i18n::setAppLang(QStringLiteral("ar")); }
};

// Every path-bearing case uses this one path, and the expected words show it wrapped by
// core::isolated.
const QString kPath = QStringLiteral("/media/usb/tovra_2026-12-16_0930");

// The operation, number and system text given here never reach the expected words; only the kind
// and kPath shape them.
std::shared_ptr<std::exception> ioError(IoErrorKind kind) {
    return std::make_shared<platform::IoError>(QStringLiteral("append"), kPath, 5, QStringLiteral("Input/output error"),
                                               kind);
}

// The raw text names a file, yet the expected database words carry no path, so the raw text must
// never show through.
std::shared_ptr<std::exception> dbError(IoErrorKind kind) {
    return std::make_shared<mireld::DatabaseException>(mireld::DatabaseException::kErrIo,
                                                       QStringLiteral("append /data/main.db: raw words"), kind);
}

// Each case holds a label, a builder for the failure, and the words expected in Arabic and in
// English.
struct Case {
    const char* name;
    std::function<std::shared_ptr<std::exception>()> make;
    QString ar;
    QString en;
};

TEST_F(ErrorWordsTest, EachKindOfTroubleInBothLanguages) {
    const QString at = core::isolated(kPath);
    const QString unexpectedAr = QStringLiteral("حصلت مشكلة مش متوقعة، تفاصيلها اتكتبت في سجل البرنامج");
    const QString unexpectedEn = QStringLiteral("an unexpected problem occurred; its details are in the program's log");
    const Case cases[] = {
        {"disk full at a path", [] { return ioError(IoErrorKind::DiskFull); },
         QStringLiteral("الديسك اللي عليه ") + at + QStringLiteral(" مليان"), QStringLiteral("the disk holding ") + at + QStringLiteral(" is full")},
        {"denied at a path", [] { return ioError(IoErrorKind::AccessDenied); },
         QStringLiteral("مفيش صلاحية كتابة على ") + at, QStringLiteral("no permission to write to ") + at},
        {"held at a path", [] { return ioError(IoErrorKind::FileInUse); },
         at + QStringLiteral(" مفتوح في برنامج تاني"), at + QStringLiteral(" is open in another program")},
        {"gone at a path", [] { return ioError(IoErrorKind::NotFound); },
         at + QStringLiteral(" مش موجود"), at + QStringLiteral(" is missing")},
        {"other at a path", [] { return ioError(IoErrorKind::Other); },
         QStringLiteral("الديسك رجّع خطأ عند ") + at, QStringLiteral("the disk reported an error at ") + at},
        {"database: disk full", [] { return dbError(IoErrorKind::DiskFull); },
         QStringLiteral("الديسك مليان"), QStringLiteral("the disk is full")},
        {"database: denied", [] { return dbError(IoErrorKind::AccessDenied); },
         QStringLiteral("مفيش صلاحية كتابة على الديسك"), QStringLiteral("no permission to write to the disk")},
        {"database: held", [] { return dbError(IoErrorKind::FileInUse); },
         QStringLiteral("ملف البيانات مفتوح في برنامج تاني"), QStringLiteral("the data file is open in another program")},
        {"database: gone", [] { return dbError(IoErrorKind::NotFound); },
         QStringLiteral("ملف البيانات مش موجود"), QStringLiteral("the data file is missing")},
        {"database: other", [] { return dbError(IoErrorKind::Other); },
         QStringLiteral("الديسك رجّع خطأ"), QStringLiteral("the disk reported an error")},
        {"engine refusal", [] { return std::make_shared<services::EngineError>(QStringLiteral("الكمية مش كفاية")); },
         QStringLiteral("الكمية مش كفاية"), QStringLiteral("الكمية مش كفاية")},
        {"cloud's own words", [] { return std::make_shared<cloud::FbException>(403, QStringLiteral("مفيش صلاحية")); },
         QStringLiteral("مفيش صلاحية"), QStringLiteral("مفيش صلاحية")},
        {"offline", [] { return std::make_shared<cloud::FbNetworkError>(cloud::FbNetworkError::Kind::Timeout); },
         QStringLiteral("مفيش اتصال بالإنترنت"), QStringLiteral("No internet connection")},
        {"database closed", [] {
             // This is a database failure of a kind other than kErrIo, and the expected words for
             // it are the generic unexpected-problem sentence, not storage words.
             return std::make_shared<mireld::DatabaseException>(mireld::DatabaseException::kErrDatabaseClosed,
                                                                QStringLiteral("database closed"));
         }, unexpectedAr, unexpectedEn},
        {"anything else", [] { return std::make_shared<std::runtime_error>("lineGross: the amount does not fit"); },
         unexpectedAr, unexpectedEn},
    };
    // Each failure is built once and then worded in both languages, so the two results come from
    // the same object.
    for (const Case& c : cases) {
        const auto e = c.make();
        i18n::setAppLang(QStringLiteral("ar"));
        EXPECT_EQ(services::errorWords(*e), c.ar) << c.name;
        i18n::setAppLang(QStringLiteral("en"));
        EXPECT_EQ(services::errorWords(*e), c.en) << c.name;
        // Standing alone, a sentence starts with a capital.
        QString sentence = c.en;
        // errorSentence is expected to give the English words with the first letter raised, e.g.
        // "the disk is full" becomes "The disk is full". A case whose English starts with Arabic
        // letters is left unchanged by toUpper.
        sentence[0] = sentence[0].toUpper();
        EXPECT_EQ(services::errorSentence(*e), sentence) << c.name;
    }
}

// The kind alone, as a backup reports it; a failure without a kind reads as the disk's error.
TEST_F(ErrorWordsTest, AKindAloneIsWordedAndNoneReadsAsOther) {
    // The kind alone gives the same words as the database cases, with no place attached.
    EXPECT_EQ(services::storageProblem(IoErrorKind::DiskFull), QStringLiteral("الديسك مليان"));
    // A missing kind is worded like IoErrorKind::Other.
    EXPECT_EQ(services::storageProblem(IoErrorKind::None), QStringLiteral("الديسك رجّع خطأ"));
    // Given a path, the words append it isolated, matching the path-bearing "other" case.
    EXPECT_EQ(services::storageProblem(IoErrorKind::None, kPath),
              QStringLiteral("الديسك رجّع خطأ عند ") + core::isolated(kPath));
}

// This list gathers every message sent to the handler below, and it is global because a plain
// function pointer can carry no state.
QStringList gLogged;
void keep(QtMsgType, const QMessageLogContext&, const QString& message) { gLogged.append(message); }

// What the words leave out is written to the console, so whoever mends it can read it.
TEST_F(ErrorWordsTest, TheRawTextGoesToTheLogOnly) {
    // The list is cleared first, so only messages from this test are counted.
    gLogged.clear();
    // Between this line and the restore, every Qt log message goes to gLogged; the previous
    // handler is put back so later tests log as before.
    const QtMessageHandler previous = qInstallMessageHandler(keep);
    const QString shown = services::errorWords(std::runtime_error("lineGross: the amount does not fit"));
    const QString refusal = services::errorWords(services::EngineError(QStringLiteral("الكمية مش كفاية")));
    qInstallMessageHandler(previous);
    EXPECT_FALSE(shown.contains(QStringLiteral("lineGross")));
    EXPECT_EQ(refusal, QStringLiteral("الكمية مش كفاية"));
    // Exactly one message is expected: the runtime_error's text is logged and the engine refusal's
    // is not.
    ASSERT_EQ(gLogged.size(), 1) << "a refusal is the person's own business, not the log's";
    // Only the end of the logged line is checked, so any prefix the logger adds is allowed.
    EXPECT_TRUE(gLogged[0].endsWith(QStringLiteral("lineGross: the amount does not fit"))) << gLogged[0].toStdString();
}

}  // namespace
