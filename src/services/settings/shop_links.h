#pragma once
// What a shop prints of itself besides its name: up to three links, each turned into the text
// of a QR code with a caption under it.
//
// The setting shopLinks holds the links as the editor wrote them; the receipt asks smartLink
// for the text to encode. Nothing here fails: a malformed setting gives fewer links, and a
// value that fits no rule is encoded as typed.
#include "mireld/value.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace services {

// One link of the shop: its type key (see kLinkTypes), what the user typed, and the caption
// printed under its code (empty: the type's default caption).
struct ShopLink {
    QString t = QStringLiteral("text");
    QString v;
    QString c;

    // The links of the raw setting, in order. Anything but a list gives none; an element that
    // is not a map is skipped.
    static QList<ShopLink> parse(const mireld::Value& value);
    // "t" (default "text"), "v" and "c" (default empty) in their text form: a stored number
    // becomes its decimal text.
    static ShopLink fromMap(const mireld::ValueMap& map);
    mireld::ValueMap toMap() const;

    bool operator==(const ShopLink&) const = default;
};

// One row of the table of link types: the key, the editor's name and input hint, and the
// caption used when a link has none.
struct LinkType {
    QString key;
    QString label;
    QString hint;
    QString defaultCaption;
};

// The eight link types in the editor's order (location, facebook, whatsapp, instagram, tiktok,
// website, phone, text). Built at its first use, so its texts keep the UI language of that
// moment for the life of the process.
const QList<LinkType>& kLinkTypes();

// The row of the key; any other key gives the last row, text.
const LinkType& linkType(QStringView key);

// The text to encode in the link's QR code, "" when the value is blank: a map search or point,
// a social profile, a chat or telephone link, a web address with its scheme, or for text (and
// any unknown type) the trimmed value.
QString smartLink(QStringView type, QStringView value);

// A typed phone number in international form, digits only: "+" and "00" prefixes dropped, an
// Egyptian mobile (0 and ten digits) gets 2 in front, a Saudi one (05 and eight digits) 966
// instead of its 0, ten digits starting with 1 get 20. Arabic-Indic digits count as digits.
QString intlPhone(QStringView text);

// An account name as typed: trimmed, one leading "@" and every trailing "/" removed.
QString _handle(QStringView text);

// The text with "https://" in front unless it already starts with a scheme.
QString _withHttps(QStringView text);

}  // namespace services
