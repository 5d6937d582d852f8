#pragma once

#include <QFuture>
#include <QImage>
#include <QWidget>

#include <optional>

#include "app/core/chat/session/ai_image_crop.h"
#include "app/shared/widgets/app_dialog.h"

class QLabel;

namespace app {

// The image at its own aspect ratio with everything outside the crop shaded; every drag draws a
// new rectangle from where it started.
class AiImageCropArea : public QWidget {
  Q_OBJECT
 public:
  AiImageCropArea(QImage image, QWidget* parent = nullptr);
  const AiCropRect& crop() const { return crop_; }
  std::function<void()> onCropChanged;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QPointF unitAt(QPointF position) const;

  QImage image_;
  AiCropRect crop_ = initialCropRect();
  QPointF anchor_{initialCropRect().left, initialCropRect().top};
  std::optional<QPointF> pressedAt_;
  bool dragging_ = false;
};

// "裁剪图片": closes with the unit crop ("使用裁剪") or without one.
class AiImageCropDialog : public AppDialog {
  Q_OBJECT
 public:
  AiImageCropDialog(QImage image, int imageWidth, int imageHeight);
  AiImageCropArea* area() const { return area_; }
  QString sizeText() const;
  AppDialogButton* cancelButton() const { return cancel_; }
  AppDialogButton* confirmButton() const { return confirm_; }

 private:
  void refreshFooter();

  AiImageCropArea* area_ = nullptr;
  QLabel* size_ = nullptr;
  AppDialogButton* cancel_ = nullptr;
  AppDialogButton* confirm_ = nullptr;
  int imageWidth_;
  int imageHeight_;
};

// Shows the dialog over the window of `context`; none when it was cancelled or closed.
QFuture<std::optional<AiCropRect>> showAiImageCropDialog(QWidget* context, QImage image, int imageWidth,
                                                         int imageHeight);

}  // namespace app
