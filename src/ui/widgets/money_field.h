#pragma once
// The money input of the forms: a field that takes only digits (Western, Arabic-Indic),
// ".", "," and the Arabic decimal separator; any other character typed or pasted is dropped,
// so no minus sign gets in. changedAmount reports parseMoney of the whole text after each edit.
#include <QLineEdit>
#include <QValidator>
#include <optional>

namespace ui {

// Why text is not taken as an amount: it does not read (core::unreadFigure, naming field when
// given, for a form of several), or it reads beyond core::kMaxAmount either way (a barcode's
// digits typed into the field). Empty for an empty text and for an amount within the limit,
// which each form holds to its own rule.
QString moneyFieldProblem(const QString& text, const QString& field = {});

// Drops every character a money text cannot hold; with allowSign, a "-" may lead the text.
class MoneyCharsValidator final : public QValidator {
    Q_OBJECT

  public:
    explicit MoneyCharsValidator(bool allowSign, QObject* parent = nullptr)
        : QValidator(parent), _allowSign(allowSign) {}
    State validate(QString& input, int& pos) const override;

  private:
    bool _allowSign;
};

class MoneyField final : public QLineEdit {
    Q_OBJECT

  public:
    // label is shown as the placeholder, unchanged.
    explicit MoneyField(const QString& label = {}, QWidget* parent = nullptr);
    // parseMoney of the text: piasters, or none.
    std::optional<qint64> amount() const;
    // moneyFieldProblem of the text.
    QString problem(const QString& field = {}) const;

  signals:
    void changedAmount(std::optional<qint64> piasters);
};

}  // namespace ui
