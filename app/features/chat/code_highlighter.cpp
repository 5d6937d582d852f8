#include "app/features/chat/code_highlighter.h"

#include <QColor>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace app {
namespace {

// How one family of languages writes comments and strings, and its keywords.
struct LanguageRules {
  QStringList lineComments;
  bool blockComments = false;  // /* ... */
  bool hashIsComment = false;
  bool backtickStrings = false;
  bool markupTags = false;
  QSet<QString> keywords;
};

QSet<QString> words(const char* list) {
  QSet<QString> set;
  for (const QString& word : QString::fromLatin1(list).split(u' ', Qt::SkipEmptyParts)) set.insert(word);
  return set;
}

LanguageRules rulesFor(const QString& name) {
  const QString lang = name.trimmed().toLower();
  LanguageRules rules;
  static const QSet<QString> cLike{"c",  "h",  "cpp", "c++", "cc", "hpp", "cxx", "java", "cs", "csharp", "go", "rust",
                                   "rs", "js", "javascript", "jsx", "mjs", "cjs", "ts", "typescript", "tsx", "kotlin",
                                   "kt", "swift", "dart", "php", "scala", "json", "jsonc", "css", "scss"};
  static const QSet<QString> hashLike{"py", "python", "sh", "bash", "zsh", "shell", "console", "ps1", "powershell", "yaml",
                                      "yml", "toml", "ini", "conf", "rb", "ruby", "r", "perl", "makefile", "cmake", "dockerfile"};
  if (cLike.contains(lang)) {
    rules.lineComments = {QStringLiteral("//")};
    rules.blockComments = true;
    rules.backtickStrings = lang.startsWith(u'j') || lang.startsWith(u't') || lang == u"mjs" || lang == u"cjs" || lang == u"go";
    rules.keywords = words(
        "auto break case catch char class const constexpr continue default delete do double else enum explicit export "
        "extends extern false final float for fn func function goto if impl implements import in inline int interface "
        "let long match mod mut namespace new nil null nullptr override package private protected pub public return "
        "self short signed sizeof static struct super switch template this throw true try type typedef typename union "
        "unsigned use using var virtual void volatile while yield async await as bool string std val def");
  } else if (hashLike.contains(lang)) {
    rules.hashIsComment = true;
    rules.keywords = words(
        "and as assert async await break class continue def del elif else except False finally for from global if "
        "import in is lambda None nonlocal not or pass raise return True try while with yield echo fi then do done "
        "esac case function local export true false null");
  } else if (lang == u"sql") {
    rules.lineComments = {QStringLiteral("--")};
    rules.blockComments = true;
    for (const QString& word : words("select from where insert into values update set delete create table drop alter "
                                     "join left right inner outer on group by order having limit and or not null as "
                                     "primary key index distinct union all case when then else end"))
      rules.keywords.insert(word), rules.keywords.insert(word.toUpper());
  } else if (lang == u"html" || lang == u"htm" || lang == u"xml" || lang == u"svg" || lang == u"vue") {
    rules.markupTags = true;
  } else {
    rules.lineComments = {QStringLiteral("//")};
    rules.blockComments = true;
    rules.hashIsComment = lang.isEmpty() ? false : true;
  }
  return rules;
}

QString span(const QString& text, QRgb color) {
  return QStringLiteral("<span style=\"color:%1\">%2</span>")
      .arg(QColor::fromRgba(color).name(QColor::HexRgb), text.toHtmlEscaped());
}

bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

using Inside = CodeHighlightState::Inside;

QRgb colorOf(Inside inside, const CodeHighlightColors& colors) {
  switch (inside) {
    case Inside::blockComment:
    case Inside::markupComment: return colors.comment;
    case Inside::markupTag: return colors.keyword;
    case Inside::string: return colors.string;
    case Inside::nothing: break;
  }
  return colors.text;
}

// Where the comment, tag or string that `state` is inside ends, searched for from `from`: past
// its closing characters, or at the end of the code, with `state` left as it is when the code
// after it (past the line break that joins them) goes on inside it.
qsizetype tokenEnd(const QString& code, qsizetype from, CodeHighlightState& state) {
  const qsizetype n = code.size();
  const auto past = [&](QStringView close) {
    const qsizetype at = code.indexOf(close, from);
    if (at < 0) return n;
    state = {};
    return at + close.size();
  };
  switch (state.inside) {
    case Inside::blockComment: return past(u"*/");
    case Inside::markupComment: return past(u"-->");
    case Inside::markupTag: return past(u">");
    case Inside::string: {
      const QChar quote = state.quote;
      qsizetype end = from;
      while (end < n && code[end] != quote && (quote == u'`' || code[end] != u'\n')) end += code[end] == u'\\' ? 2 : 1;
      // A backslash at the very end escapes the line break after the code; only backtick strings
      // go on over line breaks of their own.
      if (end > n || (end == n && quote == u'`')) return n;
      state = {};
      return std::min<qsizetype>(end + 1, n);
    }
    case Inside::nothing: break;
  }
  return from;
}

}  // namespace

