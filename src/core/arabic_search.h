#pragma once
// The one search key behind every product and customer search: the catalogue applies it to
// the texts it indexes and to the typed query, so both sides meet whatever hamza form, final
// letter, diacritics, tatweel, digit script or Latin case the user types.
#include <QString>
#include <QStringView>

namespace core {

// Lower case; Arabic diacritics (U+064B..U+065F) and tatweel dropped; alef with madda or
// hamza -> bare alef; teh marbuta -> heh; alef maksura -> yeh; Arabic-Indic digits -> ASCII;
// blanks trimmed at both ends (inner blanks stay).
QString normalizeArabic(QStringView text);

}  // namespace core
