#include "app/shared/picture_input/picture_input.h"

#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

#include "app/shared/picture_input/picture_pane.h"
#include "common/detached_task.h"

namespace app {

PictureInput::PictureInput(PictureInputLinks links) : links_(std::move(links)) {
  PicturePaneCallbacks callbacks;
  callbacks.onZoomChanged = [this](double factor) { setZoom(factor); };
  callbacks.onCroppingChanged = [this](bool on) { setCropping(on); };
  callbacks.onCropChanged = [this](QRectF rect) { setCropSelection(rect); };
  callbacks.onConfirmCrop = [this] { common::runDetached(confirmCrop(), links_.tool, QStringLiteral("crop")); };
  callbacks.onRestoreOriginal = [this] { restoreOriginal(); };
  pane_ = new PicturePane(std::move(callbacks));
}

PictureInput::~PictureInput() { *alive_ = false; }

void PictureInput::changed() {
  if (links_.onViewChanged) links_.onViewChanged();
}

void PictureInput::setZoom(double factor) {
  zoomMode_ = PictureZoomMode::actual;
  zoom_ = std::clamp(factor, 0.25, 4.0);
  changed();
}

void PictureInput::setCropping(bool on) {
  const std::optional<ToolInput> input = links_.source().input;
  if (!input) return;
  cropping_ = on;
  if (on) {
    const double w = input->width ? double(*input->width) : 1.0;
    const double h = input->height ? double(*input->height) : 1.0;
    cropSelection_ = QRectF(0.1 * w, 0.1 * h, 0.8 * w, 0.8 * h);
  } else {
    cropSelection_.reset();
  }
  changed();
}

void PictureInput::leaveCropMode() {
  cropping_ = false;
  changed();
}

void PictureInput::setCropSelection(QRectF rect) {
  cropSelection_ = rect;
  changed();
}

void PictureInput::reset() {
  zoomMode_ = PictureZoomMode::fit;
  zoom_ = 1.0;
  cropping_ = false;
  cropSelection_.reset();
  changed();
}

void PictureInput::show(bool compact) {
  const PictureInputSource pictures = links_.source();
  PicturePaneState state;
  state.input = pictures.input;
  state.cropApplied = pictures.cropRectOnOriginal.has_value();
  state.zoomMode = zoomMode_;
  state.zoom = zoom_;
  state.cropping = cropping_;
  state.cropRect = cropSelection_;
  state.compact = compact;
  pane_->setState(state);
}

QCoro::Task<void> PictureInput::confirmCrop() {
  const PictureInputSource pictures = links_.source();
  const std::optional<ToolInput> source = pictures.original ? pictures.original : pictures.input;
  if (!source || !pictures.input || !cropSelection_) co_return;
  const ToolInput shown = *pictures.input;
  const QRectF selection = *cropSelection_;
  std::optional<QRectF> base = pictures.cropRectOnOriginal;
  if (!base && source->width && source->height) base = QRectF(0, 0, double(*source->width), double(*source->height));
  const std::optional<double> w = shown.width ? std::optional(double(*shown.width)) : std::nullopt;
  const std::optional<double> h = shown.height ? std::optional(double(*shown.height)) : std::nullopt;
  const common::Clock* clock = links_.clock;
  const QString path = source->path;
  const QString tool = QString::fromLatin1(links_.tool.data(), qsizetype(links_.tool.size()));
  const auto alive = alive_;
  QFuture<PictureCrop> cutting = QtConcurrent::run([path, selection, base, w, h, clock, tool] {
    return cutPictureCrop(path, selection, base, w, h, *clock, tool);
  });
  const PictureCrop cut = co_await cutting;
  if (!*alive) {
    if (cut.input) QFile::remove(cut.input->path);  // nobody is left to take it
    co_return;
  }
  if (!cut.input) {
    links_.cropFailed(cut.error);
    co_return;
  }
  links_.takeCrop(*cut.input, cut.rectOnOriginal);
  reset();
}

void PictureInput::restoreOriginal() {
  links_.restoreOriginal();
  reset();
}

QCoro::Task<void> PictureInput::pickImage() {
  if (!links_.pickImage) co_return;
  const auto alive = alive_;
  QCoro::Task<std::optional<QString>> picking = links_.pickImage();
  const std::optional<QString> chosen = co_await std::move(picking);
  if (!*alive || !chosen) co_return;
  co_await takeImageFile(*chosen);
}

QCoro::Task<void> PictureInput::takeImageFile(QString path) {
  // A private copy: the main window reads inputs only from its own places.
  const common::Clock* clock = links_.clock;
  QFuture<StagedPicture> staging = QtConcurrent::run([path, clock] { return stagePickedPicture(path, *clock); });
  co_await takeStaged(std::move(staging));
}

QCoro::Task<void> PictureInput::pasteImage(QImage image) {
  const common::Clock* clock = links_.clock;
  QFuture<StagedPicture> staging = QtConcurrent::run([image, clock] { return stagePastedPicture(image, *clock); });
  co_await takeStaged(std::move(staging));
}

QCoro::Task<void> PictureInput::takeStaged(QFuture<StagedPicture> staging) {
  const auto alive = alive_;
  const StagedPicture picked = co_await staging;
  if (!*alive) {
    if (picked.input) QFile::remove(picked.input->path);  // nobody is left to take it
    co_return;
  }
  if (!picked.input) {
    links_.pictureFailed(picked.error);
    co_return;
  }
  links_.takePicture(*picked.input);
  reset();
}

std::optional<QString> PictureInput::droppedFile(const QMimeData& data) {
  const QList<QUrl> urls = data.urls();
  if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
  return urls.front().toLocalFile();
}

}  // namespace app
