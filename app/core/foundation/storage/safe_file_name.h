#pragma once

#include <QString>

namespace app {

// The text as one part of a file name: every character outside A-Z, a-z, 0-9, ".", "_" and "-"
// becomes "_" (translation/hy-mt2-7b-q4 gives translation_hy-mt2-7b-q4).
QString safeFileNamePart(const QString& text);

}  // namespace app
