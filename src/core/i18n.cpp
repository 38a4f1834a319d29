#include "core/i18n.h"

#include "core/text_table.h"

#include <cmath>

namespace i18n {

namespace {

// Only two languages exist, so each is one flag: English or not.
bool g_uiEnglish = false;
bool g_receiptEnglish = false;
std::function<void()> g_rebuild;

bool isEnglishCode(const QString& code) {
    return code == QLatin1String("en");
}
QString codeOf(bool english) {
    return english ? QStringLiteral("en") : QStringLiteral("ar");
}

}  // namespace

QString appLang() {
    return codeOf(g_uiEnglish);
}
QString receiptLang() {
    return codeOf(g_receiptEnglish);
}

void setAppLang(const QString& code) {
    const bool english = isEnglishCode(code);
    if (english == g_uiEnglish) return;
    g_uiEnglish = english;
    if (g_rebuild) g_rebuild();
}

void setReceiptLang(const QString& code) {
    g_receiptEnglish = isEnglishCode(code);
}

void setRebuildHook(std::function<void()> hook) {
    g_rebuild = std::move(hook);
}

bool isArabic() {
    return !g_uiEnglish;
}

QLocale appLocale() {
    return g_uiEnglish ? QLocale(QLocale::English, QLocale::UnitedStates)
                       : QLocale(QLocale::Arabic, QLocale::Egypt);
}

Qt::LayoutDirection appDirection() {
    return g_uiEnglish ? Qt::LeftToRight : Qt::RightToLeft;
}

QString tr(const QString& text) {
    if (!g_uiEnglish) return text;
    const QString* english = TextTable::instance().english(text);
    return english ? *english : text;
}

QString tr(const char* text) { return tr(QString::fromUtf8(text)); }

QString trFor(QStringView use, const QString& text) {
    if (!g_uiEnglish) return text;
    if (const QString* english = TextTable::instance().english(use.toString() + u'|' + text)) return *english;
    return tr(text);
}

Arg::Arg(double d) {
    if (std::isnan(d)) {
        _text = QStringLiteral("NaN");
    } else if (std::isinf(d)) {
        _text = d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    } else {
        // Shortest digits that read back as the same double, never in exponent form; a whole
        // number keeps ".0" so it reads as the fraction it is.
        _text = QString::number(d, 'f', QLocale::FloatingPointShortest);
        if (!_text.contains(QLatin1Char('.'))) _text += QLatin1String(".0");
    }
}

QString trf(const QString& text, const QList<Arg>& args) {
    QString out = tr(text);
    if (g_uiEnglish) {
        // English names one of a thing in the singular ("1 item", not "1 items"): a count of one
        // takes the row of the text with that one written in, where the table has such a row.
        for (qsizetype i = 0; i < args.size(); ++i) {
            if (args.at(i).text() != QLatin1String("1")) continue;
            QString one = text;
            one.replace(QLatin1Char('{') + QString::number(i) + QLatin1Char('}'), QLatin1String("1"));
            if (one == text) continue;
            if (const QString* english = TextTable::instance().english(one)) {
                out = *english;
                break;
            }
        }
    }
    for (qsizetype i = 0; i < args.size(); ++i)
        out.replace(QLatin1Char('{') + QString::number(i) + QLatin1Char('}'), args.at(i).text());
    return out;
}

QString trf(const QString& text, std::initializer_list<Arg> args) {
    return trf(text, QList<Arg>(args));
}

QString trf(const char* text, std::initializer_list<Arg> args) { return trf(QString::fromUtf8(text), args); }

namespace detail {

ReceiptLangScope::ReceiptLangScope() : _savedEnglish(g_uiEnglish) {
    g_uiEnglish = g_receiptEnglish;
}

ReceiptLangScope::~ReceiptLangScope() {
    g_uiEnglish = _savedEnglish;
}

}  // namespace detail

}  // namespace i18n
