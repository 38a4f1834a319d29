#include "ui/calculator/calc_expr.h"

#include <cmath>

namespace ui {
namespace {

// One pass over the text with a cursor; the grammar's forms call one another.
class CalcReader {
  public:
    explicit CalcReader(const QString& text) : _s(text) {}

    std::optional<double> expression() {
        std::optional<double> v = term();
        if (!v) return std::nullopt;
        while (peek() == u'+' || peek() == u'-') {
            const QChar op = take();
            const std::optional<double> t = term();
            if (!t) return v;
            const double sign = op == u'+' ? 1.0 : -1.0;
            if (peek() == u'%') {
                take();
                v = *v + sign * *v * *t / 100.0;
            } else {
                v = *v + sign * *t;
            }
        }
        if (peek() == u'%') {
            take();
            return *v / 100.0;
        }
        return v;
    }

    bool dividedByZero() const { return _byZero; }

  private:
    std::optional<double> term() {
        std::optional<double> v = factor();
        if (!v) return std::nullopt;
        while (peek() == u'*' || peek() == u'/') {
            const QChar op = take();
            const std::optional<double> f = factor();
            if (!f) return v;
            if (op == u'/') {
                if (*f == 0.0) {
                    _byZero = true;
                    return std::nullopt;
                }
                v = *v / *f;
            } else {
                v = *v * *f;
            }
        }
        return v;
    }

    std::optional<double> factor() {
        if (peek() == u'-') {
            take();
            const std::optional<double> f = factor();
            if (!f) return std::nullopt;
            return -*f;
        }
        if (peek() == u'(') {
            take();
            const std::optional<double> v = expression();
            if (peek() == u')') take();
            return v;
        }
        return number();
    }

    std::optional<double> number() {
        const qsizetype start = _at;
        while (_at < _s.size() && (_s[_at].isDigit() || _s[_at] == u'.')) ++_at;
        if (_at == start) return std::nullopt;
        bool ok = false;
        const double v = QStringView(_s).mid(start, _at - start).toDouble(&ok);
        // Two points in one number cannot be typed on the panel; such a text has no value.
        if (!ok) return std::nullopt;
        return v;
    }

    QChar peek() const { return _at < _s.size() ? _s[_at] : QChar(); }
    QChar take() { return _s[_at++]; }

    const QString& _s;
    qsizetype _at = 0;
    bool _byZero = false;
};

// Digits with "," between groups of three counted from the right.
QString groupDigits(const QString& digits) {
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += u',';
        out += digits[i];
    }
    return out;
}

}  // namespace

std::optional<double> evalExpr(const QString& text) {
    QString s;
    s.reserve(text.size());
    for (QChar c : text) {
        if (c == u'×') s += u'*';
        else if (c == u'÷') s += u'/';
        else if (c == u'−') s += u'-';
        else if (c == u',' || c.isSpace()) continue;
        else s += c;
    }
    if (s.isEmpty()) return std::nullopt;
    CalcReader reader(s);
    const std::optional<double> v = reader.expression();
    if (!v || reader.dividedByZero() || !std::isfinite(*v)) return std::nullopt;
    return v;
}

QString fmtThousands(qint64 n) {
    // The magnitude as unsigned, so the most negative number keeps its digits.
    const quint64 magnitude = n < 0 ? quint64(0) - quint64(n) : quint64(n);
    return (n < 0 ? QStringLiteral("-") : QString()) + groupDigits(QString::number(magnitude));
}

QString fmtCalc(double x) {
    if (std::trunc(x) == x && std::fabs(x) < 1e15) return fmtThousands(qint64(x));
    if (std::fabs(x) >= 1e21) {
        // No plain six-decimal form fits: the mantissa without its trailing zeros and the power.
        QString e = QString::number(x, 'e', 6);
        const qsizetype at = e.indexOf(u'e');
        QString mantissa = e.left(at);
        while (mantissa.endsWith(u'0')) mantissa.chop(1);
        if (mantissa.endsWith(u'.')) mantissa.chop(1);
        return mantissa + e.mid(at);
    }
    QString text = QString::number(std::fabs(x), 'f', 6);
    while (text.endsWith(u'0')) text.chop(1);
    if (text.endsWith(u'.')) text.chop(1);
    const qsizetype point = text.indexOf(u'.');
    const QString whole = point < 0 ? text : text.left(point);
    const QString decimals = point < 0 ? QString() : text.mid(point);
    // Up to 21 digits: grouped as text, past what a 64-bit integer holds.
    const QString grouped = groupDigits(whole);
    // A tiny negative that rounds to nothing shows as 0, not "-0".
    const bool negative = x < 0 && (whole != u"0" || !decimals.isEmpty());
    return (negative ? QStringLiteral("-") : QString()) + grouped + decimals;
}

}  // namespace ui
