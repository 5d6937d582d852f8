#include "app/core/chat/reply/ai_reply_edit_block.h"

#include <QRegularExpression>

namespace app {

namespace {

bool endsWithUnescapedBackslashRun(const QString& text, qsizetype end) {
  qsizetype count = 0;
  for (qsizetype i = end - 1; i >= 0 && text.at(i) == u'\\'; --i) ++count;
  return count % 2 == 1;
}

QString lineEnding(const QString& line) {
  if (line.endsWith(QStringLiteral("\r\n"))) return QStringLiteral("\r\n");
  if (line.endsWith(u'\r') || line.endsWith(u'\n')) return line.right(1);
  return {};
}

// A pipe not already escaped gets one more backslash, so the cell stays one cell.
QString escapedCell(QString value) {
  static const QRegularExpression breaks(QStringLiteral("[\r\n]+"));
  value.replace(breaks, QStringLiteral(" "));
  QString escaped;
  for (qsizetype i = 0; i < value.size(); ++i) {
    if (value.at(i) == u'|' && !endsWithUnescapedBackslashRun(value, i)) escaped += u'\\';
    escaped += value.at(i);
  }
  return escaped;
}

}  // namespace

QStringList linesWithEndings(const QString& text) {
  QStringList lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c != u'\r' && c != u'\n') continue;
    if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
    lines.append(text.mid(start, i + 1 - start));
    start = i + 1;
  }
  if (start < text.size()) lines.append(text.mid(start));
  return lines;
}

QString trailingLineBreaks(const QString& text) {
  static const QRegularExpression trailing(QStringLiteral("(?:(?:\\r\\n|\\r|\\n)[ \\t]*)+$"));
  const auto match = trailing.match(text);
  return match.hasMatch() ? match.captured(0) : QString();
}

QString withOriginalEnding(const QString& replaced, const QString& replacement) {
  const QString ending = trailingLineBreaks(replaced);
  if (ending.isEmpty()) return replacement;
  return replacement.left(replacement.size() - trailingLineBreaks(replacement).size()) + ending;
}

QStringList AiReplyEditBlock::lines() const {
  static const QRegularExpression breaks(QStringLiteral("\\r\\n|\\r|\\n"));
  return markdown.split(breaks);
}

QStringList AiReplyEditBlock::splitCells(const QString& line) {
  QString text = line.trimmed();
  if (text.startsWith(u'|')) text.remove(0, 1);
  if (text.endsWith(u'|') && !(text.size() >= 2 && text.at(text.size() - 2) == u'\\')) text.chop(1);
  QStringList cells;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text.at(i) != u'|' || endsWithUnescapedBackslashRun(text, i)) continue;
    cells.append(text.mid(start, i - start).trimmed());
    start = i + 1;
  }
  cells.append(text.mid(start).trimmed());
  return cells;
}

bool AiReplyEditBlock::isSeparator(const QString& line) {
  static const QRegularExpression cellPattern(QStringLiteral("^:?-{3,}:?$"));
  if (!line.contains(u'|')) return false;
  const QStringList cells = splitCells(line);
  if (cells.isEmpty()) return false;
  for (const QString& cell : cells)
    if (!cellPattern.match(cell.trimmed()).hasMatch()) return false;
  return true;
}

bool AiReplyEditBlock::isTable() const {
  const QStringList all = lines();
  if (all.size() < 2) return false;
  const QString& first = all.first();
  return first.contains(u'|') && !first.startsWith(QStringLiteral("    ")) && !first.startsWith(u'\t') &&
         isSeparator(all.at(1));
}

std::vector<QStringList> AiReplyEditBlock::rows() const {
  const QStringList all = lines();
  std::vector<QStringList> result;
  if (all.isEmpty()) return result;
  result.push_back(splitCells(all.first()));
  for (qsizetype i = 2; i < all.size(); ++i)
    if (!all.at(i).trimmed().isEmpty()) result.push_back(splitCells(all.at(i)));
  return result;
}

void AiReplyEditBlock::updateCell(int row, int column, const QString& value) {
  QStringList all = linesWithEndings(markdown);
  const qsizetype index = row == 0 ? 0 : row + 1;
  if (row < 0 || column < 0 || index >= all.size()) return;
  const QString ending = lineEnding(all.at(index));
  QStringList cells = splitCells(all.at(index).chopped(ending.size()));
  while (cells.size() <= column) cells.append(QString());
  cells[column] = escapedCell(value);
  all[index] = QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |") + ending;
  markdown = all.join(QString());
}

}  // namespace app
