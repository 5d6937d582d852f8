#include "app/shared/widgets/segmented_tabs.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

constexpr double kTabPadX = 12;
constexpr double kTabPadY = 8;
constexpr double kIconGap = 8;

}  // namespace

SegmentedTabs::SegmentedTabs(SegmentedTabsParams params, QWidget* parent) : QWidget(parent), params_(std::move(params)) {
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(params_.expand ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentedTabs::setSelected(const QString& value) {
  params_.selected = value;
  update();
}

QFont SegmentedTabs::fontFor(int index) const {
  const bool selected = params_.items[index].value == params_.selected;
  return appFont(params_.fontSize, selected ? 600 : 500);
}

double SegmentedTabs::naturalWidth(int index) const {
  const SegmentedTabsItem& item = params_.items[index];
  // Measured at the selected weight so a tab does not change size when picked.
  const double label = QFontMetricsF(appFont(params_.fontSize, 600)).horizontalAdvance(item.label);
  return 2 * kTabPadX + label + (item.icon.isNull() ? 0 : params_.iconSize + kIconGap);
}

QList<QRectF> SegmentedTabs::tabRects() const {
  QList<QRectF> rects;
  const int n = int(params_.items.size());
  if (n == 0) return rects;
  const QRectF inner = QRectF(rect()).marginsRemoved(QMarginsF(params_.padding));
  const double gaps = params_.gap > 0 ? params_.gap * (n - 1) : 0;
  const double share = (inner.width() - gaps) / n;
  double x = inner.left();
  for (int i = 0; i < n; ++i) {
    const double w = params_.expand ? share : naturalWidth(i);
    rects << QRectF(x, inner.top(), w, inner.height());
    x += w + (params_.gap > 0 ? params_.gap : 0);
  }
  return rects;
}

QSize SegmentedTabs::sizeHint() const {
  double w = params_.padding.left() + params_.padding.right();
  for (int i = 0; i < params_.items.size(); ++i) w += naturalWidth(i);
  if (params_.gap > 0 && params_.items.size() > 1) w += params_.gap * double(params_.items.size() - 1);
  const double contentH = std::max(QFontMetricsF(appFont(params_.fontSize, 600)).height(), params_.iconSize);
  const double h = contentH + 2 * kTabPadY + params_.padding.top() + params_.padding.bottom();
  return {int(std::ceil(w)), int(std::ceil(h))};
}

QSize SegmentedTabs::minimumSizeHint() const { return params_.expand ? QSize(0, sizeHint().height()) : sizeHint(); }

QColor SegmentedTabs::labelColor(int index) const {
  const AppColorsScheme& colors = colorsOf(this);
  return QColor::fromRgba(params_.items[index].value == params_.selected ? colors.brand.primary
                                                                         : colors.text.secondary);
}

void SegmentedTabs::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QList<QRectF> rects = tabRects();
  for (int i = 0; i < rects.size(); ++i) {
    const SegmentedTabsItem& item = params_.items[i];
    const QColor color = labelColor(i);
    const QFont font = fontFor(i);
    const QFontMetricsF metrics(font);
    const QRectF content = rects[i].adjusted(kTabPadX, kTabPadY, -kTabPadX, -kTabPadY);
    const double iconW = item.icon.isNull() ? 0 : params_.iconSize + kIconGap;
    const double labelW = std::min(metrics.horizontalAdvance(item.label), content.width() - iconW);
    double x = content.center().x() - (iconW + labelW) / 2;
    if (!item.icon.isNull()) {
      item.icon.paint(painter, QRectF(x, content.center().y() - params_.iconSize / 2, params_.iconSize, params_.iconSize),
                      color);
      x += iconW;
    }
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(x, content.top(), labelW + 1, content.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(item.label, Qt::ElideRight, labelW + 1));
  }
}

int SegmentedTabs::indexAt(const QPointF& point) const {
  const QList<QRectF> rects = tabRects();
  for (int i = 0; i < rects.size(); ++i) {
    if (rects[i].contains(point)) return i;
  }
  return -1;
}

void SegmentedTabs::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton ? indexAt(event->position()) : -1;
  if (pressed_ < 0) event->ignore();
}

void SegmentedTabs::mouseReleaseEvent(QMouseEvent* event) {
  const int index = indexAt(event->position());
  const int pressed = std::exchange(pressed_, -1);
  if (event->button() != Qt::LeftButton || index < 0 || index != pressed || !params_.onChanged) return;
  auto callback = params_.onChanged;
  callback(params_.items[index].value);
}

}  // namespace app
