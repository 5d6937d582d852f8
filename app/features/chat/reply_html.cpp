#include "app/features/chat/reply_html.h"

#include <QColor>
#include <QRegularExpression>

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm.h>

#include <utility>

#include "app/core/chat/reply/markdown_document.h"
#include "app/features/chat/formula_html.h"
#include "app/features/chat/reply_runs.h"

namespace app {
namespace {

QString css(QRgb color) { return QColor::fromRgba(color).name(QColor::HexRgb); }

QString literal(cmark_node* node) { return QString::fromUtf8(cmark_node_get_literal(node)); }

QString typeName(cmark_node* node) { return QString::fromLatin1(cmark_node_get_type_string(node)); }

// Inline formulas: $…$ (not $$) and \(…\); everything else escaped.
QString textWithFormulas(const QString& text) {
  static const QRegularExpression inlineFormula(QStringLiteral(R"((?<!\$)\$(?!\$)([^$\n]+?)\$(?!\$)|\\\((.+?)\\\))"));
  QString out;
  qsizetype last = 0;
  for (auto it = inlineFormula.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    out += text.mid(last, match.capturedStart(0) - last).toHtmlEscaped();
    out += formulaHtml(match.hasCaptured(1) ? match.captured(1) : match.captured(2));
    last = match.capturedEnd(0);
  }
  return out + text.mid(last).toHtmlEscaped();
}

// The plain text of an inline tree (for a formula paragraph).
QString plainText(cmark_node* node) {
  QString out;
  for (cmark_node* child = cmark_node_first_child(node); child; child = cmark_node_next(child)) {
    const cmark_node_type type = cmark_node_get_type(child);
    if (type == CMARK_NODE_TEXT || type == CMARK_NODE_CODE) out += literal(child);
    else if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK) out += u'\n';
    else out += plainText(child);
  }
  return out;
}

class Renderer {
 public:
  Renderer(const ReplyHtmlStyle& style, const ReplyRun& run, const QString& markdown, bool lastBlockOpen)
      : style_(style), run_(run), lines_(QStringView(markdown).split(u'\n')), lastBlockOpen_(lastBlockOpen) {}

  ReplyHtml render(cmark_node* root) {
    cmark_node* last = cmark_node_last_child(root);
    lastCodeBlock_ = last && cmark_node_get_type(last) == CMARK_NODE_CODE_BLOCK ? last : nullptr;
    continuedBlock_ = run_.fence.isEmpty() ? nullptr : cmark_node_first_child(root);
    children(root);
    return {QStringLiteral("<div style=\"color:%1\">%2</div>").arg(css(style_.text), out_), codeBlocks_, codeGoesOnFrom_};
  }

 private:
  void children(cmark_node* node) {
    for (cmark_node* child = cmark_node_first_child(node); child; child = cmark_node_next(child)) visit(child);
  }

  void wrap(const QString& open, cmark_node* node, const QString& close) {
    out_ += open;
    children(node);
    out_ += close;
  }

