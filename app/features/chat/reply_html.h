#pragma once

#include <QRgb>
#include <QString>
#include <QStringList>

#include <optional>

#include "app/core/chat/reply/reply_content_preparation.h"
#include "app/features/chat/code_highlighter.h"
#include "app/features/chat/reply_runs.h"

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
  // A block still open at the end of a streaming reply, or drawn in pieces while it streams, is
  // shown without highlighting.
  bool streaming = false;
  // Once the reply is complete, a block drawn in pieces is highlighted one piece after another,
  // each going on from where the one before ends (`continuedCode`); till its turn a piece is
  // shown without highlighting.
  bool pieceWaits = false;
  CodeHighlightState continuedCode;
  int copiedBlock = -1;     // the code block whose button reads "已复制"
  // The number of the run's first code block in its message (the block it goes on with, if any).
  int firstCodeBlock = 0;
  bool operator==(const ReplyHtmlStyle&) const = default;
};

// A run of a reply's Markdown as rich text for the reply view, with the source of each fenced code
// block for its copy button (links "copy-code:<index>"); of a block the run only goes on with, the
// source of its piece. Raw HTML is shown as text, images as their source text (never fetched),
// formulas between $ … $ and $$ … $$ as formulas.
struct ReplyHtml {
  QString html;
  QStringList codeBlocks;
  // Of a run that ends inside a block the next run goes on with: where the block's highlighting
  // stands at the run's end; none while the block is shown without highlighting.
  std::optional<CodeHighlightState> codeGoesOnFrom;
};
ReplyHtml renderReplyHtml(const ReplyRun& run, const ReplyHtmlStyle& style);

inline constexpr auto kCopyCodeScheme = "copy-code";

}  // namespace app
