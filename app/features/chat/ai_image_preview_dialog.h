#pragma once

#include <QImage>
#include <QVariantAnimation>
#include <QWidget>

#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/values/tool_input.h"

class QLabel;
class QToolButton;

namespace app {

class ImageNumberBadge;

// One page of the preview: the image file at the input's path, centred and scaled down to fit
// (never enlarged), or "图片无法加载" when the path is empty or the file cannot be decoded.
class AiImagePreviewPage : public QWidget {
  Q_OBJECT
 public:
  AiImagePreviewPage(const ToolInput& image, QWidget* parent = nullptr);
  bool loaded() const { return !image_.isNull(); }
  bool failed() const { return failed_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
  bool failed_ = false;
};

// The horizontal pager of the preview: one page per viewport width, dragged with the pointer
// (not at all with one image) and animated to a page in 180 ms.
class AiImagePreviewPager : public QWidget {
  Q_OBJECT
 public:
  AiImagePreviewPager(const std::vector<ToolInput>& images, int initialPage, QWidget* parent = nullptr);
  int page() const { return page_; }
  void animateToPage(int page);
  const std::vector<AiImagePreviewPage*>& pages() const { return pages_; }

 signals:
  void pageChanged(int page);
  void secondaryPressed(const QPoint& globalPosition);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void setOffset(double offset);
  void settle(double velocityPages);

  std::vector<AiImagePreviewPage*> pages_;
  double offset_ = 0;  // in pages
  int page_ = 0;
  QVariantAnimation animation_;
  std::optional<QPointF> dragFrom_;
  double dragOffset_ = 0;
  qint64 dragTime_ = 0;
};

// The image preview dialog's body: the pager over the images, the shown image's location and,
// with several images, "上一张" and "下一张". Left and Right page, Escape closes.
class AiImageAttachmentPreview : public QWidget {
  Q_OBJECT
 public:
  AiImageAttachmentPreview(std::vector<ToolInput> images, int initialIndex, QWidget* parent = nullptr);
  int index() const { return index_; }
  // Pages by one (−1 or +1) when there is a page there.
  void step(int step);
  AiImagePreviewPager* pager() const { return pager_; }
  QLabel* locationLabel() const { return location_; }
  QToolButton* previousButton() const { return previous_; }
  QToolButton* nextButton() const { return next_; }
  ImageNumberBadge* badge() const { return badge_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void showIndex(int index);

  const std::vector<ToolInput> images_;
  int index_;
  AiImagePreviewPager* pager_ = nullptr;
  QLabel* location_ = nullptr;
  QToolButton* previous_ = nullptr;
  QToolButton* next_ = nullptr;
  ImageNumberBadge* badge_ = nullptr;
};

// The title of the preview: the location's file name, or "图片" without a location.
QString imagePreviewTitle(const ToolInput& image);

// Opens the preview over the window of `context` at `initialIndex` (within the list); completes
// when it closes. A click outside it closes it.
QCoro::Task<void> showImageAttachmentPreview(QWidget* context, std::vector<ToolInput> images, int initialIndex);

}  // namespace app
