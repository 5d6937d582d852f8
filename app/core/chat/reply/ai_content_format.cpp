#include "app/core/chat/reply/ai_content_format.h"

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

#include "app/core/chat/reply/html_fragment.h"
#include "app/core/chat/reply/markdown_document.h"

namespace app {
namespace {

using Node = HtmlFragment::Node;

const QString kWrapperStart = QStringLiteral(
    "<div style=\"font-family:Segoe UI,sans-serif;font-size:14px;line-height:1.65;color:#20252b;background:#ffffff\">");

QString styleFor(const QString& element) {
  static const std::map<QString, QString> styles{
      {QStringLiteral("table"), QStringLiteral("border-collapse:collapse;width:100%;margin:12px 0")},
      {QStringLiteral("th"), QStringLiteral("border:1px solid #ccd2d8;padding:8px;text-align:left;background:#eef2f5")},
      {QStringLiteral("td"), QStringLiteral("border:1px solid #ccd2d8;padding:8px;vertical-align:top")},
      {QStringLiteral("pre"), QStringLiteral("white-space:pre-wrap;background:#eef2f5;padding:12px")},
      {QStringLiteral("code"), QStringLiteral("font-family:Consolas,monospace")},
      {QStringLiteral("blockquote"), QStringLiteral("border-left:3px solid #ccd2d8;padding-left:12px")},
  };
  const auto found = styles.find(element);
  return found == styles.end() ? QString() : found->second;
}

bool isSafeUrl(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.scheme().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

QString alignmentOf(Node cell) {
  const QString align = HtmlFragment::attribute(cell, "align");
  if (align == u"left" || align == u"center" || align == u"right") return align;
  static const QRegularExpression styleAlign(QStringLiteral("text-align\\s*:\\s*(left|center|right)"),
                                             QRegularExpression::CaseInsensitiveOption);
  QString last;
  for (auto it = styleAlign.globalMatch(HtmlFragment::attribute(cell, "style")); it.hasNext();)
    last = it.next().captured(1).toLower();
  return last;
}

std::optional<long long> integerAttribute(Node element, const char* name) {
  bool ok = false;
  const long long value = HtmlFragment::attribute(element, name).trimmed().toLongLong(&ok);
  return ok ? std::optional(value) : std::nullopt;
}

const QRegularExpression& languageClass() {
  static const QRegularExpression pattern(QStringLiteral("^language-([\\w+-]+)$"));
  return pattern;
}

// A fence of `mark` that the text does not contain.
QString fenceFor(const QString& text, QChar mark, int length) {
  QString fence(length, mark);
  while (text.contains(fence)) fence += mark;
  return fence;
}

QString inlineCode(const QString& text) {
  const QString fence = fenceFor(text, u'`', 1);
  return fence + u' ' + text + u' ' + fence;
}

QString escapedText(const QString& data) {
  static const QRegularExpression space(QStringLiteral("\\s+"));
  QString collapsed = data;
  collapsed.replace(space, QStringLiteral(" "));
  QString escaped;
  escaped.reserve(collapsed.size());
  for (const QChar c : collapsed) {
    if (QStringView(u"\\`*_[]<>|").contains(c)) escaped += u'\\';
    escaped += c;
  }
  return escaped;
}

QString markdownOf(Node node);

QString childrenMarkdown(Node element) {
  QString result;
  for (Node child : HtmlFragment::children(element)) result += markdownOf(child);
  return result;
}

QString fencedCode(Node pre) {
  const QString text = HtmlFragment::textContent(pre);
  const QString fence = fenceFor(text, u'`', 3);
  QString language;
  const std::vector<Node> codes = HtmlFragment::descendants(pre, QStringLiteral("code"));
  if (!codes.empty()) language = languageClass().match(HtmlFragment::attribute(codes.front(), "class")).captured(1);
  return QStringLiteral("\n\n") + fence + language + u'\n' + text + (text.endsWith(u'\n') ? QString() : QStringLiteral("\n")) +
         fence + QStringLiteral("\n\n");
}

QString listMarkdown(Node list, bool ordered) {
  long long counter = ordered ? integerAttribute(list, "start").value_or(1) : 1;
  QStringList items;
  for (Node child : HtmlFragment::children(list)) {
    if (HtmlFragment::name(child) != u"li") continue;
    const QString marker = ordered ? QString::number(counter++) + QStringLiteral(". ") : QStringLiteral("- ");
    items << marker + childrenMarkdown(child).trimmed().replace(u'\n', QStringLiteral("\n    "));
  }
  return QStringLiteral("\n\n") + items.join(u'\n') + QStringLiteral("\n\n");
}

Node nearestTable(Node node) {
  for (Node up = HtmlFragment::parent(node); up; up = HtmlFragment::parent(up))
    if (HtmlFragment::name(up) == u"table") return up;
  return nullptr;
}

QString cellText(Node cell) {
  static const QRegularExpression lineBreaks(QStringLiteral("\\s*\\n\\s*"));
  static const QRegularExpression bar(QStringLiteral("(?<!\\\\)\\|"));
  QString text = childrenMarkdown(cell).trimmed();
  text.replace(lineBreaks, QStringLiteral(" "));
  text.replace(bar, QStringLiteral("\\|"));
  return text;
}

QString tableMarkdown(Node table) {
  std::vector<QStringList> rows;
  std::vector<QString> alignments;
  std::map<int, long long> pending;  // column -> rows still covered by a cell above
  for (Node tr : HtmlFragment::descendants(table, QStringLiteral("tr"))) {
    if (nearestTable(tr) != table) continue;
    std::map<int, long long> next;
    for (const auto& [column, count] : pending)
      if (count > 1) next[column] = count - 1;
    QStringList cells;
    for (Node cell : HtmlFragment::children(tr)) {
      const QString name = HtmlFragment::name(cell);
      if (name != u"th" && name != u"td") continue;
      while (pending.count(int(cells.size()))) cells << QString();
      const int column = int(cells.size());
      const auto colspan = int(std::clamp<long long>(integerAttribute(cell, "colspan").value_or(1), 1, 50));
      const long long rowspan = std::clamp<long long>(integerAttribute(cell, "rowspan").value_or(1), 1, 100);
      cells << cellText(cell);
      for (int extra = 1; extra < colspan; ++extra) cells << QString();
      if (rows.empty()) {
        while (int(alignments.size()) < column) alignments.emplace_back();
        const QString alignment = alignmentOf(cell);
        for (int copy = 0; copy < colspan; ++copy) alignments.push_back(alignment);
      }
      if (rowspan >= 2)
        for (int covered = column; covered < column + colspan; ++covered) next[covered] = rowspan - 1;
    }
    while (std::any_of(pending.begin(), pending.end(), [&cells](const auto& entry) { return entry.first >= cells.size(); }))
      cells << QString();
    pending = std::move(next);
    if (!cells.isEmpty()) rows.push_back(cells);
  }
  if (rows.empty()) return {};
  qsizetype width = 0;
  for (const QStringList& row : rows) width = std::max(width, row.size());
  const auto line = [width](QStringList cells) {
    while (cells.size() < width) cells << QString();
    return QStringLiteral("| ") + cells.join(QStringLiteral(" | ")) + QStringLiteral(" |");
  };
  QStringList separators;
  for (qsizetype column = 0; column < width; ++column) {
    const QString alignment = column < qsizetype(alignments.size()) ? alignments[std::size_t(column)] : QString();
    separators << (alignment == u"right" ? QStringLiteral("---:")
                   : alignment == u"center" ? QStringLiteral(":---:")
                   : alignment == u"left" ? QStringLiteral(":---")
                                          : QStringLiteral("---"));
  }
  QStringList body;
  for (std::size_t row = 1; row < rows.size(); ++row) body << line(rows[row]);
  return QStringLiteral("\n\n") + line(rows.front()) + u'\n' + line(separators) + u'\n' + body.join(u'\n') +
         QStringLiteral("\n\n");
}

QString markdownOf(Node node) {
  if (HtmlFragment::isText(node)) return escapedText(HtmlFragment::textData(node));
  if (!HtmlFragment::isElement(node)) return {};
  const QString name = HtmlFragment::name(node);
  const auto inner = [node] { return childrenMarkdown(node).trimmed(); };
  static const QStringList ignored{QStringLiteral("script"), QStringLiteral("style"),  QStringLiteral("head"),
                                   QStringLiteral("iframe"), QStringLiteral("object"), QStringLiteral("template"),
                                   QStringLiteral("svg")};
  if (ignored.contains(name)) return {};
  if (name == u"pre") return fencedCode(node);
  if (name == u"table") return tableMarkdown(node);
  if (name == u"ul" || name == u"ol") return listMarkdown(node, name == u"ol");
  if (name.size() == 2 && name[0] == u'h' && name[1] >= u'1' && name[1] <= u'6')
    return QStringLiteral("\n\n") + QString(name[1].digitValue(), u'#') + u' ' + inner() + QStringLiteral("\n\n");
  if (name == u"p" || name == u"div" || name == u"section" || name == u"article")
    return QStringLiteral("\n\n") + inner() + QStringLiteral("\n\n");
  if (name == u"br") return QStringLiteral("\n");
  if (name == u"strong" || name == u"b") return QStringLiteral("**") + inner() + QStringLiteral("**");
  if (name == u"em" || name == u"i") return u'*' + inner() + u'*';
  if (name == u"del" || name == u"s") return QStringLiteral("~~") + inner() + QStringLiteral("~~");
  if (name == u"code") return inlineCode(HtmlFragment::textContent(node));
  if (name == u"blockquote") {
    QStringList lines = inner().split(u'\n');
    for (QString& line : lines) line.prepend(QStringLiteral("> "));
    return QStringLiteral("\n\n") + lines.join(u'\n') + QStringLiteral("\n\n");
  }
  if (name == u"hr") return QStringLiteral("\n\n---\n\n");
  if (name == u"a") {
    const QString href = HtmlFragment::attribute(node, "href");
    if (!isSafeUrl(href)) return childrenMarkdown(node);
    return u'[' + childrenMarkdown(node) + QStringLiteral("](<") + href + QStringLiteral(">)");
  }
  if (name == u"img") return HtmlFragment::attribute(node, "alt");
  return childrenMarkdown(node);
}

}  // namespace

QString AiContentFormat::toHtml(const QString& markdown) {
  HtmlFragment fragment(MarkdownDocument(markdown).html());
  static const QRegularExpression codeLanguage(QStringLiteral("^language-[\\w+-]+$"));
  for (Node element : fragment.elements()) {
    const QString name = HtmlFragment::name(element);
    if (name == u"script" || name == u"style" || name == u"iframe" || name == u"object") {
      fragment.detach(element);
      continue;
    }
    const bool hasHref = HtmlFragment::hasAttribute(element, "href");
    const QString href = HtmlFragment::attribute(element, "href");
    const QString alignment = alignmentOf(element);
    const std::optional<long long> start = integerAttribute(element, "start");
    const QString className = HtmlFragment::attribute(element, "class");
    HtmlFragment::removeAttributes(element);
    if (hasHref && isSafeUrl(href)) HtmlFragment::setAttribute(element, "href", href);
    if (name == u"ol" && start) HtmlFragment::setAttribute(element, "start", QString::number(*start));
    if (name == u"code" && codeLanguage.match(className).hasMatch()) HtmlFragment::setAttribute(element, "class", className);
    QString style = styleFor(name);
    if ((name == u"th" || name == u"td") && !alignment.isEmpty()) style += QStringLiteral(";text-align:") + alignment;
    if (!style.isEmpty()) HtmlFragment::setAttribute(element, "style", style);
  }
  return kWrapperStart + fragment.html() + QStringLiteral("</div>");
}

QString AiContentFormat::fromHtml(const QString& html) {
  const HtmlFragment fragment(extractFragment(html));
  QString markdown;
  for (Node node : fragment.topLevel()) markdown += markdownOf(node);
  return markdown.trimmed();
}

QString AiContentFormat::extractFragment(const QString& html) {
  static const QRegularExpression start(QStringLiteral("StartFragment:(\\d+)"));
  static const QRegularExpression end(QStringLiteral("EndFragment:(\\d+)"));
  const QRegularExpressionMatch startMatch = start.match(html);
  const QRegularExpressionMatch endMatch = end.match(html);
  if (startMatch.hasMatch() && endMatch.hasMatch()) {
    bool startOk = false;
    bool endOk = false;
    const qint64 a = startMatch.captured(1).toLongLong(&startOk);
    const qint64 b = endMatch.captured(1).toLongLong(&endOk);
    const QByteArray bytes = html.toUtf8();
    // Offsets too long for 64 bits count as absent.
    if (startOk && endOk && 0 <= a && a <= b && b <= bytes.size()) return QString::fromUtf8(bytes.mid(a, b - a));
  }
  const QString startMarker = QStringLiteral("<!--StartFragment-->");
  const qsizetype from = html.indexOf(startMarker);
  const qsizetype to = html.indexOf(QStringLiteral("<!--EndFragment-->"));
  if (from < 0 || to < 0 || from >= to) return html;
  return html.mid(from + startMarker.size(), to - from - startMarker.size());
}

}  // namespace app
