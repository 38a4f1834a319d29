// A door that reads its own figure: what the check must find.
#include <QLineEdit>

qint64 countTyped(const QLineEdit* field) {
    return field->text().toLongLong();
}
