#include "app/core/chat/reply/reply_content_preparation.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <algorithm>

#include "app/core/chat/reply/markdown_document.h"

namespace app {
namespace {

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

// A line of the source without its break (CR LF, CR or LF); `end` is the index after the break.
struct SourceLine {
  QString text;
  qsizetype end = 0;
};

std::vector<SourceLine> splitLines(QStringView source) {
  std::vector<SourceLine> lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < source.size(); ++i) {
    if (source[i] != u'\n' && source[i] != u'\r') continue;
    const qsizetype breakEnd = source[i] == u'\r' && i + 1 < source.size() && source[i + 1] == u'\n' ? i + 2 : i + 1;
    lines.push_back({source.mid(start, i - start).toString(), breakEnd});
    start = breakEnd;
    i = breakEnd - 1;
  }
  lines.push_back({source.mid(start).toString(), source.size()});
  return lines;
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
  // Without a '|' no line starts a table, and without a CR no line break changes: a huge reply
  // without tables is not copied line by line.
  if (!content.contains(u'|') && !content.contains(u'\r')) return content;
  return ReplyTablePreparer().prepare(content);
}

void ReplyTablePreparer::write(const QString& line, const QString* next, Scan& scan, QString& out) {
  static const QRegularExpression fencePattern(QStringLiteral("^ {0,3}(`{3,}|~{3,})(.*)$"));
  const QRegularExpressionMatch fence = fencePattern.match(line);
  if (fence.hasMatch()) {
    const QString run = fence.captured(1);
    if (scan.fenceRun == 0) {
      scan.fenceMark = run[0];
      scan.fenceRun = run.size();
    } else if (run[0] == scan.fenceMark && run.size() >= scan.fenceRun && fence.captured(2).trimmed().isEmpty()) {
      scan.fenceRun = 0;
    }
  } else if (scan.fenceRun == 0 && scan.afterText && startsTable(line, next)) {
    out += u'\n';
  }
  out += line;
  out += u'\n';
  scan.afterText = !line.trimmed().isEmpty();
}

QString ReplyTablePreparer::prepare(const QString& content) {
  if (!content.startsWith(settledContent_)) reset();
  const QStringView rest = QStringView(content).mid(settledContent_.size());
  // Two lines or fewer settle nothing, and without a '|' or a CR they are written as they are: a
  // growing paragraph of one endless line is not copied and matched line by line at every update.
  if (rest.count(u'\n') <= 1 && !rest.contains(u'|') && !rest.contains(u'\r')) {
    // Nothing inserted or changed yet: the text itself, shared, not a copy of megabytes.
    if (verbatim_) return content;
    QString out = settledPrepared_;
    out.append(rest);
    return out;
  }
  const std::vector<SourceLine> lines = splitLines(rest);
  // A line's outcome depends on the line after it, so it holds once that line is complete.
  const std::size_t settling = lines.size() > 2 ? lines.size() - 2 : 0;
  for (std::size_t i = 0; i < settling; ++i) {
    const qsizetype before = settledPrepared_.size();
    write(lines[i].text, &lines[i + 1].text, scan_, settledPrepared_);
    const qsizetype read = lines[i].end - (i > 0 ? lines[i - 1].end : 0);
    verbatim_ = verbatim_ && settledPrepared_.size() - before == read && rest[lines[i].end - 1] == u'\n';
  }
  if (settling > 0) settledContent_ += rest.left(lines[settling - 1].end);
  Scan scan = scan_;
  QString tail;
  for (std::size_t i = settling; i < lines.size(); ++i)
    write(lines[i].text, i + 1 < lines.size() ? &lines[i + 1].text : nullptr, scan, tail);
  tail.chop(1);
  // Nothing inserted or changed: the text itself, shared; kept lines and tail joined would be a
  // copy of megabytes at every update.
  if (verbatim_ && QStringView(content).mid(settledContent_.size()) == tail) return content;
  return settledPrepared_ + tail;
}

void ReplyTablePreparer::reset() {
  settledContent_.clear();
  settledPrepared_.clear();
  verbatim_ = true;
  scan_ = {};
}

ReplyTableMeasure measureReplyTables(const QString& preparedContent) {
  // A table's delimiter row has a '|'; without one the text is not parsed.
  if (!preparedContent.contains(u'|')) return {};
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
