#pragma once
// The texts a cloud request carried (a password, an e-mail, an API key, a token) hidden in what
// came back. A page that shows the request back may show them in any form: as they were, in
// another case ("Straße" as "STRASSE"), JSON-escaped, URL-encoded, HTML-escaped, or several of
// these in turn, or the whole request in base64. Replacing the literal texts misses all but
// the first, and a later reading of the page (its entities decoded for the log) would bring
// the rest back.
#include <QString>
#include <QStringList>

namespace cloud {

// said with every span that reads as one of secrets, once its escapes are undone, replaced by
// "…": the text is read again with one kind of escapes undone at a time (HTML entities, JSON
// escapes, URL encoding), three layers deep in any order, and each reading is searched, case
// ignored by full case folding (a capital of two letters matches them), a secret's spaces also
// as a form's "+"; an HTML entity no reading here knows stands for any one character. A
// secret's base64 is searched too, in both alphabets, at each of the three alignments it can
// take inside a longer body, of its bytes as they are, as a JSON body writes them and
// URL-encoded: the characters its bytes alone decide, when there are at least six of them (a
// shorter run could be part of any word). Everything else is left as it came.
// Only the first keep characters of said come out (a secret is found whole past them), so a
// caller that cuts a long text can cut it here without leaving half a secret at the end.
// Empty secrets are ignored.
QString withoutSecrets(const QString& said, const QStringList& secrets, qsizetype keep = -1);

}  // namespace cloud
