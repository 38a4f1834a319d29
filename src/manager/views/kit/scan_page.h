#pragma once
// The camera scan page: a full-screen picture of the camera with an aiming frame, answering the
// first code it reads.
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class QWidget;

namespace manager::views {

// Opens the page over context's window; the code read, trimmed, or none when the page was
// closed without one. title is an Arabic source text, translated on the page.
QCoro::Task<std::optional<QString>> scanBarcode(QWidget* context,
                                                QString title = QStringLiteral("وجّه الكاميرا على الباركود"));

}  // namespace manager::views
