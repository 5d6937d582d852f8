#pragma once

#include <QRgb>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/shared/widgets/annotation/annotation_pressable.h"

class QVBoxLayout;

namespace app {

class GlassBackdropCache;

// The colour of a label's text or icon: its own when given, else that of the option row or
// module button it sits in.
QRgb annotationContentColor(const QWidget* content, const std::function<QRgb()>& own = {});

// A panel background's colour under a tool window's opacity: the colour's alpha times the
// opacity (clamped to 0..1); unchanged without one.
QColor annotationPanelColor(QRgb color, std::optional<double> backgroundOpacity);

// The drop-down panel of a style module: a fixed width, rounded 6, in the annotation chrome's
// drop-down colours, inset 8, the options stacked 2 apart. Bounded in height, the options share it.
class AnnotationStyleDropdown : public QWidget {
  Q_OBJECT

 public:
  AnnotationStyleDropdown(double width, QList<QWidget*> options, std::optional<double> backgroundOpacity,
                          QWidget* parent = nullptr);

  const QList<QWidget*>& options() const { return options_; }
  // Gives the options a flexible share of a limited height (none: natural height).
  void setHeightLimit(std::optional<double> limit);
  QSize sizeHint() const override;
  int naturalHeight() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QList<QWidget*> options_;
  QVBoxLayout* layout_;
  std::optional<double> backgroundOpacity_;
  std::optional<double> heightLimit_;
};

enum class AnnotationOptionAlignment { center, left };

// One row of a drop-down: its content inside an 8-pixel inset, the accent colour when selected,
// the annotation chrome's text colour otherwise; a tap runs the action.
class AnnotationStyleOption : public AnnotationPressable {
  Q_OBJECT

 public:
  // Takes `content`; an AnnotationText inside paints in the row's colour.
  AnnotationStyleOption(std::function<void()> onTap, QWidget* content, bool selected, double height,
                        AnnotationOptionAlignment alignment, QWidget* parent = nullptr);
  // A text row.
  static AnnotationStyleOption* text(const QString& label, bool selected, std::function<void()> onTap,
                                     double height = 25, double fontSize = 11,
                                     AnnotationOptionAlignment alignment = AnnotationOptionAlignment::center);

  bool isSelected() const { return selected_; }
  QWidget* content() const { return content_; }
  QRgb textColor() const;

 private:
  QWidget* content_;
  bool selected_;
};

// A one-line text that paints in a colour its owner chooses (a row's, a button's).
class AnnotationText : public QWidget {
  Q_OBJECT

 public:
  AnnotationText(QString text, double fontSize, std::function<QRgb()> color, QWidget* parent = nullptr,
                 std::optional<int> maxWidth = std::nullopt);
  const QString& text() const { return text_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  double fontSize_;
  std::function<QRgb()> color_;
  std::optional<int> maxWidth_;
};

// The divider of a style bar: 25 x 46 with a centred line 1 x 30.
class AnnotationStyleDivider : public QWidget {
  Q_OBJECT

 public:
  explicit AnnotationStyleDivider(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The card a style bar sits in: an 8-pixel inset around a content area 60 high, rounded 8, in the
// annotation chrome's card colours (alpha 0.98 without a window opacity). On a
// page with a glass backdrop, what lies behind shows blurred through it.
class AnnotationParameterCard : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kInset = 8;
  static constexpr int kContentHeight = 60;
  static constexpr double kBlurSigma = 16;

  AnnotationParameterCard(QWidget* child, std::optional<double> backgroundOpacity, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }
  QColor background() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* child_;
  std::optional<double> backgroundOpacity_;
  GlassBackdropCache* backdrop_;
};

}  // namespace app
