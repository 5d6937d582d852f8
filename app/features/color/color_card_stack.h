#pragma once

#include <QList>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "app/core/annotation/color_sample.h"

class QLineEdit;
class QScrollArea;

namespace app {

class ResponsiveColorGrid;

struct ColorCardStackHandlers {
  std::function<void(const QString& name)> onRename;
  std::function<void(int from, int to)> onReorder;
  std::function<void(const QString& value)> onCopy;
  std::function<void(const ColorSample& sample)> onRemove;
  std::function<void(QPointF point)> onWindowDrag;
};

// The palette's name with its colour count; a tap edits the name.
class EditablePaletteName : public QWidget {
  Q_OBJECT
 public:
  explicit EditablePaletteName(std::function<void(const QString&)> onRename, QWidget* parent = nullptr);
  void setName(const QString& name, int count);
  bool editing() const { return editing_; }
  QString displayText() const;
  QLineEdit* field() const { return field_; }
  void startEditing();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void commit();

  std::function<void(const QString&)> onRename_;
  QString name_;
  int count_ = 0;
  bool editing_ = false;
  QLineEdit* field_ = nullptr;
};

// The palette tab's body: the editable name, and the colours as a grid of cards that can be
// reordered by drag and drop, copied value by value and removed; a resize grip at the corner.
class ColorCardStack : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeaderHeight = 44;
  static constexpr int kPadding = 12;

  explicit ColorCardStack(ColorCardStackHandlers handlers, QWidget* parent = nullptr);
  void setPalette(const QString& name, const QList<ColorSample>& samples);

  EditablePaletteName* nameView() const { return name_; }
  ResponsiveColorGrid* grid() const { return grid_; }
  QWidget* emptyState() const { return empty_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void layoutChildren();

  ColorCardStackHandlers handlers_;
  EditablePaletteName* name_;
  ResponsiveColorGrid* grid_;
  QWidget* empty_;
  QWidget* grip_;
};

// The cards in palette order, as many per row as the width allows.
class ResponsiveColorGrid : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kCardWidth = 154;
  static constexpr int kCardHeight = 148;
  static constexpr int kGap = 8;

  ResponsiveColorGrid(const ColorCardStackHandlers& handlers, QWidget* parent = nullptr);
  void setSamples(const QList<ColorSample>& samples);
  static int columnsFor(double width, int count);
  static double contentWidthFor(double width, int columns);
  // The index the dragged card lands on when dropped on the card at `target`; none when it stays.
  static std::optional<int> dropIndex(int dragged, int target);

  QScrollArea* scrollArea() const { return scroll_; }
  // The cards made so far, in palette order: only those in and next to the viewport exist.
  QList<QWidget*> cards() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The sample indices [first, last) whose cards are in or next to the viewport.
  std::pair<int, int> visibleRange(int columns) const;
  // Sizes the content for every sample and makes the cards of the visible rows only.
  void realizeVisibleCards();

  const ColorCardStackHandlers& handlers_;
  QScrollArea* scroll_;
  QWidget* content_;
  QList<ColorSample> samples_;
  std::map<int, QWidget*> cards_;  // by sample index
};

}  // namespace app
