#include "services/errors/secret_scrub.h"

#include "mireld/json_writer.h"
#include "services/errors/scrub_reading.h"
#include "services/errors/text_finder.h"

#include <QByteArray>
#include <QSysInfo>
#include <QUrl>
#include <algorithm>
#include <utility>
#include <vector>

namespace cloud {

namespace {

using scrub::Reading;

// Layers of escapes undone: a text escaped three times over (a URL in a page shown as JSON) is
// still read to its end.
constexpr int kLayers = 3;

// A secret inside a body a page shows in base64 is encoded at one of three alignments, and its
// neighbours share the characters at its ends: for each alignment, the encoded text of the
// secret there less those ends, which its bytes alone decide. Fewer than kBase64Least such
// characters could be a piece of any word, and are not looked for.
constexpr qsizetype kBase64Least = 6;

void appendBase64Of(const QByteArray& bytes, QStringList& out) {
    for (int offset = 0; offset < 3; ++offset) {
        const QByteArray encoded = (QByteArray(offset, '\0') + bytes).toBase64(QByteArray::OmitTrailingEquals);
        const qsizetype first = (8 * offset + 5) / 6;           // the first the bytes before leave alone
        const qsizetype end = 8 * (offset + bytes.size()) / 6;  // past the last the bytes after leave alone
        if (end - first < kBase64Least) continue;
        const QString core = QString::fromLatin1(encoded.mid(first, end - first));
        out.append(core);
        out.append(QString(core).replace(u'+', u'-').replace(u'/', u'_'));  // the URL-safe alphabet
    }
}

// The hex of text's UTF-16 units, each unit's bytes in the order given: "0053" or "5300" for "S".
QString utf16Hex(const QString& text, QSysInfo::Endian order) {
    QByteArray bytes;
    bytes.reserve(2 * text.size());
    for (const QChar c : text) {
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        bytes.append(order == QSysInfo::BigEndian ? high : low);
        bytes.append(order == QSysInfo::BigEndian ? low : high);
    }
    return QString::fromLatin1(bytes.toHex());
}

// The fewest characters a secret read another way is looked for by, unless it is that short.
constexpr qsizetype kReadingLeast = 4;

// A secret read as a page may show it: as it came, then with one layer of escapes undone after
// another; each reading as a reader sees it, with its tags and without.
template <class Each>
void eachReadingOf(const QString& secret, Each each) {
    Reading r = scrub::readingOf(secret);
    for (int layer = 0;; ++layer) {
        each(scrub::seen(r, false), false);
        each(scrub::seen(r, true), true);
        bool changed = false;
        if (layer == kLayers) break;
        r = scrub::undoneOnce(r, changed);
        if (!changed) break;
    }
}

// What is looked for of the secrets in the readings of a page with their tags, and in those
// without: each secret read in the same ways (its own text may look like an escape or a tag),
// folded, and its units folded one by one; its spaces as a form's "+" and dropped; and, in
// both, the base64 of the bytes a request carries it in (as they are, as its JSON body writes
// them, URL-encoded), the hex of its bytes and the hex of its UTF-16 units in either order.
struct SecretForms {
    QStringList tagged;
    QStringList untagged;
};

SecretForms formsOf(const QStringList& secrets) {
    SecretForms forms;
    QStringList encoded;
    for (const QString& s : secrets) {
        if (s.isEmpty()) continue;
        const auto add = [&](const Reading& seen, bool untagged) {
            // A reading that leaves little of it ("%41" reads "a") would hide those letters
            // wherever they stand.
            if (qsizetype(seen.text.size()) < std::min(s.size(), kReadingLeast)) return;
            QStringList& into = untagged ? forms.untagged : forms.tagged;
            into.append(scrub::folded(seen).view().toString());
            into.append(scrub::unitsFolded(seen.view().toString()));
        };
        eachReadingOf(s, add);
        // A form writes a space as "+", which no other escaping changes; a page that wraps the
        // line at a space leaves none (the page's reading joins its lines).
        if (s.contains(u' ')) {
            eachReadingOf(QString(s).replace(u' ', u'+'), add);
            eachReadingOf(QString(s).remove(u' '), add);
        }
        const QByteArray quoted = mireld::JsonWriter::write(mireld::Value(s));
        for (const QByteArray& bytes : {s.toUtf8(), quoted.mid(1, quoted.size() - 2), QUrl::toPercentEncoding(s)})
            appendBase64Of(bytes, encoded);
        encoded.append(QString::fromLatin1(s.toUtf8().toHex()));
        encoded.append(utf16Hex(s, QSysInfo::BigEndian));
        encoded.append(utf16Hex(s, QSysInfo::LittleEndian));
    }
    // A secret's own "<…>" that a page's tag breaks up is not a tag of the page: the readings
    // without tags look for it with its own too.
    forms.untagged.append(forms.tagged);
    for (const QString& e : std::as_const(encoded)) {
        const QString folded = scrub::folded(scrub::readingOf(e)).view().toString();
        forms.tagged.append(folded);
        forms.untagged.append(folded);
    }
    forms.tagged.removeDuplicates();
    forms.untagged.removeDuplicates();
    return forms;
}

}  // namespace

QString withoutSecrets(const QString& said, const QStringList& secrets, qsizetype keep) {
    if (keep < 0 || keep > said.size()) keep = said.size();
    const SecretForms forms = formsOf(secrets);
    if (forms.tagged.isEmpty()) return said.left(keep);
    const scrub::TextFinder withTags(forms.tagged, scrub::kUnknownChar);
    const scrub::TextFinder withoutTags(forms.untagged, scrub::kUnknownChar);

    // The page as it came, then with one layer of escapes undone after another, each reading
    // folded and searched as a reader sees it: with its tags, and without them.
    std::vector<std::pair<qsizetype, qsizetype>> found;  // spans of the original
    const auto search = [&](const Reading& seen, const scrub::TextFinder& finder) {
        finder.findIn(seen.view(), [&](qsizetype start, qsizetype end) {
            found.emplace_back(seen.from[start], seen.to[end - 1]);
        });
    };
    Reading r = scrub::readingOf(said);
    for (int layer = 0;; ++layer) {
        const Reading read = scrub::folded(r);
        // Without a tag both views read the same, and the forms looked for without tags hold
        // those looked for with them.
        if (std::find(read.text.begin(), read.text.end(), u'<') != read.text.end()) {
            search(scrub::seen(read, false), withTags);
            search(scrub::seen(read, true), withoutTags);
        } else if (scrub::allSeen(read)) {
            search(read, withoutTags);
        } else {
            search(scrub::seen(read, false), withoutTags);
        }
        bool changed = false;
        if (layer == kLayers || !scrub::mayHoldEscapes(r)) break;
        r = scrub::undoneOnce(r, changed);
        if (!changed) break;
    }

    std::sort(found.begin(), found.end());
    QString out;
    qsizetype at = 0;
    bool hiding = false;  // out ends with the mark of a span that ends at `at`
    for (const auto& [start, end] : found) {
        if (start >= keep) break;
        if (end <= at) continue;
        if (start > at || !hiding) {
            out += QStringView(said).mid(at, std::max<qsizetype>(0, start - at));
            out += QChar(0x2026);
        }
        at = std::max(at, end);
        hiding = true;
    }
    if (at < keep) out += QStringView(said).mid(at, keep - at);
    return out;
}

}  // namespace cloud
