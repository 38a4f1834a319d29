#pragma once
// The texts a cloud request carried (a password, an e-mail, an API key, a token) hidden in what
// came back. A page that shows the request back may show them in any form: as they were,
// upper-cased, JSON-escaped, URL-encoded, HTML-escaped, or several of these in turn. Replacing
// the literal texts misses all but the first, and a later reading of the page (its entities
// decoded for the log) would bring the rest back.
#include <QString>
#include <QStringList>

namespace cloud {

// said with every span that reads as one of secrets, once its escapes are undone, replaced by
// "…": the text is read again with one kind of escapes undone at a time (HTML entities, JSON
// escapes, URL encoding), three layers deep in any order, and each reading is searched, case
// ignored, a secret's spaces also as a form's "+"; an HTML entity no reading here knows stands
// for any one character. Everything else is left as it came.
// Only the first keep characters of said come out (a secret is found whole past them), so a
// caller that cuts a long text can cut it here without leaving half a secret at the end.
// Empty secrets are ignored.
QString withoutSecrets(const QString& said, const QStringList& secrets, qsizetype keep = -1);

}  // namespace cloud
