#pragma once
// Raw bytes to a printer: the one place where the system sends printer commands instead of
// pages, for the cash drawer's pulse. The job goes through the platform's printing as one raw
// document named "Tovra drawer".
//
// Nothing here throws: a drawer that does not open must never turn a printed receipt into a
// failed sale, so every failure, the printing system's own included, is written to the
// console and answered as a reason text the caller can show.
#include <QByteArray>
#include <QString>
#include <optional>

namespace print {

class RawPrinter {
  public:
    // ESC p 0 25 250: pulse the drawer on connector pin 2, 50 ms on and 500 ms off.
    static QByteArray drawerPulse();

    // Sends bytes unchanged to the named printer (empty: the default printer). Nothing on
    // success, else the translated reason: no default printer, the printer cannot be opened,
    // the raw job cannot be started, the bytes were not sent.
    static std::optional<QString> send(const QString& printerName, const QByteArray& bytes) noexcept;

    // send(printerName, drawerPulse()).
    static std::optional<QString> openDrawer(const QString& printerName) noexcept;
};

}  // namespace print