  void visit(cmark_node* node) {
    switch (cmark_node_get_type(node)) {
      case CMARK_NODE_PARAGRAPH:
        paragraph(node);
        return;
      case CMARK_NODE_HEADING: {
        static constexpr double sizes[] = {20, 18, 16, 14, 13.5, 13.5};
        const int level = std::clamp(cmark_node_get_heading_level(node), 1, 6);
        wrap(QStringLiteral("<p style=\"margin-top:10px;margin-bottom:6px;font-size:%1px;font-weight:600\">")
                 .arg(sizes[level - 1]),
             node, QStringLiteral("</p>"));
        return;
      }
      case CMARK_NODE_BLOCK_QUOTE:
        out_ += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" style=\"margin:4px 0\"><tr>"
                               "<td width=\"2\" bgcolor=\"%1\"></td><td bgcolor=\"%2\" style=\"padding:4px 10px;color:%3\">")
                    .arg(css(style_.link), css(style_.stripe), css(style_.secondaryText));
        children(node);
        out_ += QStringLiteral("</td></tr></table>");
        return;
      case CMARK_NODE_LIST: {
        const bool ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
        const int start = cmark_node_get_list_start(node);
        // No space of its own above a list: a run that begins inside a list must lie against the
        // run before it as the list's items lie against one another.
        wrap(ordered ? QStringLiteral("<ol start=\"%1\" style=\"margin-top:0\">").arg(start)
                     : QStringLiteral("<ul style=\"margin-top:0\">"),
             node, ordered ? QStringLiteral("</ol>") : QStringLiteral("</ul>"));
        return;
      }
      case CMARK_NODE_ITEM:
        item(node);
        return;
      case CMARK_NODE_CODE_BLOCK:
        codeBlock(node);
        return;
      case CMARK_NODE_HTML_BLOCK:
        out_ += QStringLiteral("<p>%1</p>").arg(literal(node).toHtmlEscaped().replace(u'\n', QStringLiteral("<br/>")));
        return;
      case CMARK_NODE_THEMATIC_BREAK:
        out_ += QStringLiteral("<hr/>");
        return;
      case CMARK_NODE_TEXT:
        out_ += textWithFormulas(literal(node));
        return;
      case CMARK_NODE_SOFTBREAK:
        out_ += u' ';
        return;
      case CMARK_NODE_LINEBREAK:
        out_ += QStringLiteral("<br/>");
        return;
      case CMARK_NODE_CODE:
        out_ += QStringLiteral("<code style=\"background-color:%1\">%2</code>").arg(css(style_.stripe), literal(node).toHtmlEscaped());
        return;
      case CMARK_NODE_HTML_INLINE:
        out_ += literal(node).toHtmlEscaped();
        return;
      case CMARK_NODE_EMPH:
        wrap(QStringLiteral("<i>"), node, QStringLiteral("</i>"));
        return;
      case CMARK_NODE_STRONG:
        wrap(QStringLiteral("<b>"), node, QStringLiteral("</b>"));
        return;
      case CMARK_NODE_LINK: {
        const QString href = QString::fromUtf8(cmark_node_get_url(node));
        wrap(QStringLiteral("<a href=\"%1\" style=\"color:%2\">").arg(href.toHtmlEscaped(), css(style_.link)), node,
             QStringLiteral("</a>"));
        return;
      }
      case CMARK_NODE_IMAGE:
        // Never fetched: the source stands in the text.
        out_ += QString::fromUtf8(cmark_node_get_url(node)).toHtmlEscaped();
        return;
      default:
        break;
    }
    const QString type = typeName(node);
    if (type == u"table") table(node);
    else if (type == u"strikethrough") wrap(QStringLiteral("<s>"), node, QStringLiteral("</s>"));
    else children(node);
  }

  void paragraph(cmark_node* node) {
    const QString text = plainText(node).trimmed();
    if (text.size() > 4 && text.startsWith(QLatin1String("$$")) && text.endsWith(QLatin1String("$$"))) {
      out_ += QStringLiteral("<p align=\"center\">%1</p>").arg(formulaHtml(text.mid(2, text.size() - 4)));
      return;
    }
    cmark_node* parent = cmark_node_parent(node);
    if (parent && cmark_node_get_type(parent) == CMARK_NODE_ITEM) {
      // Paragraphs of list items space themselves from what is above them, and only in an item
      // set apart by a blank line.
      wrap(looseItem(parent) ? QStringLiteral("<p style=\"margin:8px 0 0 0\">") : QStringLiteral("<p style=\"margin:0\">"),
           node, QStringLiteral("</p>"));
      return;
    }
    wrap(QStringLiteral("<p>"), node, QStringLiteral("</p>"));
  }

  // Whether the source line `line` (1-based) is blank.
  bool blankLine(int line) const { return line >= 1 && line <= lines_.size() && lines_[line - 1].trimmed().isEmpty(); }

