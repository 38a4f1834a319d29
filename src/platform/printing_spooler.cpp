#include "platform/printing_spooler.h"

#include <limits>

namespace platform {

RawSendResult spoolRaw(const SpoolerCalls& calls, const QString& printer, QByteArrayView bytes,
                       const QString& jobName) {
    RawSendResult result;
    result.printer = printer;
    auto fail = [&](RawStatus status) {
        result.status = status;
        if (calls.lastError) result.detail = calls.lastError();
        return result;
    };
    if (result.printer.isEmpty()) {
        QString name;
        if (!calls.defaultPrinter(&name) || name.isEmpty()) return fail(RawStatus::NoDefaultPrinter);
        result.printer = name;
    }
    if (bytes.size() > qsizetype(std::numeric_limits<quint32>::max())) return fail(RawStatus::WriteFailed);

    SpoolerCalls::Handle handle = nullptr;
    if (!calls.open(result.printer, &handle)) return fail(RawStatus::OpenFailed);
    // Closes the printer on every way out, a throwing call included.
    struct Closer {
        const SpoolerCalls& calls;
        SpoolerCalls::Handle handle;
        ~Closer() { calls.close(handle); }
    } closer{calls, handle};

    if (calls.startDoc(handle, jobName, QStringLiteral("RAW")) == 0) return fail(RawStatus::StartFailed);
    calls.startPage(handle);
    quint32 written = 0;
    const bool wrote = calls.write(handle, bytes.data(), quint32(bytes.size()), &written);
    // A short write left part of the command unsent: the printer may act on half of it.
    const bool whole = wrote && written == quint32(bytes.size());
    QString writeError;
    if (!whole && calls.lastError) writeError = calls.lastError();
    calls.endPage(handle);
    // The job is only handed to the printer when its document ends.
    const bool ended = calls.endDoc(handle);
    if (!whole || !ended) {
        fail(RawStatus::WriteFailed);
        if (!writeError.isEmpty()) result.detail = writeError;
        if (!whole && wrote)
            result.detail = QStringLiteral("wrote %1 of %2 bytes").arg(written).arg(bytes.size());
        return result;
    }
    return result;
}

}  // namespace platform
