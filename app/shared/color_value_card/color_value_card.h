#pragma once

#include <QList>
#include <QRgb>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace app {

class AnimatedIconButton;
class ImageNumberBadge;

struct ColorValueCardParams {
  QString id;
  QList<QRgb> colors;  // never empty
  int initialIndex = 0;
  QSet<QRgb> matchedColors;
  std::function<void(const QString& value)> onCopy;
  std::function<void()> onDelete;  // none: no delete button
  bool interactive = true;
  QString swatchKeyPrefix = QStringLiteral("color-value-swatch");
  QString swatchAreaKey;
  std::optional<int> displayNumber;
};

// A compact card of one or more colours, in the tool window's panel colours: a swatch strip that
// pages through them and the current colour's five text forms, each copying itself on a click.
class ColorValueCard : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 148;

  explicit ColorValueCard(ColorValueCardParams params, QWidget* parent = nullptr);

  const ColorValueCardParams& params() const { return params_; }
  void setParams(ColorValueCardParams params);
  int currentIndex() const { return index_; }
  // Moves the pager to `index` (180 ms, ease-out), as the page buttons do.
  void animateToPage(int index);
  bool hovered() const { return hovered_; }
  QSize sizeHint() const override { return {154, kHeight}; }

  // The border a swatch of `color` gets: black over light colours, white over dark ones (38 %).
  static QColor swatchBorderColor(QRgb color);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  friend class ColorSwatchPager;
  void build();
  void layoutChildren();
  void setPagerOffset(double offset);
  void updateRows();
  void updateChrome();
  int clampedInitialIndex() const;

  ColorValueCardParams params_;
  int index_ = 0;
  double offset_ = 0;  // the pager's position in pages
  bool hovered_ = false;
  QWidget* swatches_ = nullptr;
  QWidget* pageStrip_ = nullptr;
  QWidget* previous_ = nullptr;
  QWidget* next_ = nullptr;
  ImageNumberBadge* badge_ = nullptr;
  QWidget* deleteBox_ = nullptr;
  AnimatedIconButton* deleteButton_ = nullptr;
  QVariantAnimation* pageAnimation_ = nullptr;
  QVariantAnimation* deleteFade_ = nullptr;
  QList<QWidget*> rows_;
};

}  // namespace app
