#include "app/features/chat/formula_html.h"

#include <QHash>

namespace app {
namespace {

const QHash<QString, QString>& symbols() {
  static const QHash<QString, QString> table = [] {
    QHash<QString, QString> t;
    const char* pairs[][2] = {
        {"alpha", "α"},   {"beta", "β"},     {"gamma", "γ"},   {"delta", "δ"},   {"epsilon", "ε"}, {"varepsilon", "ε"},
        {"zeta", "ζ"},    {"eta", "η"},      {"theta", "θ"},   {"iota", "ι"},    {"kappa", "κ"},   {"lambda", "λ"},
        {"mu", "μ"},      {"nu", "ν"},       {"xi", "ξ"},      {"pi", "π"},      {"rho", "ρ"},     {"sigma", "σ"},
        {"tau", "τ"},     {"upsilon", "υ"},  {"phi", "φ"},     {"varphi", "φ"},  {"chi", "χ"},     {"psi", "ψ"},
        {"omega", "ω"},   {"Gamma", "Γ"},    {"Delta", "Δ"},   {"Theta", "Θ"},   {"Lambda", "Λ"},  {"Xi", "Ξ"},
        {"Pi", "Π"},      {"Sigma", "Σ"},    {"Phi", "Φ"},     {"Psi", "Ψ"},     {"Omega", "Ω"},   {"times", "×"},
        {"cdot", "·"},    {"div", "÷"},      {"pm", "±"},      {"mp", "∓"},      {"leq", "≤"},     {"le", "≤"},
        {"geq", "≥"},     {"ge", "≥"},       {"neq", "≠"},     {"ne", "≠"},      {"approx", "≈"},  {"equiv", "≡"},
        {"sim", "∼"},     {"infty", "∞"},    {"sum", "∑"},     {"prod", "∏"},    {"int", "∫"},     {"oint", "∮"},
        {"partial", "∂"}, {"nabla", "∇"},    {"in", "∈"},      {"notin", "∉"},   {"subset", "⊂"},  {"subseteq", "⊆"},
        {"cup", "∪"},     {"cap", "∩"},      {"forall", "∀"},  {"exists", "∃"},  {"to", "→"},      {"rightarrow", "→"},
        {"leftarrow", "←"}, {"Rightarrow", "⇒"}, {"Leftrightarrow", "⇔"}, {"mapsto", "↦"}, {"ldots", "…"}, {"cdots", "⋯"},
        {"circ", "∘"},    {"degree", "°"},   {"angle", "∠"},   {"perp", "⊥"},    {"parallel", "∥"}, {"emptyset", "∅"},
        {"neg", "¬"},     {"land", "∧"},     {"lor", "∨"},     {"langle", "⟨"},  {"rangle", "⟩"},  {"quad", "  "},
        {"qquad", "    "}, {",", " "},      {";", " "},       {"!", ""},        {"{", "{"},       {"}", "}"},
        {"%", "%"},       {"$", "$"},        {"\\", "<br/>"},
    };
    for (const auto& [name, symbol] : pairs) t.insert(QString::fromLatin1(name), QString::fromUtf8(symbol));
    for (const char* fn : {"sin", "cos", "tan", "log", "ln", "exp", "lim", "max", "min", "det", "sec", "csc", "cot"})
      t.insert(QString::fromLatin1(fn), QStringLiteral("<span style=\"font-style:normal\">%1</span>").arg(QLatin1String(fn)));
    return t;
  }();
  return table;
}

// A recursive reader over the formula text.
class FormulaReader {
 public:
  explicit FormulaReader(const QString& tex) : tex_(tex) {}

  QString readAll() {
    QString out;
    while (pos_ < tex_.size()) out += readAtom();
    return out;
  }

 private:
  // One group {…} (its content) or one atom.
  QString readArgument() {
    skipSpaces();
    if (pos_ >= tex_.size()) return {};
    if (tex_[pos_] == u'{') {
      ++pos_;
      QString out;
      while (pos_ < tex_.size() && tex_[pos_] != u'}') out += readAtom();
      if (pos_ < tex_.size()) ++pos_;
      return out;
    }
    return readAtom();
  }

  QString readRawArgument() {
    skipSpaces();
    if (pos_ >= tex_.size() || tex_[pos_] != u'{') return readAtom();
    const qsizetype start = ++pos_;
    int depth = 1;
    while (pos_ < tex_.size() && depth > 0) {
      if (tex_[pos_] == u'{') ++depth;
      if (tex_[pos_] == u'}') --depth;
      ++pos_;
    }
    return tex_.mid(start, pos_ - start - (depth == 0 ? 1 : 0)).toHtmlEscaped();
  }

  void skipSpaces() {
    while (pos_ < tex_.size() && tex_[pos_] == u' ') ++pos_;
  }

  QString readCommand() {
    const qsizetype start = ++pos_;
    if (pos_ < tex_.size() && !tex_[pos_].isLetter()) return symbolOr(QString(tex_[pos_++]));
    while (pos_ < tex_.size() && tex_[pos_].isLetter()) ++pos_;
    const QString name = tex_.mid(start, pos_ - start);
    if (name == u"frac" || name == u"dfrac" || name == u"tfrac") {
      const QString top = readArgument();
      const QString bottom = readArgument();
      return QStringLiteral("(%1)/(%2)").arg(top, bottom);
    }
    if (name == u"sqrt") return QStringLiteral("√(%1)").arg(readArgument());
    if (name == u"text" || name == u"mathrm" || name == u"operatorname")
      return QStringLiteral("<span style=\"font-style:normal\">%1</span>").arg(readRawArgument());
    if (name == u"mathbf" || name == u"boldsymbol") return QStringLiteral("<b>%1</b>").arg(readArgument());
    if (name == u"left" || name == u"right" || name == u"big" || name == u"Big" || name == u"displaystyle") return {};
    if (name == u"overline" || name == u"bar") return readArgument() + QStringLiteral("\u0305");
    if (name == u"hat") return readArgument() + QStringLiteral("\u0302");
    if (name == u"vec") return readArgument() + QStringLiteral("\u20D7");
    return symbolOr(name);
  }

  static QString symbolOr(const QString& name) {
    const auto found = symbols().constFind(name);
    return found != symbols().constEnd() ? *found : (QStringLiteral("\\") + name).toHtmlEscaped();
  }

  QString readAtom() {
    const QChar c = tex_[pos_];
    if (c == u'\\') return readCommand();
    if (c == u'^' || c == u'_') {
      ++pos_;
      const QString inner = readArgument();
      return c == u'^' ? QStringLiteral("<sup>%1</sup>").arg(inner) : QStringLiteral("<sub>%1</sub>").arg(inner);
    }
    if (c == u'{') return readArgument();
    ++pos_;
    if (c.isLetter()) return QStringLiteral("<i>%1</i>").arg(c);
    return QString(c).toHtmlEscaped();
  }

  const QString& tex_;
  qsizetype pos_ = 0;
};

}  // namespace

QString formulaHtml(const QString& tex) {
  return QStringLiteral("<span style=\"font-family:serif\">%1</span>").arg(FormulaReader(tex.trimmed()).readAll());
}

}  // namespace app
