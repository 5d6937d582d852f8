#include "app/core/translation/text/mechanical_repetition.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringView>

#include <algorithm>

#include "common/js_regex.h"

namespace app {

namespace {

// Whether some start k (k + copies * u <= n) begins a run of equal pairs (j, j + u) long enough for
// the required copies. A run that long must cover pair k + required - 1, so a mismatch there rules
// out every start up to it at once; this keeps large units near O(n / u).
bool hasRepeatedUnit(QStringView s) {
  const qsizetype n = s.size();
  const char16_t* units = s.utf16();
  const qsizetype maxUnit = std::min<qsizetype>(n / 3, 256);
  for (qsizetype u = 1; u <= maxUnit; ++u) {
    const qsizetype copies = u < 8 ? 4 : 3;
    // Short units must also span at least 9 code units in all.
    const qsizetype required = u < 8 ? std::max((copies - 1) * u, 9 - u) : (copies - 1) * u;
    const qsizetype lastStart = n - copies * u;
    const qsizetype pairs = n - u;
    qsizetype k = 0;
    while (k <= lastStart && k + required <= pairs) {
      const qsizetype last = k + required - 1;
      if (units[last] != units[last + u]) {
        k = last + 1;
        continue;
      }
      qsizetype q = last - 1;
      while (q >= k && units[q] == units[q + u]) --q;
      if (q < k) return true;
      k = q + 1;
    }
  }
  return false;
}

bool hasRepetitiveTokens(const QString& s) {
  static const QRegularExpression word = common::jsRegex(QStringLiteral("\\S+"));
  QStringList tokens;
  for (auto it = word.globalMatch(s); it.hasNext();) tokens << it.next().captured();
  if (tokens.size() >= 12) {
    const QSet<QString> distinct(tokens.begin(), tokens.end());
    if (double(distinct.size()) / double(tokens.size()) < 0.35) return true;
  }
  int streak = 1;
  for (qsizetype i = 1; i < tokens.size(); ++i) {
    streak = tokens[i] == tokens[i - 1] ? streak + 1 : 1;
    if (streak >= 8) return true;
  }
  return false;
}

}  // namespace

bool looksMechanicallyRepeated(const QString& text) {
  static const QRegularExpression spaces = common::jsRegex(QStringLiteral("\\s+"));
  const QString s = text.toLower().replace(spaces, QStringLiteral(" "));
  if (s.size() < 9) return false;
  return hasRepeatedUnit(s) || hasRepetitiveTokens(s);
}

QString stripRepeatedTranslationTail(const QString& text) {
  static const QRegularExpression trailing = common::jsRegex(QStringLiteral("\\s+$"));
  QString s = text;
  s.remove(trailing);
  const qsizetype n = s.size();
  if (n >= 24) {
    const QStringView v(s);
    for (qsizetype u = std::min<qsizetype>(n / 3, 160); u >= 8; --u) {
      const QStringView last = v.mid(n - u, u);
      if (last == v.mid(n - 2 * u, u) && last == v.mid(n - 3 * u, u) && !last.trimmed().isEmpty()) {
        s.truncate(n - 2 * u);
        break;
      }
    }
  }
  return s.trimmed();
}

}  // namespace app
