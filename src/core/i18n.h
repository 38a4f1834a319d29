#pragma once
// The two languages in force and the translation of Arabic source texts.
//
// Every user-visible text is written in the code in Arabic and passed through tr (or trf, with
// "{0}", "{1}" placeholders) when it is shown. Screens use the UI language; printed documents
// are built inside inReceiptLang, which lends them the receipt language for that one build.
// All of this runs on the UI thread.
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <concepts>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <utility>

namespace i18n {

// The language codes in force: "ar" or "en". Both start as "ar".
QString appLang();
QString receiptLang();

// "en" sets English; anything else (also "EN", "fr" or empty) sets Arabic. A real change
// calls the rebuild hook so every text on screen is produced again in the new language.
void setAppLang(const QString& code);
// The receipt language as the setting stores it: "en" is English, anything else Arabic.
void setReceiptLang(const QString& code);

// Installed by the UI once it exists; called after each change of the UI language.
void setRebuildHook(std::function<void()> hook);

bool isArabic();
QLocale appLocale();  // ar_EG or en_US
Qt::LayoutDirection appDirection();

// The text in the UI language: itself in Arabic; in English the table's row, or itself when
// there is none. The lookup is on the whole source text, before any placeholder is filled.
QString tr(const QString& text);
// The same for a source text written in the code as a UTF-8 literal.
QString tr(const char* text);
// A source text that says different things in different places ("مضبوط": a drawer that
// balances, a sum paid exactly) has, beside its own row, a row for each use that reads otherwise
// in English, keyed by the use's name, "|" and the text ("payment|مضبوط"). That row is looked up
// first, then the text's own; in Arabic the text is itself.
QString trFor(QStringView use, const QString& text);

// One argument of trf in its text form: a text as is, an integer in plain decimal, a bool as
// true/false and a double as its shortest exact decimal ("1.5", "2.0").
class Arg {
  public:
    Arg(const QString& s) : _text(s) {}
    Arg(QString&& s) : _text(std::move(s)) {}
    Arg(QStringView s) : _text(s.toString()) {}
    Arg(const char* utf8) : _text(QString::fromUtf8(utf8)) {}
    Arg(const char16_t* utf16) : _text(QString::fromUtf16(utf16)) {}
    Arg(bool b) : _text(b ? QStringLiteral("true") : QStringLiteral("false")) {}
    template <std::integral T>
    requires(!std::same_as<T, bool>) Arg(T n) : _text(QString::number(n)) {}
    Arg(char) = delete;  // a character is not a number; pass a text
    Arg(char16_t) = delete;
    Arg(double d);
    Arg(float d) : Arg(double(d)) {}
    template <typename T>
    Arg(T*) = delete;  // no pointer silently becomes a bool

    const QString& text() const { return _text; }

  private:
    QString _text;
};

// tr(text), then "{i}" replaced by argument i for i = 0, 1, ... in turn on the growing result.
// Placeholders without an argument stay; extra arguments are ignored. In English, an argument
// that is exactly "1" first looks for the row of the text with "1" written in its place (the
// singular: "1 صنف" is "1 item" where "{0} صنف" is "{0} items"); the first such row wins.
QString trf(const QString& text, std::initializer_list<Arg> args);
QString trf(const QString& text, const QList<Arg>& args);
QString trf(const char* text, std::initializer_list<Arg> args);

namespace detail {
// Lends the UI language the receipt language until it goes out of scope.
class ReceiptLangScope {
  public:
    ReceiptLangScope();
    ~ReceiptLangScope();
    ReceiptLangScope(const ReceiptLangScope&) = delete;
    ReceiptLangScope& operator=(const ReceiptLangScope&) = delete;

  private:
    bool _savedEnglish;
};
}  // namespace detail

// Runs build with the UI language set to the receipt language and restores it afterwards,
// also when build throws. build must not wait: anything shown meanwhile would come out in the
// receipt language.
template <typename F>
std::invoke_result_t<F> inReceiptLang(F&& build) {
    detail::ReceiptLangScope scope;
    return std::forward<F>(build)();
}

}  // namespace i18n
