#include "ui/start/fatal_screen.h"

#include "core/i18n.h"
#include "ui_kit/logo.h"
#include "ui_kit/theme.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace ui {

FatalScreen::FatalScreen(const QString& message, const QString& headline, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("fatalScreen"));
    // In the direction of the language it speaks: an English sentence laid right to left would
    // end with its full stop at its start.
    setLayoutDirection(i18n::appDirection());
    setWindowTitle(i18n::tr(QStringLiteral("توفرا")));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    column->addStretch();
    column->addWidget(new TovraLogo(90, this), 0, Qt::AlignHCenter);
    auto* title = new QLabel(
        headline.isEmpty() ? i18n::tr(QStringLiteral("البرنامج مقدرش يفتح قاعدة البيانات")) : headline, this);
    title->setObjectName(QStringLiteral("fatalTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font: bold 20pt '%1';").arg(kFontFamily));
    auto* line =
        new QLabel(i18n::tr(QStringLiteral("بياناتك سليمة على القرص. صوّر الرسالة دي وابعتها للدعم.")), this);
    line->setTextFormat(Qt::PlainText);
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    auto* text = new QPlainTextEdit(message, this);
    text->setObjectName(QStringLiteral("fatalMessage"));
    text->setReadOnly(true);
    text->setLayoutDirection(Qt::LeftToRight);
    // The shop's typeface: its first line, the trouble in words, may be Arabic, which a
    // typewriter face leaves unjoined.
    text->setStyleSheet(QStringLiteral("font: 12pt '%1';").arg(kFontFamily));
    text->setMaximumHeight(220);
    column->addSpacing(12);
    column->addWidget(title);
    column->addWidget(line);
    column->addSpacing(12);
    column->addWidget(text);
    column->addStretch();
}

}  // namespace ui
