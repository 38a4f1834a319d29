// Errors that escape event handlers and unawaited coroutines reach the console; the program
// goes on.
#include "ui/guarded.h"
#include "ui_fixture.h"

#include <QCoro/QCoroTimer>
#include <chrono>
#include <QTimer>
#include <stdexcept>

namespace {

QStringList gMessages;

void capture(QtMsgType, const QMessageLogContext&, const QString& message) {
    gMessages.append(message);
}

class Thrower final : public QObject {
  protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) throw std::runtime_error("handler broke");
        return QObject::event(e);
    }
};

QCoro::Task<int> failsLater() {
    // A timer's private-signal argument cannot be awaited under the undefined-behaviour
    // sanitizer (the library binds a null reference to it), so wait through the library's sleep.
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    throw std::runtime_error("continuation broke");
}

TEST(Guarded, EscapingErrorsAreWrittenAndTheProgramGoesOn) {
    gMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    Thrower thrower;
    QEvent event(QEvent::User);
    EXPECT_FALSE(QCoreApplication::sendEvent(&thrower, &event));  // the application caught it
    ui::runGuarded(failsLater());
    EXPECT_TRUE(QTest::qWaitFor([] { return gMessages.size() >= 2; }, 60000));
    qInstallMessageHandler(previous);
    ASSERT_EQ(gMessages.size(), 2);
    EXPECT_TRUE(gMessages[0].startsWith("Unhandled: handler broke"));
    EXPECT_EQ(gMessages[1], "Unhandled: continuation broke");
}

}  // namespace
