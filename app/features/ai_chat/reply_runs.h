#pragma once

#include <QString>
#include <QStringList>

namespace app {

// Whether the text ends inside a fence that was never closed.
bool endsInOpenFence(const QString& markdown);

// The text cut between top-level blocks into runs of at least `minimumSize` characters (the last
// run may be shorter). Cuts depend only on the text before them, so a growing reply keeps all its
// runs but the last and only that one has to be drawn again.
QStringList replySegments(const QString& preparedMarkdown, int minimumSize = 600);

// The runs of a growing reply, cut between its top-level blocks, reading again only the text
// after the runs that later text can no longer change. A cut is settled once the line after it is
// complete: block starts on finished lines stay where they are, and the text after a top-level
// block start parses the same on its own. Settled runs are cut as replySegments cuts them; the
// settled blocks of the open run are set apart once they hold half a run, so the last run holds
// only the blocks still growing. Text that does not extend the settled runs is cut afresh.
class ReplyRunCutter {
 public:
  explicit ReplyRunCutter(int minimumSize = 600) : minimumSize_(minimumSize) {}
  QStringList cut(const QString& preparedMarkdown);
  void reset();
  // The characters the settled runs cover (read again by no later cut that extends them).
  qsizetype settledLength() const { return settledText_.size(); }

 private:
  void settle(const QString& run);

  int minimumSize_;
  QStringList settled_;
  QString settledText_;
};

}  // namespace app
