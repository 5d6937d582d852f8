#pragma once

#include <QList>
#include <QMargins>
#include <QString>
#include <QWidget>

#include <functional>

#include "app/shared/widgets/app_icon.h"

namespace app {

struct SegmentedTabsItem {
  QString value;
  QString label;
  AppIcon icon;
};

struct SegmentedTabsParams {
  QList<SegmentedTabsItem> items;
  QString selected;
  std::function<void(const QString& value)> onChanged;
  QMargins padding;
  double gap = 0;
  double iconSize = 14;
  double fontSize = 12;
  bool expand = false;
};

// A row of text tabs; the selected one is drawn in brand.primary, semibold.
class SegmentedTabs : public QWidget {
  Q_OBJECT

 public:
  explicit SegmentedTabs(SegmentedTabsParams params, QWidget* parent = nullptr);

  void setSelected(const QString& value);
  const SegmentedTabsParams& params() const { return params_; }
  // The box of each tab, in item order.
  QList<QRectF> tabRects() const;
  QColor labelColor(int index) const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  double naturalWidth(int index) const;
  QFont fontFor(int index) const;
  int indexAt(const QPointF& point) const;

  SegmentedTabsParams params_;
  int pressed_ = -1;
};

}  // namespace app
