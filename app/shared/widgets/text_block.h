#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

// A painted run of text that wraps to its width, optionally cut after some lines with an
// ellipsis. Its colour is asked for at every paint, so it follows theme changes by itself.
class TextBlock : public QWidget {
  Q_OBJECT

 public:
  using ColorSource = std::function<QColor(const QWidget* self)>;

  TextBlock(QString text, QFont font, ColorSource color, QWidget* parent = nullptr);

  void setText(const QString& text);
  const QString& text() const { return text_; }
  void setFont(const QFont& font);
  void setColorSource(ColorSource color);
  void setAlignment(Qt::Alignment alignment);
  void setMaxLines(std::optional<int> maxLines);
  void setLineHeight(double factor);  // multiple of the font's size; none: the font's own spacing
  void setWrap(bool wrap);            // without wrapping the text is one line, cut to the width

  QColor color() const;
  // The lines as they are laid out at a width (after cutting); for tests and measuring.
  QStringList linesForWidth(int width) const;
  bool isElided(int width) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return wrap_; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Layout {
    QStringList lines;
    bool elided = false;
  };
  // Kept for the last few widths asked: layouts and paints ask again and again for the same.
  Layout layoutFor(int width) const;
  Layout layOut(int width) const;
  void forgetLayouts();
  double lineAdvance() const;

  QString text_;
  QFont font_;
  ColorSource color_;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignVCenter;
  std::optional<int> maxLines_;
  std::optional<double> lineHeight_;
  bool wrap_ = true;
  mutable QHash<int, Layout> layouts_;
};

}  // namespace app
