#pragma once

#include <QImage>
#include <QVariantAnimation>
#include <QWidget>

#include "app/core/history/history_record.h"

namespace app {

// One record of the grid, painted: preview band or colour swatches, title, summary, kind chip and
// time; grows and glows under the pointer while not editing. The widget leaves kGrowMargin around
// the 154 x 148 card so the grown card stays inside it.
class HistoryCard : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 154;
  static constexpr int kHeight = 148;
  static constexpr int kGrowMargin = 6;

  explicit HistoryCard(QWidget* parent = nullptr);

  // `semanticIndexing`: a semantic index is being kept, so a record not yet in it is on its way.
  void setRecord(const HistoryRecord& record, bool selected, bool editing, const QString& queryText,
                 bool semanticIndexing);
  // The "索引中" badge: shown only while the record really waits for the semantic index.
  bool showsIndexingBadge() const;
  const HistoryRecord& record() const { return record_; }
  bool isSelected() const { return selected_; }
  bool isHovered() const { return hovered_; }
  double scale() const { return scale_; }
  QString accessibleLabel() const;

 signals:
  void tapped(const QString& recordId);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void setHovered(bool hovered);
  void loadThumbnail();
  void paintPreview(QPainter& p, const QRectF& band, double opacity);
  void paintColours(QPainter& p, const QRectF& card);

  HistoryRecord record_;
  bool selected_ = false;
  bool editing_ = false;
  QString queryText_;
  bool semanticIndexing_ = false;
  bool hovered_ = false;
  double scale_ = 1.0;
  QVariantAnimation grow_;
  QString thumbnailPath_;
  QImage thumbnail_;
};

}  // namespace app
