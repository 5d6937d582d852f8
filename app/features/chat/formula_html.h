#pragma once

#include <QString>

namespace app {

// A LaTeX formula as rich text: Greek letters and operators as their symbols, superscripts and
// subscripts raised and lowered, fractions and roots written out, letters in italics. Unknown
// commands stay as written, so nothing of the formula is lost.
QString formulaHtml(const QString& tex);

}  // namespace app
