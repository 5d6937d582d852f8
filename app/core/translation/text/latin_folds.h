#pragma once

#include <QString>

namespace app {

// Lower case with the dotted/dotless i, Kelvin, Angstrom and full-width letters folded to Latin.
QString foldLatinCase(const QString& text);
// Diacritics off the letters a token is compared by (ß kept).
QString foldLatinSurfaceDiacritics(const QString& text);
// The wider fold of the profiles' word lists (ß to "ss").
QString foldLatinFeatureDiacritics(const QString& text);

}  // namespace app
