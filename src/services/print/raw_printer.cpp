/*
 * Sends raw command bytes through the platform's printing singleton and turns a failed result
 * status into a translated reason. openDrawer is send with the drawer pulse.
 */
#include "services/print/raw_printer.h"

#include "core/i18n.h"
#include "platform/printing.h"

#include <QDebug>
#include <exception>

namespace print {

namespace {

const QString kJobName = QStringLiteral("Tovra drawer");

QString sendFailed() {
    return i18n::tr(QStringLiteral("فشل إرسال الأمر للطابعة"));
}

}  // namespace

QByteArray RawPrinter::drawerPulse() {
    // Built from a brace list rather than a string literal, so sizeof gives exactly the 5 bytes,
    // with no terminator.
    static const char pulse[] = {27, 112, 0, 25, char(250)};
    return QByteArray(pulse, sizeof pulse);
}

std::optional<QString> RawPrinter::send(const QString& printerName, const QByteArray& bytes) noexcept {
    try {
        const platform::RawSendResult result =
            platform::Printing::instance().sendRaw(printerName, bytes, kJobName);
        if (result.ok()) return std::nullopt;
        // A failing result may name the printer that was actually tried, for example the default
        // printer when the name was empty. The messages use that name when there is one.
        const QString printer = result.printer.isEmpty() ? printerName : result.printer;
        QString reason;
        switch (result.status) {
            case platform::RawStatus::NoDefaultPrinter:
                reason = i18n::tr(QStringLiteral("مفيش طابعة افتراضية"));
                break;
            case platform::RawStatus::OpenFailed:
                reason = i18n::trf(QStringLiteral("تعذر فتح الطابعة \"{0}\""), {printer});
                break;
            case platform::RawStatus::NoAnswer:
                reason = i18n::tr(QStringLiteral("الطابعة مردتش"));
                break;
            case platform::RawStatus::StartFailed:
                reason = i18n::tr(QStringLiteral("تعذر بدء المهمة الخام"));
                break;
            // A Sent status on a result that is not ok is reported like a write failure.
            case platform::RawStatus::WriteFailed:
            case platform::RawStatus::Sent:
                reason = sendFailed();
                break;
        }
        qWarning().noquote() << "raw job to printer" << printer << "failed:" << reason << result.detail;
        return reason;
    } catch (const std::exception& e) {
        qWarning().noquote() << "raw job to printer" << printerName << "failed:" << e.what();
    } catch (...) {
        qWarning().noquote() << "raw job to printer" << printerName << "failed";
    }
    // Building the translated text can itself throw, so it is guarded to keep the noexcept
    // promise. The fallback, an empty string, still reports a failure because it is not nullopt.
    try {
        return sendFailed();
    } catch (...) {
        return QString();
    }
}

std::optional<QString> RawPrinter::openDrawer(const QString& printerName) noexcept {
    return send(printerName, drawerPulse());
}

}  // namespace print
