#pragma once

#include <QRgb>
#include <QString>
#include <QStringList>

#include "app/core/reply_content/reply_content_preparation.h"
#include "app/features/ai_chat/code_highlighter.h"

namespace app {

// The colours and table layout a reply is drawn with.
struct ReplyHtmlStyle {
  QRgb text = 0xff000000;
  QRgb secondaryText = 0xff666666;
  QRgb link = 0xff2563eb;
  QRgb stripe = 0xfff3f4f6;
  QRgb grid = 0xffd1d5db;
  QRgb headerBackground = 0xffe5e7eb;
  QRgb surface = 0xffffffff;  // what the reply lies on: the body cells of tables
  CodeHighlightColors code{0xff1f2937, 0xff7c3aed, 0xff047857, 0xff6b7280, 0xffb45309};
  ReplyTableLayout tables;
  // A block still open at the end of a streaming reply is shown without highlighting.
  bool streaming = false;
  int copiedBlock = -1;     // the code block whose button reads "已复制"
  int firstCodeBlock = 0;  // the number of the first code block of this text in its message
  bool operator==(const ReplyHtmlStyle&) const = default;
};

// A reply's Markdown as rich text for the reply view, with the source of each fenced code block
// for its copy button (links "copy-code:<index>"). Raw HTML is shown as text, images as their
// source text (never fetched), formulas between $ … $ and $$ … $$ as formulas.
struct ReplyHtml {
  QString html;
  QStringList codeBlocks;
};
ReplyHtml renderReplyHtml(const QString& preparedMarkdown, const ReplyHtmlStyle& style);

inline constexpr auto kCopyCodeScheme = "copy-code";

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
