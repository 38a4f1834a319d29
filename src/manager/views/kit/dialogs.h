#pragma once
// The dialogs every manager screen shares: a command's progress, a confirmation, a text
// question and a message bar. Each waits without a nested event loop; callers check that
// their screen is still shown after each co_await.
#include "manager/logic/hub/hub.h"

#include <QCoro/QCoroTask>
#include <functional>
#include <optional>

class QWidget;

namespace manager::views {

// Runs the command in a dialog that shows its progress and then its outcome.
QCoro::Task<CmdResult> runCmd(MgrData& mgr, QWidget* context, QString dev, QString type,
                              mireld::ValueMap args = {});
// The same dialog around work, which carries out an order of kind type its own way.
QCoro::Task<CmdResult> runCmdWith(QWidget* context, QString type,
                                  std::function<QCoro::Task<CmdResult>()> work);
QCoro::Task<bool> confirm(QWidget* context, QString title, QString body, QString ok = QStringLiteral("تأكيد"),
                          bool danger = false);
// The field's text trimmed, or none when cancelled.
QCoro::Task<std::optional<QString>> askText(QWidget* context, QString title, QString hint = {}, QString initial = {},
                                            int maxLines = 1);
void snack(QWidget* context, const QString& text, bool ok);
// Amounts in piasters, short form.
QString money(qint64 piasters);

}  // namespace manager::views
