#include "app/features/chat/reply_runs.h"

#include <QRegularExpression>

#include <cmark-gfm.h>

#include <algorithm>

#include "app/core/chat/reply/markdown_document.h"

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

// Where the line that closes the block opened by the fence line `fence` begins in `lines`; -1
// while they leave the block open.
qsizetype closingLine(const QString& fence, QStringView lines) {
  FenceScan scan;
  scan.read(fence);
  qsizetype start = 0;
  for (const QStringView line : lines.split(u'\n')) {
    if (scan.read(line)) return start;
    start += line.size() + 1;
  }
  return -1;
}

bool staysOpen(const QString& fence, QStringView lines) { return closingLine(fence, lines) < 0; }

// Where the first line of `text` from `from` on that is not blank begins, once that line is
// complete; -1 before.
qsizetype nextCompleteBlockLine(const QString& text, qsizetype from) {
  for (qsizetype end = text.indexOf(u'\n', from); end >= 0; from = end + 1, end = text.indexOf(u'\n', from))
    if (!QStringView(text).mid(from, end - from).trimmed().isEmpty()) return from;
  return -1;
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

// Where `run`, when it is one top-level paragraph, is cut into pieces of at least `minimumSize`
// characters; the last piece is at least as long. A cut lies before a letter that follows a blank
// or a line break, where the text since the last cut leaves no code span, emphasis, formula or
// link open: each piece then parses as the words it holds.
std::vector<qsizetype> paragraphCuts(const QString& run, qsizetype minimumSize) {
  std::vector<qsizetype> cuts;
  if (run.size() < 2 * minimumSize) return cuts;
  const MarkdownDocument document(run);
  cmark_node* only = cmark_node_first_child(document.root());
  if (!only || cmark_node_next(only) || cmark_node_get_type(only) != CMARK_NODE_PARAGRAPH) return cuts;
  qsizetype last = 0;
  int backticks = 0, stars = 0, underscores = 0, dollars = 0, brackets = 0;  // since the last cut
  for (qsizetype at = 1; at + minimumSize < run.size(); ++at) {
    const QChar before = run[at - 1];
    if (before == u'`') ++backticks;
    else if (before == u'*') ++stars;
    else if (before == u'_') ++underscores;
    else if (before == u'$') ++dollars;
    else if (before == u'[') ++brackets;
    else if (before == u']' && brackets > 0) --brackets;
    const bool closed = backticks % 2 == 0 && stars % 2 == 0 && underscores % 2 == 0 && dollars % 2 == 0 && brackets == 0;
    if (at - last < minimumSize || !closed || !run[at].isLetter() || (before != u' ' && before != u'\n')) continue;
    cuts.push_back(last = at);
    backticks = stars = underscores = dollars = brackets = 0;
  }
  return cuts;
}

// The runs of `segment`, complete blocks: itself, or, when it holds a long block, its blocks with
// each paragraph of at least twice `paragraphPiece` characters cut between its words.
QList<ReplyRun> runsOfSegment(const QString& segment, qsizetype paragraphPiece) {
  if (segment.size() < 2 * paragraphPiece) return {ReplyRun{segment}};
  QList<ReplyRun> runs;
  for (const QString& block : replySegments(segment, 1)) {
    qsizetype from = 0;
    for (const qsizetype cut : paragraphCuts(block, paragraphPiece)) {
      runs.push_back({.text = block.mid(from, cut - from), .paragraphGoesOn = true});
      from = cut;
    }
    runs.push_back({block.mid(from)});
  }
  return runs;
}

}  // namespace

QList<ReplyRun> replyRuns(const QString& preparedMarkdown, int minimumSize) {
  QList<ReplyRun> runs;
  for (const QString& segment : replySegments(preparedMarkdown, minimumSize))
    runs += runsOfSegment(segment, 4 * qsizetype(minimumSize));
  return runs;
}

std::optional<QList<ReplyRun>> ReplyRunCutter::goOnInOpenBlock(const QString& preparedMarkdown) {
  const QString code = preparedMarkdown.mid(settledText_.size());
  const qsizetype closing = closingLine(openFence_, code);
  // The block's last piece holds its closing line and the blank lines after it, as a run that
  // ends with the block would.
  const qsizetype after = closing < 0 ? -1 : code.indexOf(u'\n', closing);
  const qsizetype next = after < 0 ? -1 : nextCompleteBlockLine(code, after + 1);
  const QString piece = next < 0 ? code : code.left(next);
  const ReplyRun last =
      settlePieces(piece, lineCuts(closing < 0 ? piece : piece.left(closing), 0, minimumSize_), openFence_);
  if (next < 0) return settled_ + QList<ReplyRun>{last};
  settle(last);
  closedPieces_.emplace_back(firstPiece_, settled_.size());
  openFence_.clear();
  return std::nullopt;
}

