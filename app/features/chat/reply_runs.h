#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace app {

// Whether the text ends inside a fence that was never closed.
bool endsInOpenFence(const QString& markdown);

// The text cut between top-level blocks into runs of at least `minimumSize` characters (the last
// run may be shorter). Cuts depend only on the text before them, so a growing reply keeps all its
// runs but the last and only that one has to be drawn again.
QStringList replySegments(const QString& preparedMarkdown, int minimumSize = 600);

// A run of a reply: a piece of its text drawn as one rich text. A fenced code block still open at
// the end of a streaming reply may lie in several runs, cut between its lines: each run after its
// first carries the block's opening fence line, so that it parses as the rest of that block.
struct ReplyRun {
  QString text;
  QString fence;        // the opening fence line of the code block the run begins inside; empty: none
  bool goesOn = false;  // the run ends inside a code block that the next run goes on with
  bool paragraphGoesOn = false;  // the run ends inside a paragraph that the next run goes on with
  // The text as it parses: after the fence line of the block it begins inside.
  QString markdown() const { return fence.isEmpty() ? text : fence + u'\n' + text; }
  bool operator==(const ReplyRun&) const = default;
};

// The runs of a complete reply: replySegments' runs, a paragraph of at least eight times
// `minimumSize` characters cut between its words into pieces of at least four times it, as a
// growing one is cut.
QList<ReplyRun> replyRuns(const QString& preparedMarkdown, int minimumSize = 600);

// The runs of a growing reply, cut between its top-level blocks, reading again only the text
// after the runs that later text can no longer change. A cut is settled once the line after it is
// complete: block starts on finished lines stay where they are, and the text after a top-level
// block start parses the same on its own. Settled runs are cut as replyRuns cuts them; the
// settled blocks of the open run are set apart once they hold half a run, so the last run holds
// only the blocks still growing. A long paragraph still growing at the end is cut between its
// words too, where no code span, emphasis, formula or link is
// open, so that a reply of one endless paragraph draws again only its last words; its pieces
// stay. Text that does not extend the settled runs is cut afresh.
class ReplyRunCutter {
 public:
  explicit ReplyRunCutter(int minimumSize = 600) : minimumSize_(minimumSize) {}
  // With `splitOpenCodeBlock` (while the reply streams), a top-level fenced code block still open
  // at the end is cut between its lines too, so that it draws again only its last lines. Its
  // pieces last, also once the block closes and once the reply is complete (joined, the block
  // would be drawn again whole in one frame); without the flag no other block is cut so.
  QList<ReplyRun> cut(const QString& preparedMarkdown, bool splitOpenCodeBlock);
  void reset();
  // The characters the settled runs cover (read again by no later cut that extends them).
  qsizetype settledLength() const { return settledText_.size(); }

 private:
  QList<ReplyRun> cutAfresh(const QString& preparedMarkdown, bool splitOpenCodeBlock);
  void settle(const ReplyRun& run);
  // Settles complete blocks as replyRuns cuts them: a paragraph that grew by much in one update
  // (a flood, or a reply updated seldom) is still drawn in pieces.
  void settleBlocks(const QString& blocks);
  // Settles the pieces of `text` before each of `cuts`; the first piece begins inside the block
  // opened by `beginsIn` (empty: outside any block). Gives the last piece.
  ReplyRun settlePieces(const QString& text, const std::vector<qsizetype>& cuts, const QString& beginsIn);
  // Goes on with the code block the settled runs end inside: its pieces, or, once it has closed
  // and the first line after it that is not blank is complete, settles its last piece and gives
  // nothing.
  std::optional<QList<ReplyRun>> goOnInOpenBlock(const QString& preparedMarkdown);
  // Each block drawn in pieces is one run again; an open one is cut afresh (text taken away up to
  // the end of the settled runs).
  void joinPieces();
  // Settles the pieces of `run`, a lone growing paragraph, before each of `cuts`; gives the last.
  ReplyRun settleParagraphPieces(const QString& run, const std::vector<qsizetype>& cuts);

  int minimumSize_;
  QList<ReplyRun> settled_;
  QString settledText_;
  // While the settled runs end inside an open code block: its fence line and its first run.
  QString openFence_;
  qsizetype firstPiece_ = 0;
  // The settled runs [first, end) of each closed block drawn in pieces.
  std::vector<std::pair<qsizetype, qsizetype>> closedPieces_;
  // The last text cut (shared, not copied) and its runs: a view that draws its runs over several
  // turns cuts the same text again in each, and comparing megabytes with the settled text each
  // time would hold the loop for milliseconds.
  QString lastText_;
  bool lastSplit_ = false;
  std::optional<QList<ReplyRun>> lastRuns_;
};

}  // namespace app
