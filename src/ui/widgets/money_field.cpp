/*
 * Provides the money text field: a validator that drops every character that is not a digit or
 * separator as it is typed, a helper giving the refusal text for a field's content, and
 * MoneyField, which emits the parsed amount on each change of its text.
 */
#include "ui/widgets/money_field.h"

#include "core/figure_refusal.h"
#include "core/money.h"

namespace ui {
namespace {

bool moneyChar(QChar c) {
    const char16_t u = c.unicode();
    // Accepts ASCII digits, Arabic-Indic digits (U+0660 to U+0669), dot, comma and the Arabic
    // decimal separator U+066B.
    return (u >= u'0' && u <= u'9') || (u >= u'\u0660' && u <= u'\u0669') || u == u'.' || u == u',' ||
           u == u'\u066B';
}

}  // namespace

QString moneyFieldProblem(const QString& text, const QString& field) {
    const core::FieldFigure read = core::readField(core::Reader::Money, text, field);
    // A refusal from reading wins; only a value that was read is passed on to moneyRefusal.
    return read.refusal.isEmpty() ? core::moneyRefusal(read.value) : read.refusal;
}

QValidator::State MoneyCharsValidator::validate(QString& input, int& pos) const {
    QString kept;
    kept.reserve(input.size());
    int newPos = pos;
    for (int i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        // A minus is kept only when signs are allowed and nothing has been kept before it.
        const bool sign = _allowSign && c == u'-' && kept.isEmpty();
        if (moneyChar(c) || sign) {
            kept.append(c);
        } else if (i < pos) {
            // Each dropped character before the cursor moves the cursor one place left: "1a2" with
            // the cursor at 3 becomes "12" with the cursor at 2.
            --newPos;
        }
    }
    input = kept;
    pos = qBound(0, newPos, int(kept.size()));
    return Acceptable;
}

MoneyField::MoneyField(const QString& label, QWidget* parent) : QLineEdit(parent) {
    setObjectName(QStringLiteral("moneyField"));
    setPlaceholderText(label);
    setValidator(new MoneyCharsValidator(false, this));
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // The field stays left to right whatever the direction of the screen around it.
    setLayoutDirection(Qt::LeftToRight);
    connect(this, &QLineEdit::textChanged, this, [this] { emit changedAmount(amount()); });
}

std::optional<qint64> MoneyField::amount() const {
    return core::parseMoney(text());
}

QString MoneyField::problem(const QString& field) const {
    return moneyFieldProblem(text(), field);
}

}  // namespace ui