QString highlightedCodeHtml(const QString& code, const QString& language, const CodeHighlightColors& colors) {
  return highlightedCodeHtml(code, language, colors, {}).html;
}

HighlightedCode highlightedCodeHtml(const QString& code, const QString& language, const CodeHighlightColors& colors,
                                    CodeHighlightState from) {
  const LanguageRules rules = rulesFor(language);
  QString out;
  out.reserve(code.size() * 2);
  QString plain;
  const auto flush = [&] {
    out += plain.toHtmlEscaped();
    plain.clear();
  };
  const qsizetype n = code.size();
  CodeHighlightState state = from;
  qsizetype i = tokenEnd(code, 0, state);
  if (i > 0) out += span(code.left(i), colorOf(from.inside, colors));
  while (i < n) {
    const QChar c = code[i];
    const QStringView rest = QStringView(code).mid(i);
    qsizetype end = -1;
    QRgb color = colors.text;
    CodeHighlightState token;
    qsizetype searchFrom = i;
    if (rules.markupTags && c == u'<') {
      token.inside = rest.startsWith(u"<!--") ? Inside::markupComment : Inside::markupTag;
    } else if (rules.blockComments && rest.startsWith(u"/*")) {
      token.inside = Inside::blockComment;
      searchFrom = i + 2;
    } else if ((rules.hashIsComment && c == u'#') ||
               std::any_of(rules.lineComments.begin(), rules.lineComments.end(),
                           [&](const QString& marker) { return rest.startsWith(marker); })) {
      end = code.indexOf(u'\n', i);
      if (end < 0) end = n;
      color = colors.comment;
    } else if (!rules.markupTags && (c == u'"' || c == u'\'' || (rules.backtickStrings && c == u'`'))) {
      token = {Inside::string, c};
      searchFrom = i + 1;
    } else if (c.isDigit() && (i == 0 || !isWordChar(code[i - 1]))) {
      end = i;
      while (end < n && (isWordChar(code[end]) || code[end] == u'.')) ++end;
      color = colors.number;
    } else if ((c.isLetter() || c == u'_') && (i == 0 || !isWordChar(code[i - 1]))) {
      end = i;
      while (end < n && isWordChar(code[end])) ++end;
      const QString word = code.mid(i, end - i);
      if (!rules.keywords.contains(word)) {
        plain += word;
        i = end;
        continue;
      }
      color = colors.keyword;
    }
    if (token.inside != Inside::nothing) {
      color = colorOf(token.inside, colors);
      end = tokenEnd(code, searchFrom, token);
      state = token;  // still inside only when the token runs to the end
    }
    if (end < 0) {
      plain += c;
      ++i;
      continue;
    }
    flush();
    out += span(code.mid(i, end - i), color);
    i = end;
  }
  flush();
  return {out, state};
}

}  // namespace app
