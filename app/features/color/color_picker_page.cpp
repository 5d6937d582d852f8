#include "app/features/color/color_picker_page.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "app/core/capture/screen_capture_service.h"
#include "app/features/capture/capture_controller.h"
#include "app/features/color/color_picker_overlay.h"
#include "app/shared/widgets/app_fonts.h"
#include "common/log.h"

namespace app {

namespace {

// "退出取色" with the dimmer hint "Esc" on a small dark panel.
class ExitColorPickerButton : public QWidget {
 public:
  ExitColorPickerButton(std::function<void()> onPressed, QWidget* parent) : QWidget(parent), onPressed_(std::move(onPressed)) {
    setObjectName(QStringLiteral("color-picker-exit"));
    setCursor(Qt::PointingHandCursor);
    setFixedSize(112, 34);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 31), 1));
    p.setBrush(QColor(0xE61E1E1E));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
    const QFont label = appFont(13, 600), hint = appFont(11);
    const QString text = QStringLiteral("退出取色");
    const double labelWidth = QFontMetricsF(label).horizontalAdvance(text);
    const double hintWidth = QFontMetricsF(hint).horizontalAdvance(QStringLiteral("Esc"));
    const double left = (width() - labelWidth - 8 - hintWidth) / 2;
    p.setFont(label);
    p.setPen(Qt::white);
    p.drawText(QRectF(left, 0, labelWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    p.setFont(hint);
    p.setPen(QColor(255, 255, 255, 128));
    p.drawText(QRectF(left + labelWidth + 8, 0, hintWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Esc"));
  }
  void mousePressEvent(QMouseEvent*) override { onPressed_(); }

 private:
  std::function<void()> onPressed_;
};

// The page does not wait for the controller; what fails there is only logged.
void runLogged(QCoro::Task<void> task, const char* what) {
  [](QCoro::Task<void> t, QString name) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (const std::exception& e) {
      common::debugLog("color", QStringLiteral("%1 failed: %2").arg(name, QString::fromUtf8(e.what())));
    }
  }(std::move(task), QString::fromLatin1(what));
}

bool insideCutout(QPointF point, const QRectF& cutout) {
  return point.x() >= cutout.left() && point.x() < cutout.right() && point.y() >= cutout.top() && point.y() < cutout.bottom();
}

}  // namespace

ColorPickerPage::ColorPickerPage(CaptureController& controller, std::optional<AnnotationColorPickerRequest> request,
                                 QWidget* parent)
    : QWidget(parent), controller_(controller), request_(std::move(request)) {
  setObjectName(QStringLiteral("color-picker-page"));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_NoSystemBackground);
  overlay_ = new ColorPickerOverlay({[this](QPointF point) {
                                       cursor_ = point;
                                       refresh();
                                     },
                                     [this](QPointF point) { addColorAt(point); }},
                                    this);
  exitButton_ = new ExitColorPickerButton([this] { exitPicker(); }, this);
  connect(&controller_, &CaptureController::stateChanged, this, &ColorPickerPage::onState);
  onState(controller_.state());
}

ColorPickerPage::~ColorPickerPage() = default;

QRectF ColorPickerPage::preservedSurfaceCutout(QSizeF surface) {
  const QRectF centred(QPointF((surface.width() - kPreservedSurface.width()) / 2, (surface.height() - kPreservedSurface.height()) / 2),
                       kPreservedSurface);
  return QRectF(QPointF(std::clamp(centred.left(), 0.0, surface.width()), std::clamp(centred.top(), 0.0, surface.height())),
                QPointF(std::clamp(centred.right(), 0.0, surface.width()), std::clamp(centred.bottom(), 0.0, surface.height())));
}

QPointF ColorPickerPage::initialCursor(QSizeF surface, const std::optional<QRectF>& cutout) {
  const double w = surface.width(), h = surface.height();
  if (!cutout) return {w / 2, h / 2};
  const QRectF& c = *cutout;
  for (const QPointF candidate : {QPointF(c.left() / 2, h / 2), QPointF(w - (w - c.right()) / 2, h / 2), QPointF(w / 2, c.top() / 2)})
    if (!insideCutout(candidate, c)) return candidate;
  return {0, 0};
}

std::optional<QRectF> ColorPickerPage::cutout() const {
  if (!controller_.state().preserveMainSurface) return std::nullopt;
  return preservedSurfaceCutout(QSizeF(size()));
}

