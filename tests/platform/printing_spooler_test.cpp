/*
 * Tests spoolRaw against a scripted spooler instead of a real one. ScriptedSpooler builds a
 * SpoolerCalls whose functions capture the struct by pointer, append each call's name to a log in
 * order, and return what the struct's flags say. Each test compares the log, the bytes written and
 * the returned status. A SpoolerCalls from make() holds that pointer, so it must not outlive its
 * spooler.
 */
#include "platform/printing_spooler.h"

#include <gtest/gtest.h>
#include <QStringList>
#include <stdexcept>

namespace {

using platform::RawStatus;
using platform::SpoolerCalls;

// A spooler that records every call and fails the ones a case asks for.
struct ScriptedSpooler {
    QString defaultName = QStringLiteral("Counter");
    bool openOk = true;
    // The "cannot start" case sets this to 0, which spoolRaw must treat as a failed start.
    quint32 jobId = 7;
    bool writeOk = true;
    qint64 shortBy = 0;  // the write reports this many bytes fewer than it was given
    bool endDocOk = true;
    bool writeThrows = false;

    QStringList calls;
    QByteArray written;
    QString docName, dataType, openedName;
    int closes = 0;

    // The handle that open gives out is this pointer, so startDoc and close check that they
    // received the same handle.
    SpoolerCalls make() {
        SpoolerCalls c;
        c.defaultPrinter = [this](QString* name) {
            calls << "default";
            *name = defaultName;
            return !defaultName.isEmpty();
        };
        c.open = [this](const QString& name, SpoolerCalls::Handle* handle) {
            calls << "open";
            openedName = name;
            // The handle is written only on success, so a failed open leaves the caller's handle
            // as it was.
            if (openOk) *handle = this;
            return openOk;
        };
        c.startDoc = [this](SpoolerCalls::Handle h, const QString& doc, const QString& type) {
            EXPECT_EQ(h, this);
            calls << "startDoc";
            docName = doc;
            dataType = type;
            return jobId;
        };
        c.startPage = [this](SpoolerCalls::Handle) {
            calls << "startPage";
            return true;
        };
        c.write = [this](SpoolerCalls::Handle, const char* data, quint32 size, quint32* count) {
            calls << "write";
            if (writeThrows) throw std::runtime_error("spooler crashed");
            written = QByteArray(data, size);
            *count = quint32(size - shortBy);
            return writeOk;
        };
        c.endPage = [this](SpoolerCalls::Handle) {
            calls << "endPage";
            return true;
        };
        c.endDoc = [this](SpoolerCalls::Handle) {
            calls << "endDoc";
            return endDocOk;
        };
        c.close = [this](SpoolerCalls::Handle h) {
            EXPECT_EQ(h, this);
            calls << "close";
            ++closes;
            return true;
        };
        c.lastError = [] { return QStringLiteral("error 5"); };
        return c;
    }
};

const QByteArray kPulse("\x1bp\x00\x19\xfa", 5);
// The full call order for a named printer: one page holding one write, with close last.
const QStringList kWholeJob = {"open", "startDoc", "startPage", "write", "endPage", "endDoc", "close"};

TEST(SpoolRawTest, SendsTheBytesAsOneRawDocument) {
    ScriptedSpooler spooler;
    const auto result = platform::spoolRaw(spooler.make(), "Receipt 80", kPulse, "Tovra drawer");
    EXPECT_EQ(result.status, RawStatus::Sent);
    EXPECT_EQ(result.printer, "Receipt 80");
    EXPECT_EQ(spooler.calls, kWholeJob);
    EXPECT_EQ(spooler.openedName, "Receipt 80");
    EXPECT_EQ(spooler.written, kPulse);
    EXPECT_EQ(spooler.docName, "Tovra drawer");
    EXPECT_EQ(spooler.dataType, "RAW");
}

TEST(SpoolRawTest, EmptyNameUsesTheDefaultPrinter) {
    ScriptedSpooler spooler;
    const auto result = platform::spoolRaw(spooler.make(), "", kPulse, "Tovra drawer");
    EXPECT_EQ(result.status, RawStatus::Sent);
    EXPECT_EQ(result.printer, "Counter");
    EXPECT_EQ(spooler.openedName, "Counter");
    // An empty name adds one "default" call in front of the whole job, and the result reports the
    // name that call supplied.
    EXPECT_EQ(spooler.calls, QStringList{"default"} + kWholeJob);
}

// Each failure ends the job with its own status, calls nothing after the point where it
// stops, and closes the printer whenever it was opened. A short write and a failed end are
// failures: the drawer may not have had its whole command.
TEST(SpoolRawTest, FailuresGiveTheirStatusAndCloseThePrinter) {
    struct Case {
        const char* name;
        void (*script)(ScriptedSpooler&);
        RawStatus status;
        QStringList calls;
    };
    const Case cases[] = {
        {"no default printer",
         [](ScriptedSpooler& s) { s.defaultName.clear(); },
         RawStatus::NoDefaultPrinter,
         {"default"}},
        {"cannot open",
         [](ScriptedSpooler& s) { s.openOk = false; },
         RawStatus::OpenFailed,
         {"default", "open"}},
        {"cannot start",
         [](ScriptedSpooler& s) { s.jobId = 0; },
         RawStatus::StartFailed,
         {"default", "open", "startDoc", "close"}},
        {"write refused", [](ScriptedSpooler& s) { s.writeOk = false; }, RawStatus::WriteFailed,
         QStringList{"default"} + kWholeJob},
        {"short write", [](ScriptedSpooler& s) { s.shortBy = 2; }, RawStatus::WriteFailed,
         QStringList{"default"} + kWholeJob},
        {"end of document failed", [](ScriptedSpooler& s) { s.endDocOk = false; }, RawStatus::WriteFailed,
         QStringList{"default"} + kWholeJob},
    };
    // Every case passes an empty name, so each expected log begins with "default". In "cannot
    // start", close follows startDoc directly with no page calls. A refused write, a short write
    // and a failed endDoc still run the whole sequence through close.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSpooler spooler;
        c.script(spooler);
        const auto result = platform::spoolRaw(spooler.make(), "", kPulse, "Tovra drawer");
        EXPECT_EQ(result.status, c.status);
        EXPECT_FALSE(result.ok());
        EXPECT_FALSE(result.detail.isEmpty());
        EXPECT_EQ(spooler.calls, c.calls);
        // Exactly one close is expected when open ran and succeeded. In "cannot open" the log
        // contains open but closes is 0; in "cannot start" closes is 1.
        EXPECT_EQ(spooler.closes, c.calls.contains("open") && c.status != RawStatus::OpenFailed ? 1 : 0);
    }
}

TEST(SpoolRawTest, ThrowingSpoolerStillClosesThePrinter) {
    ScriptedSpooler spooler;
    spooler.writeThrows = true;
    EXPECT_THROW(platform::spoolRaw(spooler.make(), "Receipt 80", kPulse, "Tovra drawer"),
                 std::runtime_error);
    // The exception from write leaves spoolRaw unchanged, yet close has already run exactly once.
    EXPECT_EQ(spooler.closes, 1);
}

}  // namespace