  // An item is loose when a blank line sets it apart from the item before, or lies between two
  // of its blocks. Unlike a whole list's looseness, this depends on nothing below the item, so a
  // list cut between its items draws as the whole list: a run that begins inside a list begins
  // with the blank lines before its first item.
  bool looseItem(cmark_node* item) const {
    const int start = cmark_node_get_start_line(item);
    if (cmark_node_previous(item) && blankLine(start - 1)) return true;
    cmark_node* list = cmark_node_parent(item);
    if (!cmark_node_previous(item) && !cmark_node_previous(list) && cmark_node_get_type(cmark_node_parent(list)) == CMARK_NODE_DOCUMENT &&
        start > 1) {
      bool allBlank = true;
      for (int line = 1; line < start && allBlank; ++line) allBlank = blankLine(line);
      if (allBlank) return true;
    }
    for (cmark_node* child = cmark_node_next(cmark_node_first_child(item)); child; child = cmark_node_next(child))
      if (blankLine(cmark_node_get_start_line(child) - 1)) return true;
    return false;
  }

  void item(cmark_node* node) {
    out_ += QStringLiteral("<li>");
    if (typeName(node) == u"tasklist")
      out_ += cmark_gfm_extensions_get_tasklist_item_checked(node) ? QStringLiteral("☑ ") : QStringLiteral("☐ ");
    children(node);
    out_ += QStringLiteral("</li>");
  }

  void codeBlock(cmark_node* node) {
    const int index = style_.firstCodeBlock + int(codeBlocks_.size());
    QString code = literal(node);
    if (code.endsWith(u'\n')) code.chop(1);
    codeBlocks_.push_back(code);
    const QString language = QString::fromUtf8(cmark_node_get_fence_info(node)).section(u' ', 0, 0);
    // A block drawn in pieces stays unhighlighted while the reply streams, also once it closes
    // (highlighted, every piece would be drawn again in one frame), and then till its piece's turn.
    const bool goesOn = run_.goesOn && node == lastCodeBlock_;
    const bool piece = node == continuedBlock_ || goesOn;
    const bool plain =
        piece ? style_.streaming || style_.pieceWaits : style_.streaming && lastBlockOpen_ && node == lastCodeBlock_;
    QString body;
    if (plain) {
      body = code.toHtmlEscaped();
    } else {
      HighlightedCode highlighted = highlightedCodeHtml(
          code, language, style_.code, node == continuedBlock_ ? style_.continuedCode : CodeHighlightState{});
      body = std::move(highlighted.html);
      if (goesOn) codeGoesOnFrom_ = highlighted.end;
    }
    // A block drawn over several runs has its head (margin, top line, header) in the first and its
    // foot (bottom line, margin) in the last, so that the pieces lie against one another.
    const bool head = node != continuedBlock_;
    const bool foot = !run_.goesOn || node != lastCodeBlock_;
    const auto [frameOpen, frameClose] = codeFrame(head, foot);
    out_ += frameOpen;
    if (head)
      out_ += QStringLiteral(
                  "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>"
                  "<td style=\"color:%1;font-size:11px\">%2</td><td align=\"right\" style=\"font-size:11px\">"
                  "<a href=\"%3:%4\" style=\"color:%5;text-decoration:none\">%6</a></td></tr></table>")
                  .arg(css(style_.secondaryText), language.toHtmlEscaped(), QLatin1String(kCopyCodeScheme),
                       QString::number(index), css(style_.link),
                       index == style_.copiedBlock ? QStringLiteral("已复制") : QStringLiteral("复制代码"));
    // Rich text drops a line break right after <pre> and one right before </pre>: the code's own
    // first and last breaks (a piece may begin or end with a blank line) stay.
    out_ += QStringLiteral("<pre style=\"font-size:12.5px;margin:%1px 0 0 0;color:%2\">\n%3\n</pre>")
                .arg(head ? 4 : 0)
                .arg(css(style_.text), body);
    out_ += frameClose;
  }

