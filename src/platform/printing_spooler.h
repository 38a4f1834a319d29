#pragma once
// A raw job through a print spooler's calls (the Windows spooler's order: default printer,
// open, start document, start page, write, end page, end document, close), apart from the
// spooler itself so that the order and every failure path can be tested with scripted calls.
//
// A job counts as sent only when the whole data was written and the document ended well: a
// short write or a failed end is a failed send, never a success. The printer is closed on
// every path once it was opened, also when a call throws.
#include "platform/printing.h"

#include <functional>

namespace platform {

struct SpoolerCalls {
    using Handle = void*;
    // The default printer's name, or false when there is none.
    std::function<bool(QString* name)> defaultPrinter;
    std::function<bool(const QString& name, Handle* handle)> open;
    // The job id, 0 on failure.
    std::function<quint32(Handle, const QString& docName, const QString& dataType)> startDoc;
    std::function<bool(Handle)> startPage;
    std::function<bool(Handle, const char* data, quint32 size, quint32* written)> write;
    std::function<bool(Handle)> endPage;
    std::function<bool(Handle)> endDoc;
    std::function<bool(Handle)> close;
    // The system's words for the last failure, for the console.
    std::function<QString()> lastError;
};

// Sends bytes as one "RAW" document named jobName; an empty printer means the default one.
RawSendResult spoolRaw(const SpoolerCalls& calls, const QString& printer, QByteArrayView bytes,
                       const QString& jobName);

}  // namespace platform