QList<ReplyRun> ReplyRunCutter::cut(const QString& preparedMarkdown, bool splitOpenCodeBlock) {
  if (lastRuns_ && splitOpenCodeBlock == lastSplit_ && preparedMarkdown.size() == lastText_.size() &&
      preparedMarkdown.constData() == lastText_.constData())
    return *lastRuns_;
  lastRuns_ = cutAfresh(preparedMarkdown, splitOpenCodeBlock);
  lastText_ = preparedMarkdown;
  lastSplit_ = splitOpenCodeBlock;
  return *lastRuns_;
}

QList<ReplyRun> ReplyRunCutter::cutAfresh(const QString& preparedMarkdown, bool splitOpenCodeBlock) {
  if (!preparedMarkdown.startsWith(settledText_)) reset();
  // Cut back to the settled runs (text taken away), a block's pieces are joined too.
  if (preparedMarkdown.size() == settledText_.size()) joinPieces();
  if (!openFence_.isEmpty())
    if (std::optional<QList<ReplyRun>> runs = goOnInOpenBlock(preparedMarkdown)) return *runs;
  const QStringList tail = replySegments(preparedMarkdown.mid(settledText_.size()), minimumSize_);
  const qsizetype keep = settledRuns(tail);
  for (qsizetype i = 0; i < keep; ++i) settleBlocks(tail[i]);
  QStringList open = tail.mid(keep);
  // The open run's settled blocks become a run of their own once they hold half a run, so that
  // the next updates draw again only the blocks still growing.
  const QString openText = open.join(QString());
  const QStringList blocks = replySegments(openText, 1);
  qsizetype head = 0;
  for (qsizetype i = 0; i < settledRuns(blocks); ++i) head += blocks[i].size();
  if (head >= minimumSize_ / 2 && head < openText.size()) {
    settleBlocks(openText.left(head));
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
  if (open.size() == 1)
    if (const std::vector<qsizetype> words = paragraphCuts(open.front(), 4 * minimumSize_); !words.empty())
      return settled_ + QList<ReplyRun>{settleParagraphPieces(open.front(), words)};
  // Open runs that hold a long paragraph among other blocks (the words that arrived with the
  // paragraph's end and what came after) are cut as a complete reply's are, afresh each time.
  QList<ReplyRun> runs = settled_;
  for (const QString& run : open) runs += runsOfSegment(run, 4 * qsizetype(minimumSize_));
  return runs;
}

void ReplyRunCutter::settle(const ReplyRun& run) {
  settled_.push_back(run);
  settledText_ += run.text;
}

void ReplyRunCutter::settleBlocks(const QString& blocks) {
  for (const ReplyRun& run : runsOfSegment(blocks, 4 * qsizetype(minimumSize_))) settle(run);
}

ReplyRun ReplyRunCutter::settlePieces(const QString& text, const std::vector<qsizetype>& cuts, const QString& beginsIn) {
  qsizetype from = 0;
  for (const qsizetype cut : cuts) {
    settle({text.mid(from, cut - from), from == 0 ? beginsIn : openFence_, true});
    from = cut;
  }
  return {text.mid(from), from == 0 ? beginsIn : openFence_, false};
}

ReplyRun ReplyRunCutter::settleParagraphPieces(const QString& run, const std::vector<qsizetype>& cuts) {
  qsizetype from = 0;
  for (const qsizetype cut : cuts) {
    settle({.text = run.mid(from, cut - from), .paragraphGoesOn = true});
    from = cut;
  }
  return {run.mid(from)};
}

void ReplyRunCutter::joinPieces() {
  if (!openFence_.isEmpty()) {
    for (qsizetype i = firstPiece_; i < settled_.size(); ++i) settledText_.chop(settled_[i].text.size());
    settled_.resize(firstPiece_);
    openFence_.clear();
  }
  for (auto range = closedPieces_.rbegin(); range != closedPieces_.rend(); ++range) {
    ReplyRun whole;
    for (qsizetype i = range->first; i < range->second; ++i) whole.text += settled_[i].text;
    settled_.erase(settled_.begin() + range->first, settled_.begin() + range->second);
    settled_.insert(range->first, whole);
  }
  closedPieces_.clear();
}

void ReplyRunCutter::reset() {
  lastText_.clear();
  lastRuns_.reset();
  settled_.clear();
  settledText_.clear();
  openFence_.clear();
  closedPieces_.clear();
}

}  // namespace app
