/*
 * Turns what the user typed for each shop link into the text its QR code carries, and reads and
 * writes the stored list of links. smartLink trims the value and picks a rule by type key:
 * location goes to locationLink, the social types to profileLink, chat and telephone numbers
 * through intlPhone, and a website through _withHttps. A value already typed as a link keeps its
 * own address and gains at most a scheme. The type table is built once, on the first call to
 * kLinkTypes.
 */
#include "services/settings/shop_links.h"

#include "core/i18n.h"
#include "data/lenient.h"

#include <QRegularExpression>
#include <QUrl>

namespace services {

namespace {

using i18n::tr;

// Hosts of the services a link opens; the paths and query keys after them are fixed.
constexpr QStringView kMapsPointHost = u"maps.google.com";
constexpr QStringView kMapsSearchHost = u"www.google.com";
constexpr QStringView kFacebookHost = u"www.facebook.com";
constexpr QStringView kInstagramHost = u"www.instagram.com";
constexpr QStringView kTikTokHost = u"www.tiktok.com";
constexpr QStringView kChatHost = u"wa.me";

// A value typed as a link rather than a name: a scheme or "www." in front, or a known ending
// followed by "/" or the end.
bool looksLikeLink(const QString& value) {
    static const QRegularExpression re(
        QStringLiteral(R"(^(https?://|www\.)|\.(com|net|org|me|eg|app|link|gl|ly)(/|$))"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DontCaptureOption);
    return re.match(value).hasMatch();
}

// Latitude and longitude with a decimal point, separated by a comma, an Arabic comma or
// blanks. Only ASCII digits: coordinates typed otherwise are searched for as an address.
QRegularExpressionMatch coordinates(const QString& value) {
    // "30.04، 31.23" captures 30.04 and 31.23, while "30,31" has no decimal point and goes to the
    // address search.
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(-?[0-9]{1,2}\.[0-9]+)\s*[,،\s]\s*(-?[0-9]{1,3}\.[0-9]+)\s*$)"));
    return re.match(value);
}

// Every caller passes a rest that starts with "/", so host and rest join with no separator.
QString https(QStringView host, QStringView rest) {
    return QStringLiteral("https://") + host.toString() + rest.toString();
}

QString locationLink(const QString& value) {
    if (looksLikeLink(value)) return _withHttps(value);
    const QRegularExpressionMatch m = coordinates(value);
    if (m.hasMatch()) {
        // The two captures are rejoined with a plain comma, so "30.04 ، 31.23" and "30.04,31.23"
        // give the same query.
        return https(kMapsPointHost, QStringLiteral("/?q=") + m.captured(1) + u',' + m.captured(2));
    }
    // Encoded as a URI component: letters, digits and - _ . ! ~ * ' ( ) stay as they are.
    const QByteArray query = QUrl::toPercentEncoding(value, QByteArrayLiteral("!*'()"));
    return https(kMapsSearchHost, QStringLiteral("/maps/search/?api=1&query=") + QString::fromLatin1(query));
}

QString profileLink(const QString& value, QStringView host, QStringView prefix) {
    if (looksLikeLink(value)) return _withHttps(value);
    // For tiktok, with the prefix "/@", both "@shop/" and "shop" give the path "/@shop", so the
    // "@" appears once whether or not it was typed.
    return https(host, prefix.toString() + _handle(value));
}

// Each row is key, label, hint and default caption in LinkType's field order. Text comes last
// because linkType falls back to the last row, and it has no default caption.
QList<LinkType> buildLinkTypes() {
    return {
        {QStringLiteral("location"), tr(QStringLiteral("اللوكيشن (خرائط جوجل)")),
         tr(QStringLiteral("الصق لينك الخريطة، أو اكتب العنوان، أو الإحداثيات 30.04,31.23")),
         tr(QStringLiteral("لوكيشن المحل"))},
        {QStringLiteral("facebook"), tr(QStringLiteral("صفحة الفيسبوك")),
         tr(QStringLiteral("لينك الصفحة أو اسمها (مثلاً TovraMarket)")),
         tr(QStringLiteral("تابعنا على فيسبوك"))},
        {QStringLiteral("whatsapp"), tr(QStringLiteral("واتساب")),
         tr(QStringLiteral("رقم الموبايل (01xxxxxxxxx)")), tr(QStringLiteral("اطلب على واتساب"))},
        {QStringLiteral("instagram"), tr(QStringLiteral("إنستجرام")),
         tr(QStringLiteral("لينك الحساب أو اسمه")), tr(QStringLiteral("تابعنا على إنستجرام"))},
        {QStringLiteral("tiktok"), tr(QStringLiteral("تيك توك")), tr(QStringLiteral("لينك الحساب أو اسمه")),
         tr(QStringLiteral("تابعنا على تيك توك"))},
        {QStringLiteral("website"), tr(QStringLiteral("موقع / منيو أونلاين")),
         tr(QStringLiteral("لينك الموقع")), tr(QStringLiteral("زور موقعنا"))},
        {QStringLiteral("phone"), tr(QStringLiteral("اتصال بالتليفون")), tr(QStringLiteral("رقم التليفون")),
         tr(QStringLiteral("كلمنا"))},
        {QStringLiteral("text"), tr(QStringLiteral("كلام حر")), tr(QStringLiteral("أي نص أو لينك")),
         QString()},
    };
}

}  // namespace

QList<ShopLink> ShopLink::parse(const mireld::Value& value) {
    QList<ShopLink> out;
    if (!value.isList()) return out;
    for (const mireld::Value& element : value.asList()) {
        if (element.isMap()) out.append(fromMap(element.asMap()));
    }
    return out;
}

ShopLink ShopLink::fromMap(const mireld::ValueMap& map) {
    ShopLink link;
    // With "text" as the fallback, a link stored without a type encodes its value as typed.
    link.t = data::_s(map.value(u"t"), QStringLiteral("text"));
    link.v = data::_s(map.value(u"v"));
    link.c = data::_s(map.value(u"c"));
    return link;
}

mireld::ValueMap ShopLink::toMap() const {
    mireld::ValueMap m;
    m.insert(QStringLiteral("t"), t);
    m.insert(QStringLiteral("v"), v);
    m.insert(QStringLiteral("c"), c);
    return m;
}

const QList<LinkType>& kLinkTypes() {
    // Built on the first call and kept for the life of the process, so references that linkType
    // hands out stay valid.
    static const QList<LinkType> types = buildLinkTypes();
    return types;
}

const LinkType& linkType(QStringView key) {
    const QList<LinkType>& types = kLinkTypes();
    for (const LinkType& row : types) {
        if (row.key == key) return row;
    }
    // The last row is text, so an unknown key behaves like free text.
    return types.last();
}

QString smartLink(QStringView type, QStringView typed) {
    const QString value = typed.trimmed().toString();
    if (value.isEmpty()) return QString();
    if (type == u"location") return locationLink(value);
    if (type == u"facebook") return profileLink(value, kFacebookHost, u"/");
    if (type == u"instagram") return profileLink(value, kInstagramHost, u"/");
    if (type == u"tiktok") return profileLink(value, kTikTokHost, u"/@");
    if (type == u"whatsapp") {
        // A typed chat link keeps its own address. Otherwise "0100 123 4567" becomes the path
        // "/201001234567".
        if (looksLikeLink(value)) return _withHttps(value);
        return https(kChatHost, QStringLiteral("/") + intlPhone(value));
    }
    // Unlike whatsapp, a phone value is not tested with looksLikeLink: "+20 100 123 4567" gives
    // tel:+201001234567.
    if (type == u"phone") return QStringLiteral("tel:+") + intlPhone(value);
    if (type == u"website") return _withHttps(value);
    return value;
}

QString intlPhone(QStringView text) {
    QString digits;
    digits.reserve(text.size());
    for (const QChar ch : text) {
        char16_t c = ch.unicode();
        // Only the Arabic-Indic digits an Arabic keyboard types; every other digit form is
        // dropped with the separators.
        if (c >= 0x0660 && c <= 0x0669) c = char16_t(u'0' + (c - 0x0660));
        if ((c >= u'0' && c <= u'9') || c == u'+') digits.append(QChar(c));
    }
    // The checks run in this order and the first that fits wins. "01012345678" gives 201012345678.
    // "0501234567" has ten digits, so it skips the 0 rule and gives 966501234567. "1012345678"
    // gives 201012345678. Anything else comes back as its bare digits.
    if (digits.startsWith(u'+')) return digits.mid(1);
    if (digits.startsWith(u"00")) return digits.mid(2);
    if (digits.startsWith(u'0') && digits.size() == 11) return u'2' + digits;
    if (digits.startsWith(u"05") && digits.size() == 10) return QStringLiteral("966") + digits.mid(1);
    if (digits.size() == 10 && digits.startsWith(u'1')) return QStringLiteral("20") + digits;
    return digits;
}

QString _handle(QStringView text) {
    QStringView h = text.trimmed();
    if (h.startsWith(u'@')) h = h.mid(1);
    while (h.endsWith(u'/')) h.chop(1);
    return h.toString();
}

QString _withHttps(QStringView text) {
    static const QRegularExpression scheme(QStringLiteral("^[a-z]+://"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QString s = text.toString();
    if (scheme.match(s).hasMatch()) return s;
    return QStringLiteral("https://") + s;
}

}  // namespace services
