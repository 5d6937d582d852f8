#include "app/features/ai_chat/reply_runs.h"

#include <QRegularExpression>

#include <cmark-gfm.h>

#include <algorithm>

#include "app/core/reply_content/markdown_document.h"

namespace app {

bool endsInOpenFence(const QString& markdown) {
  static const QRegularExpression fence(QStringLiteral("^ {0,3}(`{3,}|~{3,})(.*)$"));
  QChar openChar;
  qsizetype openRun = 0;
  for (const QStringView line : QStringView(markdown).split(u'\n')) {
    const QRegularExpressionMatch match = fence.match(line.toString());
    if (!match.hasMatch()) continue;
    const QString run = match.captured(1);
    if (openRun == 0) {
      openChar = run[0];
      openRun = run.size();
    } else if (run[0] == openChar && run.size() >= openRun && match.captured(2).trimmed().isEmpty()) {
      openRun = 0;
    }
  }
  return openRun > 0;
}

QStringList replySegments(const QString& preparedMarkdown, int minimumSize) {
  const MarkdownDocument document(preparedMarkdown);
  const QStringList lines = preparedMarkdown.split(u'\n');
  // 0-based lines where a run may begin: each top-level block's first line, and inside a
  // top-level list the blank lines before each item but the first (so that a long list is not
  // drawn again whole while it grows).
  std::vector<int> starts;
  for (cmark_node* node = cmark_node_first_child(document.root()); node; node = cmark_node_next(node)) {
    starts.push_back(std::max(0, cmark_node_get_start_line(node) - 1));
    if (cmark_node_get_type(node) != CMARK_NODE_LIST) continue;
    for (cmark_node* item = cmark_node_next(cmark_node_first_child(node)); item; item = cmark_node_next(item)) {
      int line = cmark_node_get_start_line(item) - 1;
      while (line - 1 > starts.back() && lines[line - 1].trimmed().isEmpty()) --line;
      starts.push_back(line);
    }
  }
  QStringList segments;
  QString current;
  int line = 0;
  for (std::size_t i = 1; i <= starts.size(); ++i) {
    const int end = i < starts.size() ? starts[i] : int(lines.size());
    if (end <= line) continue;
    if (current.size() >= minimumSize) {
      segments.push_back(current);
      current.clear();
    }
    for (; line < end; ++line) current += lines[line] + u'\n';
  }
  for (; line < lines.size(); ++line) current += lines[line] + u'\n';
  if (!current.isEmpty()) current.chop(1);
  if (!current.isEmpty() || segments.isEmpty()) segments.push_back(current);
  return segments;
}

namespace {

// How many leading runs of a cut are settled: every run but the last ends with its line break;
// the last cut holds once the first line after it that is not blank is complete too.
qsizetype settledRuns(const QStringList& runs) {
  const QString& last = runs.back();
  qsizetype text = 0;
  while (text < last.size() && last[text].isSpace()) ++text;
  const bool complete = last.indexOf(u'\n', text) >= 0;
  return std::max<qsizetype>(0, runs.size() - (complete ? 1 : 2));
}

}  // namespace

QStringList ReplyRunCutter::cut(const QString& preparedMarkdown) {
  if (!preparedMarkdown.startsWith(settledText_)) reset();
  const QStringList tail = replySegments(preparedMarkdown.mid(settledText_.size()), minimumSize_);
  const qsizetype keep = settledRuns(tail);
  for (qsizetype i = 0; i < keep; ++i) settle(tail[i]);
  // The open run's settled blocks become a run of their own once they hold half a run, so that
  // the next updates draw again only the blocks still growing.
  const QString open = tail.mid(keep).join(QString());
  const QStringList blocks = replySegments(open, 1);
  qsizetype head = 0;
  for (qsizetype i = 0; i < settledRuns(blocks); ++i) head += blocks[i].size();
  if (head >= minimumSize_ / 2 && head < open.size()) {
    settle(open.left(head));
    return settled_ + QStringList{open.mid(head)};
  }
  return settled_ + tail.mid(keep);
}

void ReplyRunCutter::settle(const QString& run) {
  settled_.push_back(run);
  settledText_ += run;
}

void ReplyRunCutter::reset() {
  settled_.clear();
  settledText_.clear();
}

}  // namespace app
