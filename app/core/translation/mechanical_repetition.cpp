#include "app/core/translation/mechanical_repetition.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringView>

#include <algorithm>
#include <vector>

#include "common/js_regex.h"

namespace app {

namespace {

bool hasRepeatedUnit(QStringView s) {
  const qsizetype n = s.size();
  const qsizetype maxUnit = std::min<qsizetype>(n / 3, 256);
  std::vector<int> run(static_cast<std::size_t>(n) + 1);
  for (qsizetype u = 1; u <= maxUnit; ++u) {
    const qsizetype copies = u < 8 ? 4 : 3;
    const qsizetype required = (copies - 1) * u;
    std::fill(run.begin() + (n - u), run.end(), 0);
    for (qsizetype j = n - u - 1; j >= 0; --j) run[j] = s[j] == s[j + u] ? run[j + 1] + 1 : 0;
    for (qsizetype k = 0; k + copies * u <= n; ++k) {
      if (run[k] >= required && (u >= 8 || run[k] + u >= 9)) return true;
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
