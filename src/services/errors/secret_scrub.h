#pragma once
// The texts a cloud request carried (a password, an e-mail, an API key, a token) hidden in what
// came back. A page that shows the request back may show them in any form: as they were, in
// another case ("Straße" as "STRASSE"), JSON-escaped, URL-encoded, HTML-escaped, or several of
// these in turn, split by tags, by marks that do not show or by line breaks, in hex (of its
// UTF-8 bytes or of its UTF-16 units), or the whole request in base64, its lines wrapped.
// Replacing the literal texts misses all but the first, and a later reading of the page (its
// entities decoded and its tags dropped for the log) would bring the rest back.
#include <QString>
#include <QStringList>

namespace cloud {

// said with every span that reads as one of secrets replaced by "…". said is read as it came
// and with one layer of escapes undone at a time, three layers deep (HTML entities, JSON
// escapes, URL and "\x" escapes, every kind in each layer), and each reading is searched as a
// reader sees it: without the marks that do not show (soft hyphens, zero-width spaces and
// joiners, direction marks), its lines joined (a line break with the spaces around it dropped),
// once with its tags and once without them. The search ignores case by full case folding (a
// capital of two letters matches them), finds a secret's spaces also as a form's "+" and left
// out (a page wraps its line there), and takes an HTML entity no table here knows for any
// character beyond ASCII. A secret's hex is searched too (of its UTF-8 bytes, and of its UTF-16
// units high byte first or low byte first), and its base64 in both alphabets at each of the three
// alignments it can take inside a longer body, of its bytes as they are, as a JSON body writes
// them and URL-encoded: the characters its bytes alone decide, when there are at least six of
// them (a shorter run could be part of any word). Everything else is left as it came. The time
// taken grows in proportion to said, whatever it holds.
// Only the first keep characters of said come out (a secret is found whole past them), so a
// caller that cuts a long text can cut it here without leaving half a secret at the end.
// Empty secrets are ignored.
QString withoutSecrets(const QString& said, const QStringList& secrets, qsizetype keep = -1);

}  // namespace cloud