QPointF ColorPickerPage::effectiveCursor() const {
  return cursor_ == QPointF(0, 0) ? initialCursor(QSizeF(size()), cutout()) : cursor_;
}

std::optional<ColorSample> ColorPickerPage::liveSample() const {
  return ColorSample::sample(bitmap_, effectiveCursor(), QSizeF(size()));
}

void ColorPickerPage::onState(const CaptureState& state) {
  if (state.imagePath && *state.imagePath != loadedPath_) loadBitmap(*state.imagePath);
  refresh();
}

void ColorPickerPage::loadBitmap(const QString& path) {
  if (loadedPath_ == path || pendingPath_ == path) return;
  pendingPath_ = path;
  decodeBitmap(path);
}

void ColorPickerPage::decodeBitmap(QString path) {
  QPointer<ColorPickerPage> self(this);
  ScreenCaptureService* screens = &controller_.screens();
  // The grab's pixels straight from memory; the file is decoded off the GUI thread otherwise.
  QImage image = screens->desktopImage(path);
  if (image.isNull()) {
    [](QPointer<ColorPickerPage> page, ScreenCaptureService* service, QString file) -> QCoro::Task<void> {
      QImage decoded;
      try {
        co_await service->desktopFileWritten(file);
        decoded = co_await QtConcurrent::run(&ScreenCaptureService::loadImage, file);
      } catch (const std::exception& e) {
        common::debugLog("color", QStringLiteral("the picker could not read the desktop image: ") + QString::fromUtf8(e.what()));
      }
      if (!page) co_return;
      if (page->pendingPath_ == file) page->pendingPath_.clear();
      if (decoded.isNull()) co_return;
      page->bitmap_ = decoded;
      page->loadedPath_ = file;
      page->refresh();
      page->update();
    }(self, screens, path);
    return;
  }
  pendingPath_.clear();
  bitmap_ = image;
  loadedPath_ = path;
  update();
}

void ColorPickerPage::refresh() {
  overlay_->setView(bitmap_, effectiveCursor(), liveSample(), cutout());
}

void ColorPickerPage::resizeEvent(QResizeEvent*) {
  overlay_->setGeometry(rect());
  exitButton_->move(width() - 28 - exitButton_->width(), 24);
  exitButton_->raise();
  refresh();
}

void ColorPickerPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  QTimer::singleShot(0, this, [this] { setFocus(Qt::OtherFocusReason); });
}

void ColorPickerPage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const std::optional<QRectF> cut = cutout();
  QPainterPath area;
  area.addRect(QRectF(rect()));
  if (cut && cut->left() < cut->right() && cut->top() < cut->bottom()) {
    area.addRect(*cut);
    area.setFillRule(Qt::OddEvenFill);
  }
  // In request mode the capture overlay underneath already shows the desktop.
  if (request_) {
    if (!bitmap_.isNull()) notifyFrameReady();
    return;
  }
  p.setClipPath(area);
  p.fillRect(rect(), Qt::black);
  if (bitmap_.isNull() || width() <= 0 || height() <= 0) return;
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(rect()), bitmap_);
  notifyFrameReady();
}

void ColorPickerPage::notifyFrameReady() {
  if (frameReadySent_) return;
  frameReadySent_ = true;
  // After this frame has reached the window.
  QTimer::singleShot(0, this, [this] { controller_.notifyOverlayFrameReady(); });
}

void ColorPickerPage::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Escape) return QWidget::keyPressEvent(event);
  if (!event->isAutoRepeat()) exitPicker();
  event->accept();
}

void ColorPickerPage::addColorAt(QPointF point) {
  if (closed_) return;
  const std::optional<ColorSample> sample = ColorSample::sample(bitmap_, point, QSizeF(size()));
  if (!sample) return;
  cursor_ = point;
  refresh();
  if (!request_) {
    runLogged(controller_.handleGlobalColorSample(*sample), "handing over the picked colour");
    return;
  }
  closed_ = true;
  if (request_->onPicked) request_->onPicked(*sample);
  emit closeRequested();
}

void ColorPickerPage::exitPicker() {
  if (!request_) {
    runLogged(controller_.exitColorPicking(), "leaving the colour picker");
    return;
  }
  if (closed_) return;
  closed_ = true;
  emit closeRequested();
}

}  // namespace app
