#pragma once

#include <QString>

namespace app {

// A unit of 1-7 code units repeated 4 times over at least 9, or of 8-256 repeated 3 times, back to
// back; or tokens that are mostly the same word, or 8 equal tokens in a row.
bool looksMechanicallyRepeated(const QString& text);
// The text without a tail block (8-160 code units) that repeats three times; one copy stays.
QString stripRepeatedTranslationTail(const QString& text);

}  // namespace app
