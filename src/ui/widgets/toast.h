#pragma once
// A short message at the bottom of the window: red for 3.5 s when it reports an error, green
// for 1.8 s otherwise. A new toast replaces the one showing. The text is shown as plain text.
#include <QString>

class QWidget;

namespace ui {

inline constexpr int kToastErrorMs = 3500;
inline constexpr int kToastMs = 1800;

// Shows message over the window of context; nothing when context is null.
void toast(QWidget* context, const QString& message, bool error = false);

}  // namespace ui
