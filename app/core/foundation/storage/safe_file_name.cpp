#include "app/core/foundation/storage/safe_file_name.h"

namespace app {

QString safeFileNamePart(const QString& text) {
  QString safe = text;
  for (QChar& c : safe)
    if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'.' && c != u'_' && c != u'-') c = u'_';
  return safe;
}

}  // namespace app
