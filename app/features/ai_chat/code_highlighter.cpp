#include "app/features/ai_chat/code_highlighter.h"

#include <QColor>
#include <QSet>
#include <QStringList>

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

}  // namespace

QString highlightedCodeHtml(const QString& code, const QString& language, const CodeHighlightColors& colors) {
  const LanguageRules rules = rulesFor(language);
  QString out;
  out.reserve(code.size() * 2);
  QString plain;
  const auto flush = [&] {
    out += plain.toHtmlEscaped();
    plain.clear();
  };
  const qsizetype n = code.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = code[i];
    const QStringView rest = QStringView(code).mid(i);
    qsizetype end = -1;
    QRgb color = colors.text;
    if (rules.markupTags && c == u'<') {
      end = code.indexOf(u'>', i);
      end = end < 0 ? n : end + 1;
      color = rest.startsWith(u"<!--") ? colors.comment : colors.keyword;
      if (rest.startsWith(u"<!--")) {
        const qsizetype close = code.indexOf(QStringLiteral("-->"), i);
        end = close < 0 ? n : close + 3;
      }
    } else if (rules.blockComments && rest.startsWith(u"/*")) {
      const qsizetype close = code.indexOf(QStringLiteral("*/"), i + 2);
      end = close < 0 ? n : close + 2;
      color = colors.comment;
    } else if ((rules.hashIsComment && c == u'#') ||
               std::any_of(rules.lineComments.begin(), rules.lineComments.end(),
                           [&](const QString& marker) { return rest.startsWith(marker); })) {
      end = code.indexOf(u'\n', i);
      if (end < 0) end = n;
      color = colors.comment;
    } else if (!rules.markupTags && (c == u'"' || c == u'\'' || (rules.backtickStrings && c == u'`'))) {
      end = i + 1;
      while (end < n && code[end] != c && (c == u'`' || code[end] != u'\n')) end += code[end] == u'\\' ? 2 : 1;
      end = std::min<qsizetype>(end + 1, n);
      color = colors.string;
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
  return out;
}

}  // namespace app