  // The HTML around a code block's content: its margins, its grid lines and the stripe colour
  // behind it. Grid lines are the table's own colour showing around the content's cell (cell
  // borders are drawn as antialiased polygons, edge by edge, and cost more than the text they
  // frame): through a cell spacing of 1 around a whole block; a piece, open where the block goes
  // on, shows them through 1-px side cells and rows, which cost more and so are kept to pieces.
  std::pair<QString, QString> codeFrame(bool head, bool foot) const {
    if (head && foot)
      return {QStringLiteral("<table width=\"100%\" cellspacing=\"1\" cellpadding=\"8\" bgcolor=\"%1\" style=\"margin:6px 0\">"
                             "<tr><td bgcolor=\"%2\">")
                  .arg(css(style_.grid), css(style_.stripe)),
              QStringLiteral("</td></tr></table>")};
    const QString line = QStringLiteral("<tr><td colspan=\"3\" style=\"line-height:1px;-qt-line-height-type:fixed\"></td></tr>");
    return {QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\" bgcolor=\"%1\" "
                           "style=\"margin:%2px 0 %3px 0\">%4"
                           "<tr><td width=\"1\"></td><td bgcolor=\"%5\" style=\"padding:%6px 8px %7px 8px\">")
                .arg(css(style_.grid))
                .arg(head ? 6 : 0)
                .arg(foot ? 6 : 0)
                .arg(head ? line : QString(), css(style_.stripe))
                .arg(head ? 8 : 0)
                .arg(foot ? 8 : 0),
            QStringLiteral("</td><td width=\"1\"></td></tr>%1</table>").arg(foot ? line : QString())};
  }

  void table(cmark_node* node) {
    const int columns = int(cmark_gfm_extensions_get_table_columns(node));
    const uint8_t* alignments = cmark_gfm_extensions_get_table_alignments(node);
    const ReplyTableLayout& layout = style_.tables;
    // Grid lines through the cell spacing, as for code blocks; so every cell has a background.
    out_ += QStringLiteral("<table cellspacing=\"1\" bgcolor=\"%1\" style=\"margin:6px 0\">").arg(css(style_.grid));
    int bodyRow = 0;
    for (cmark_node* row = cmark_node_first_child(node); row; row = cmark_node_next(row)) {
      const bool header = cmark_gfm_extensions_get_table_row_is_header(row);
      const bool striped = !header && layout.striped && (++bodyRow % 2 == 0);
      const QString background = header ? css(style_.headerBackground) : striped ? css(style_.stripe) : css(style_.surface);
      out_ += QStringLiteral("<tr bgcolor=\"%1\">").arg(background);
      int column = 0;
      for (cmark_node* cell = cmark_node_first_child(row); cell; cell = cmark_node_next(cell), ++column) {
        const char align = column < columns && alignments ? char(alignments[column]) : 0;
        const QString alignment = align == 'c' ? QStringLiteral("center") : align == 'r' ? QStringLiteral("right") : QStringLiteral("left");
        out_ += QStringLiteral("<%1 align=\"%2\" style=\"padding:%3px %4px;%5\">")
                    .arg(header ? QStringLiteral("th") : QStringLiteral("td"), alignment)
                    .arg(layout.verticalInset)
                    .arg(layout.horizontalInset)
                    .arg(header ? QStringLiteral("font-weight:600") : QString());
        children(cell);
        out_ += header ? QStringLiteral("</th>") : QStringLiteral("</td>");
      }
      out_ += QStringLiteral("</tr>");
    }
    out_ += QStringLiteral("</table>");
  }

  const ReplyHtmlStyle& style_;
  const ReplyRun& run_;
  QList<QStringView> lines_;
  bool lastBlockOpen_;
  cmark_node* lastCodeBlock_ = nullptr;
  cmark_node* continuedBlock_ = nullptr;  // the code block the run begins inside
  QString out_;
  QStringList codeBlocks_;
  std::optional<CodeHighlightState> codeGoesOnFrom_;
};

}  // namespace

ReplyHtml renderReplyHtml(const ReplyRun& run, const ReplyHtmlStyle& style) {
  const QString markdown = run.markdown();
  const MarkdownDocument document(markdown);
  Renderer renderer(style, run, markdown, style.streaming && endsInOpenFence(markdown));
  return renderer.render(document.root());
}

}  // namespace app
