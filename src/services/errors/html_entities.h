#pragma once
// The characters of HTML's named entities that a page may spell a request's text with: every
// name of an ASCII character, the Latin-1 letters and signs, and the marks that do not show.
#include <QStringView>

namespace cloud {

// The character that the entity name (without "&" and ";") stands for, case ignored; 0 when
// it is not one of those. A name this does not know stands for a character beyond ASCII.
char32_t htmlEntityChar(QStringView name);

}  // namespace cloud
