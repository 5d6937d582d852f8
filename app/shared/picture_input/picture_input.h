#pragma once

#include <QFuture>
#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/values/tool_input.h"
#include "app/shared/picture_input/picture_crop_geometry.h"
#include "app/shared/picture_input/picture_files.h"
#include "common/clock.h"

class QMimeData;

namespace app {

class PicturePane;

// The pictures a page's controller holds.
struct PictureInputSource {
  std::optional<ToolInput> input;            // the picture shown; none without one (or for a text)
  std::optional<ToolInput> original;         // what `input` was cut from, when it is a crop
  std::optional<QRectF> cropRectOnOriginal;  // where, in the original's pixels
};

struct PictureInputLinks {
  // A string literal: the crop files' names ("tolvane_<tool>_crop_<micros>.png") and the log area.
  std::string_view tool;
  const common::Clock* clock = &common::systemClock();
  std::function<PictureInputSource()> source;
  // The picture the user picks for "选择图片"; none when cancelled. None: nothing is picked.
  std::function<QCoro::Task<std::optional<QString>>()> pickImage;
  // A new input for the controller: a crop with its rectangle on the original, or a picked,
  // dropped or pasted picture. Each is a private file the controller now holds.
  std::function<void(const ToolInput& crop, QRectF rectOnOriginal)> takeCrop;
  std::function<void(const ToolInput& picture)> takePicture;
  std::function<void()> restoreOriginal;
  // Why a crop or a picture gave no new input; the old one stays.
  std::function<void(const QString& error)> cropFailed;
  std::function<void(const QString& error)> pictureFailed;
  // The zoom, the crop mode or its frame changed: the page shows it again.
  std::function<void()> onViewChanged;
};

// The picture half of the OCR and translation pages: the pane, its view (zoom, crop mode and
// frame) and the ways a new picture comes in. Picked, dropped and pasted pictures are staged as
// private copies and crops are cut from the uncropped picture, off the GUI thread.
class PictureInput {
 public:
  explicit PictureInput(PictureInputLinks links);
  ~PictureInput();
  PictureInput(const PictureInput&) = delete;
  PictureInput& operator=(const PictureInput&) = delete;

  // Made without a parent: the page lays it out and owns it.
  PicturePane* pane() const { return pane_; }
  bool cropping() const { return cropping_; }
  const std::optional<QRectF>& cropSelection() const { return cropSelection_; }
  PictureZoomMode zoomMode() const { return zoomMode_; }
  double zoom() const { return zoom_; }

  // Actual size at `factor`, held within 0.25 .. 4.
  void setZoom(double factor);
  // On: a new frame over the middle 80 % of the picture; off: the frame goes too.
  void setCropping(bool on);
  // Crop mode ends; the frame stays until the next crop start.
  void leaveCropMode();
  void setCropSelection(QRectF rect);
  // Back to a fitted picture without crop mode or frame.
  void reset();
  // Shows the source's picture in the pane with the current view.
  void show(bool compact);

  QCoro::Task<void> confirmCrop();
  void restoreOriginal();
  QCoro::Task<void> pickImage();
  // A private copy of the user's file becomes the input: the file is read once and never written.
  QCoro::Task<void> takeImageFile(QString path);
  QCoro::Task<void> pasteImage(QImage image);

  // The one local file a drag brings; none for anything else.
  static std::optional<QString> droppedFile(const QMimeData& data);

 private:
  QCoro::Task<void> takeStaged(QFuture<StagedPicture> staging);
  void changed();

  PictureInputLinks links_;
  PicturePane* pane_;
  PictureZoomMode zoomMode_ = PictureZoomMode::fit;
  double zoom_ = 1.0;
  bool cropping_ = false;
  std::optional<QRectF> cropSelection_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
