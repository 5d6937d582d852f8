#include "app/core/reply_content/reply_content_preparation.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>

#include "app/core/reply_content/markdown_document.h"

namespace app {
namespace {

struct Fence {
  QChar mark;
  qsizetype run = 0;
};

// A header line followed by a delimiter row: "| a | b |" over "|:---|---:|".
bool startsTable(const QString& line, const QString* next) {
  static const QRegularExpression delimiterCell(QStringLiteral("^:?-{3,}:?$"));
  if (line.startsWith(QStringLiteral("    ")) || line.startsWith(u'\t') || !line.contains(u'|') || !next) return false;
  QString delimiter = next->trimmed();
  if (!delimiter.contains(u'|')) return false;
  if (delimiter.startsWith(u'|')) delimiter.remove(0, 1);
  if (delimiter.endsWith(u'|')) delimiter.chop(1);
  const QStringList cells = delimiter.split(u'|');
  return std::all_of(cells.begin(), cells.end(),
                     [](const QString& cell) { return delimiterCell.match(cell.trimmed()).hasMatch(); });
}

void measure(cmark_node* block, ReplyTableMeasure& into) {
  for (cmark_node* node = cmark_node_first_child(block); node; node = cmark_node_next(node)) {
    const QByteArray type = cmark_node_get_type_string(node);
    if (type == "table") {
      int bodyRows = 0;
      for (cmark_node* row = cmark_node_first_child(node); row; row = cmark_node_next(row))
        if (!cmark_gfm_extensions_get_table_row_is_header(row)) ++bodyRows;
      into.maxRows = std::max(into.maxRows, bodyRows);
      into.maxColumns = std::max(into.maxColumns, int(cmark_gfm_extensions_get_table_columns(node)));
    } else if (cmark_node_get_type(node) == CMARK_NODE_BLOCK_QUOTE) {
      measure(node, into);
    } else if (cmark_node_get_type(node) == CMARK_NODE_LIST) {
      for (cmark_node* item = cmark_node_first_child(node); item; item = cmark_node_next(item)) measure(item, into);
    }
  }
}

}  // namespace

QString separateReplyTables(const QString& content) {
  static const QRegularExpression fencePattern(QStringLiteral("^ {0,3}(`{3,}|~{3,})(.*)$"));
  QString unified = content;
  unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  const QStringList lines = unified.split(u'\n');
  QStringList written;
  std::optional<Fence> open;
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const QString& line = lines[i];
    const QRegularExpressionMatch fence = fencePattern.match(line);
    if (fence.hasMatch()) {
      const QString run = fence.captured(1);
      if (!open) {
        open = Fence{run[0], run.size()};
      } else if (run[0] == open->mark && run.size() >= open->run && fence.captured(2).trimmed().isEmpty()) {
        open.reset();
      }
    } else if (!open && startsTable(line, i + 1 < lines.size() ? &lines[i + 1] : nullptr) && !written.isEmpty() &&
               !written.back().trimmed().isEmpty()) {
      written << QString();
    }
    written << line;
  }
  return written.join(u'\n');
}

ReplyTableMeasure measureReplyTables(const QString& preparedContent) {
  const MarkdownDocument document(preparedContent);
  ReplyTableMeasure result;
  measure(document.root(), result);
  return result;
}

ReplyTableLayout replyTableLayout(const ReplyTableMeasure& measure, std::optional<double> maxWidth) {
  ReplyTableLayout layout;
  layout.compact = measure.maxColumns >= 5 || (measure.maxColumns >= 3 && maxWidth && *maxWidth < 480);
  if (layout.compact) {
    layout.horizontalInset = 8;
    layout.verticalInset = 5;
  }
  layout.striped = measure.maxRows >= 8;
  return layout;
}

std::optional<QUrl> browsableReplyLink(const QString& target) {
  const QUrl url(target, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  if ((scheme != u"https" && scheme != u"http") || url.host().isEmpty()) return std::nullopt;
  return url;
}

}  // namespace app
