#include "app/shared/widgets/text_block.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace app {

TextBlock::TextBlock(QString text, QFont font, ColorSource color, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), font_(std::move(font)), color_(std::move(color)) {
  setAttribute(Qt::WA_TranslucentBackground);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  setAccessibleName(text_);
}

void TextBlock::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  setAccessibleName(text_);
  forgetLayouts();
  updateGeometry();
  update();
}

void TextBlock::setFont(const QFont& font) {
  font_ = font;
  forgetLayouts();
  updateGeometry();
  update();
}

void TextBlock::setColorSource(ColorSource color) {
  color_ = std::move(color);
  update();
}

void TextBlock::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

void TextBlock::setMaxLines(std::optional<int> maxLines) {
  maxLines_ = maxLines;
  forgetLayouts();
  updateGeometry();
  update();
}

void TextBlock::setLineHeight(double factor) {
  lineHeight_ = factor;
  updateGeometry();
  update();
}

void TextBlock::setWrap(bool wrap) {
  wrap_ = wrap;
  QSizePolicy policy = sizePolicy();
  policy.setHeightForWidth(wrap);
  setSizePolicy(policy);
  forgetLayouts();
  updateGeometry();
  update();
}

QColor TextBlock::color() const { return color_ ? color_(this) : QColor(Qt::black); }

double TextBlock::lineAdvance() const {
  const QFontMetricsF metrics(font_);
  return lineHeight_ ? *lineHeight_ * font_.pixelSize() : metrics.height();
}

TextBlock::Layout TextBlock::layoutFor(int width) const {
  const auto known = layouts_.constFind(width);
  if (known != layouts_.constEnd()) return *known;
  if (layouts_.size() >= 4) layouts_.clear();
  return *layouts_.insert(width, layOut(width));
}

void TextBlock::forgetLayouts() { layouts_.clear(); }

TextBlock::Layout TextBlock::layOut(int width) const {
  Layout out;
  const QFontMetricsF metrics(font_);
  const double w = std::max(1, width);
  if (!wrap_) {
    const QString single = QString(text_).replace('\n', ' ');
    const QString cut = metrics.elidedText(single, Qt::ElideRight, w);
    out.elided = cut != single;
    out.lines << cut;
    return out;
  }
  const QStringList paragraphs = text_.split('\n');
  for (int p = 0; p < paragraphs.size(); ++p) {
    QTextLayout layout(paragraphs[p], font_);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(w);
      const QString part = paragraphs[p].mid(line.textStart(), line.textLength());
      if (maxLines_ && out.lines.size() == *maxLines_ - 1) {
        // The last allowed line takes the rest of the text and cuts it.
        const QString rest = paragraphs[p].mid(line.textStart());
        const bool more = p + 1 < paragraphs.size();
        const QString cut = metrics.elidedText(rest.trimmed() + (more ? QStringLiteral(" …") : QString()),
                                               Qt::ElideRight, w);
        out.elided = more || cut != rest.trimmed();
        out.lines << cut;
        layout.endLayout();
        return out;
      }
      out.lines << part.trimmed();
    }
    layout.endLayout();
    if (paragraphs[p].isEmpty()) out.lines << QString();
  }
  return out;
}

QStringList TextBlock::linesForWidth(int width) const { return layoutFor(width).lines; }
bool TextBlock::isElided(int width) const { return layoutFor(width).elided; }

QSize TextBlock::sizeHint() const {
  const QFontMetricsF metrics(font_);
  double widest = 0;
  for (const QString& line : text_.split('\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
  const int w = int(std::ceil(widest)) + 1;
  return {w, wrap_ ? heightForWidth(w) : int(std::ceil(lineAdvance()))};
}

QSize TextBlock::minimumSizeHint() const { return {0, int(std::ceil(lineAdvance()))}; }

int TextBlock::heightForWidth(int width) const {
  const int lines = std::max<int>(1, int(layoutFor(width).lines.size()));
  return int(std::ceil(lines * lineAdvance()));
}

void TextBlock::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font_);
  painter.setPen(color());
  const Layout layout = layoutFor(width());
  const double advance = lineAdvance();
  const double total = layout.lines.size() * advance;
  double y = 0;
  if (alignment_ & Qt::AlignVCenter) y = (height() - total) / 2;
  else if (alignment_ & Qt::AlignBottom) y = height() - total;
  const Qt::Alignment horizontal = alignment_ & Qt::AlignHorizontal_Mask;
  for (const QString& line : layout.lines) {
    painter.drawText(QRectF(0, y, width(), advance), int(horizontal | Qt::AlignVCenter), line);
    y += advance;
  }
}

}  // namespace app
