// Pins what every test of the project assumes, before main() runs, so a test executable gives
// the same results from CTest, from a plain shell or from a debugger: dates are written in
// Cairo's local time (which has daylight saving), and widgets draw without a display.
#include <QByteArray>
#include <QtGlobal>
#include <ctime>

namespace {

const bool pinned = [] {
    qputenv("TZ", "Africa/Cairo");
    tzset();
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}();

}  // namespace
