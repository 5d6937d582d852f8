#include "app/features/ai_chat/reply_runs.h"

#include <QRegularExpression>

#include <cmark-gfm.h>

#include <algorithm>

#include "app/core/reply_content/markdown_document.h"

namespace app {

namespace {

// Follows fences line by line: the open fence's character and run (0: none is open).
struct FenceScan {
  QChar mark;
  qsizetype run = 0;
  // Reads one line; true when it closes the open fence.
  bool read(QStringView line) {
    static const QRegularExpression fence(QStringLiteral("^ {0,3}(`{3,}|~{3,})(.*)$"));
    const QRegularExpressionMatch match = fence.match(line.toString());
    if (!match.hasMatch()) return false;
    const QString found = match.captured(1);
    if (run == 0) {
      mark = found[0];
      run = found.size();
      return false;
    }
    if (found[0] != mark || found.size() < run || !match.captured(2).trimmed().isEmpty()) return false;
    run = 0;
    return true;
  }
};

// Whether `lines`, after the fence line `fence` that opens a block, leave that block open.
bool staysOpen(const QString& fence, QStringView lines) {
  FenceScan scan;
  scan.read(fence);
  for (const QStringView line : lines.split(u'\n'))
    if (scan.read(line)) return false;
  return true;
}

}  // namespace

bool endsInOpenFence(const QString& markdown) {
  FenceScan scan;
  for (const QStringView line : QStringView(markdown).split(u'\n')) scan.read(line);
  return scan.run > 0;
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

// Where the top-level fenced code block that `run` ends inside opens: the start of its fence line;
// -1 when the run ends outside one or in its fence line. The line test alone may be misled by
// fences in lists.
qsizetype openCodeBlockStart(const QString& run) {
  if (!endsInOpenFence(run)) return -1;
  const MarkdownDocument document(run);
  cmark_node* last = cmark_node_last_child(document.root());
  if (!last || cmark_node_get_type(last) != CMARK_NODE_CODE_BLOCK) return -1;
  qsizetype start = 0;
  for (int line = 1; line < cmark_node_get_start_line(last); ++line) start = run.indexOf(u'\n', start) + 1;
  const qsizetype fenceEnd = run.indexOf(u'\n', start);
  return fenceEnd >= 0 && staysOpen(run.mid(start, fenceEnd - start), QStringView(run).mid(fenceEnd + 1)) ? start : -1;
}

// Where `text`, lines of a code block, is cut into pieces: at line starts, each after at least
// `minimumSize` characters since the last cut and at `earliest` at the soonest, never at its end.
std::vector<qsizetype> lineCuts(const QString& text, qsizetype earliest, int minimumSize) {
  std::vector<qsizetype> cuts;
  qsizetype last = 0;
  for (qsizetype end = text.indexOf(u'\n'); end >= 0 && end + 1 < text.size(); end = text.indexOf(u'\n', end + 1))
    if (end + 1 >= earliest && end + 1 - last >= minimumSize) cuts.push_back(last = end + 1);
  return cuts;
}

}  // namespace

QList<ReplyRun> ReplyRunCutter::cut(const QString& preparedMarkdown, bool splitOpenCodeBlock) {
  if (!preparedMarkdown.startsWith(settledText_)) reset();
  if (!openFence_.isEmpty()) {
    // The settled runs end inside an open code block: the rest is its lines, unless it closed.
    const QString code = preparedMarkdown.mid(settledText_.size());
    if (splitOpenCodeBlock && !code.isEmpty() && staysOpen(openFence_, code))
      return settled_ + QList<ReplyRun>{settlePieces(code, lineCuts(code, 0, minimumSize_), openFence_)};
    unsettlePieces();
  }
  const QStringList tail = replySegments(preparedMarkdown.mid(settledText_.size()), minimumSize_);
  const qsizetype keep = settledRuns(tail);
  for (qsizetype i = 0; i < keep; ++i) settle({tail[i]});
  QStringList open = tail.mid(keep);
  // The open run's settled blocks become a run of their own once they hold half a run, so that
  // the next updates draw again only the blocks still growing.
  const QString openText = open.join(QString());
  const QStringList blocks = replySegments(openText, 1);
  qsizetype head = 0;
  for (qsizetype i = 0; i < settledRuns(blocks); ++i) head += blocks[i].size();
  if (head >= minimumSize_ / 2 && head < openText.size()) {
    settle({openText.left(head)});
    open = QStringList{openText.mid(head)};
  }
  // A lone open run (its first line is complete) that ends in an open code block is cut between
  // its lines; the first piece holds the fence line and at least one line of code.
  const qsizetype fence = splitOpenCodeBlock && open.size() == 1 ? openCodeBlockStart(open.front()) : -1;
  const qsizetype fenceEnd = fence < 0 ? -1 : open.front().indexOf(u'\n', fence);
  const qsizetype firstLineEnd = fenceEnd < 0 ? -1 : open.front().indexOf(u'\n', fenceEnd + 1);
  const std::vector<qsizetype> cuts =
      firstLineEnd < 0 ? std::vector<qsizetype>() : lineCuts(open.front(), firstLineEnd + 1, minimumSize_);
  if (!cuts.empty()) {
    openFence_ = open.front().mid(fence, fenceEnd - fence);
    firstPiece_ = settled_.size();
    const ReplyRun last = settlePieces(open.front(), cuts, QString());
    return settled_ + QList<ReplyRun>{last};
  }
  QList<ReplyRun> runs = settled_;
  for (const QString& run : open) runs.push_back({run});
  return runs;
}

void ReplyRunCutter::settle(const ReplyRun& run) {
  settled_.push_back(run);
  settledText_ += run.text;
}

ReplyRun ReplyRunCutter::settlePieces(const QString& text, const std::vector<qsizetype>& cuts, const QString& beginsIn) {
  qsizetype from = 0;
  for (const qsizetype cut : cuts) {
    settle({text.mid(from, cut - from), from == 0 ? beginsIn : openFence_, true});
    from = cut;
  }
  return {text.mid(from), from == 0 ? beginsIn : openFence_, false};
}

void ReplyRunCutter::unsettlePieces() {
  for (qsizetype i = firstPiece_; i < settled_.size(); ++i) settledText_.chop(settled_[i].text.size());
  settled_.resize(firstPiece_);
  openFence_.clear();
}

void ReplyRunCutter::reset() {
  settled_.clear();
  settledText_.clear();
  openFence_.clear();
}

}  // namespace app
