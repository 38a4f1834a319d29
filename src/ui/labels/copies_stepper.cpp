/*
 * A copies counter held between 1 and kMax. Each round button steps the value by one through
 * setValue, the only writer of _value. setValue clamps the value, redraws the number and both
 * buttons' enabled states, and emits changed only when the clamped value differs from the old one.
 */
#include "ui/labels/copies_stepper.h"

#include "services/print/print_service.h"
#include "ui_kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <algorithm>

namespace ui {

// Ties the stepper's cap to the print service's, so the two cannot drift apart; a mismatch stops
// the build.
static_assert(CopiesStepper::kMax == print::PrintService::kMaxCopies);

namespace {

QToolButton* stepButton(QWidget* parent, const QString& name, const QString& glyph) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(glyph);
    b->setFixedSize(34, 34);
    b->setCursor(Qt::PointingHandCursor);
    // Clicking a step leaves the keyboard focus where it was, for example in a search field.
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(themed(QStringLiteral("QToolButton { border: 1px solid {line}; border-radius: 17px;"
                                           " font: 800 18px; color: {primary}; }"
                                           "QToolButton:disabled { color: {muted}; }")));
    return b;
}

}  // namespace

CopiesStepper::CopiesStepper(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    _minus = stepButton(this, QStringLiteral("copiesMinus"), QStringLiteral("−"));
    _number = new QLabel(this);
    _number->setObjectName(QStringLiteral("copiesValue"));
    _number->setAlignment(Qt::AlignCenter);
    _number->setMinimumWidth(30);
    _number->setStyleSheet(QStringLiteral("font: 800 17px '%1';").arg(kFontFamily));
    _plus = stepButton(this, QStringLiteral("copiesPlus"), QStringLiteral("+"));
    row->addWidget(_minus);
    row->addWidget(_number);
    row->addWidget(_plus);
    connect(_minus, &QToolButton::clicked, this, [this] { setValue(_value - 1); });
    connect(_plus, &QToolButton::clicked, this, [this] { setValue(_value + 1); });
    // _value already starts at 1, so this call only draws the number and the buttons; it emits no
    // changed signal.
    setValue(1);
}

void CopiesStepper::setValue(int value) {
    // Example: setValue(0) becomes 1 and setValue(150) becomes 99. A click past either end
    // therefore leaves the value unchanged and emits nothing.
    value = std::clamp(value, 1, kMax);
    const bool changedValue = value != _value;
    _value = value;
    _number->setText(QString::number(value));
    // Minus turns off at 1 and plus at kMax, matching the clamp above.
    _minus->setEnabled(value >= 2);
    _plus->setEnabled(value < kMax);
    if (changedValue) emit changed(value);
}

}  // namespace ui
