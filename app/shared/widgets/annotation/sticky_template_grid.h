#pragma once

#include <QSizeF>
#include <QWidget>

#include <functional>

#include "app/core/annotation/mark_style.h"
#include "app/core/annotation/sticky_template_catalog.h"

namespace app {

class StickyTemplateImageCache;

// The template drop-down's sizes for the window that shows the bar.
struct StickyTemplateGridMetrics {
  int columns = 6;
  double gaps = 0;         // (columns - 1) x 6
  double panelWidth = 0;   // the drop-down's width
  double tileWidth = 0;
  double previewWidth = 0;
  double listHeight = 0;         // the scrolling column's limit
  double maxDropdownHeight = 0;  // the module's wish: listHeight + 18
};
StickyTemplateGridMetrics stickyTemplateGridMetrics(QSizeF window);

// The button's label of the current template: "便签纸", "熊猫", ... unless a catalogue picture is set.
QString stickyTemplateLabel(const MarkStyle& style);

struct StickyTemplateGridInputs {
  MarkStyle style;
  QList<StickyTemplateOption> recents;  // first 6 shown
  StickyTemplateImageCache* images = nullptr;
  std::function<void()> onPickStickyImage;
  std::function<void(const StickyTemplateOption&)> onChoose;  // a template tile (not the upload one)
  std::function<void(const StickyTemplateOption&)> onDeleteRecent;
};

// The scrolling column of the template drop-down: the upload tile, the recent templates and the
// catalogue by category, each in a grid of the metrics' columns.
class StickyTemplateGrid : public QWidget {
  Q_OBJECT

 public:
  StickyTemplateGrid(const StickyTemplateGridMetrics& metrics, StickyTemplateGridInputs inputs,
                     QWidget* parent = nullptr);

  // The tiles by option id, in order (a recent tile and its catalogue tile share an id).
  const QList<QWidget*>& tiles() const { return tiles_; }
  QList<QWidget*> recentTiles() const { return recentTiles_; }
  QWidget* column() const { return column_; }

 private:
  QWidget* tile(const StickyTemplateOption& option, bool recent);
  QWidget* section(const QString& title);

  StickyTemplateGridMetrics metrics_;
  StickyTemplateGridInputs in_;
  QWidget* column_;
  QList<QWidget*> tiles_;
  QList<QWidget*> recentTiles_;
};

}  // namespace app
