#include "app/shared/image_crop/edit_avatar_dialog.h"

#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/app_icon.h"
#include "app/shared/widgets/soft_shadow.h"
#include "app/shared/widgets/view_environment.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <cmath>
#include <memory>

namespace app {

namespace {

QLinearGradient brandGradient(const QWidget* w, const QRectF& area) {
  QLinearGradient g(area.topLeft(), area.bottomRight());
  g.setColorAt(0, QColor::fromRgba(colorsOf(w).brand.primary));
  g.setColorAt(1, QColor::fromRgba(colorsOf(w).icon.active));
  return g;
}

// The muted, rounded box the crop window sits in.
class CropStage : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(colorsOf(this).bg.muted));
    p.drawRoundedRect(QRectF(rect()), 16, 16);
  }
};

// The white 2 px outline over the window; the pointer passes through it.
class CropOutline : public QWidget {
 public:
  CropOutline(EditAvatarCropShape shape, QWidget* parent) : QWidget(parent), shape_(shape) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (shape_ == EditAvatarCropShape::circle) p.drawEllipse(r);
    else p.drawRoundedRect(r, 5, 5);
  }

 private:
  EditAvatarCropShape shape_;
};

// A 52 px round gradient button with a white 20 px icon.
class RoundCropButton : public QWidget {
 public:
  RoundCropButton(AppIcon icon, std::function<void()> onPressed, QWidget* parent)
      : QWidget(parent), icon_(std::move(icon)), onPressed_(std::move(onPressed)) {
    setFixedSize(52, 52);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(brandGradient(this, QRectF(rect())));
    p.drawEllipse(QRectF(rect()));
    icon_.paint(p, QRectF(16, 16, 20, 20), Qt::white);
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onPressed_();
  }

 private:
  AppIcon icon_;
  std::function<void()> onPressed_;
};

// The full-width save button: gradient, soft blue shadow, faded and deaf while saving.
class CropSaveButton : public QWidget {
 public:
  CropSaveButton(QString label, std::function<void()> onPressed)
      : label_(std::move(label)), onPressed_(std::move(onPressed)) {
    setObjectName(QStringLiteral("save-avatar-button"));
    setFixedHeight(48);
    setMinimumWidth(120);
    setCursor(Qt::PointingHandCursor);
    fade_.setDuration(120);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      opacity_ = v.toDouble();
      update();
    });
  }

  void setSaving(bool saving) {
    if (saving_ == saving) return;
    saving_ = saving;
    fade_.stop();
    fade_.setStartValue(opacity_);
    fade_.setEndValue(saving ? 0.6 : 1.0);
    if (animationsDisabledFor(this)) {
      opacity_ = saving ? 0.6 : 1.0;
    } else {
      fade_.start();
    }
    update();
  }
  QString text() const { return saving_ ? QStringLiteral("处理中…") : label_; }
  double contentOpacity() const { return opacity_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity_);
    const QRectF body(0, 0, width(), 48);
    shadow_.paint(p, body, 8, QColor::fromRgba(0x301677FF), QPointF(0, 8), 24);
    QPainterPath shape;
    shape.addRoundedRect(body, 8, 8);
    p.fillPath(shape, brandGradient(this, body));
    QFont font = this->font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(body, Qt::AlignCenter, text());
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!saving_ && event->button() == Qt::LeftButton && QRectF(0, 0, width(), 48).contains(event->position()))
      onPressed_();
  }

 private:
  QString label_;
  std::function<void()> onPressed_;
  QVariantAnimation fade_;
  BoxShadowPainter shadow_;
  double opacity_ = 1;
  bool saving_ = false;
};

}  // namespace

EditAvatarDialogParams EditAvatarDialogParams::accountAvatar(QByteArray imageBytes) {
  return {std::move(imageBytes), QStringLiteral("裁剪头像"), QStringLiteral("保存头像")};
}

EditAvatarDialogParams EditAvatarDialogParams::bubbleImage(QByteArray imageBytes) {
  return {std::move(imageBytes), QStringLiteral("裁剪气泡图片"), QStringLiteral("保存图片")};
}

EditAvatarDialogParams EditAvatarDialogParams::stickyNotePicture(QByteArray imageBytes) {
  return {std::move(imageBytes), QStringLiteral("裁剪便签图片"), QStringLiteral("使用图片"), EditAvatarCropShape::rectangle,
          16.0 / 9.0, 320, 1280, 720, 440, 540, 320};
}

EditAvatarDialog::EditAvatarDialog(EditAvatarDialogParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
  const QSize window(int(std::lround(params_.cropWidth)), int(std::lround(params_.cropHeight())));
  setFixedHeight(int(std::lround(params_.contentHeight)));

  auto* stage = new CropStage(this);
  stage->setFixedSize(window + QSize(40, 40));
  auto* cropWindow = new QWidget(stage);
  cropWindow->setObjectName(params_.cropShape == EditAvatarCropShape::circle ? QStringLiteral("avatar-crop-circle")
                                                                              : QStringLiteral("avatar-crop-rectangle"));
  cropWindow->setGeometry(QRect(QPoint(20, 20), window));
  viewer_ = new AvatarCropViewer(params_.imageBytes, params_.cropShape, cropWindow);
  viewer_->setGeometry(QRect(QPoint(0, 0), window));
  (new CropOutline(params_.cropShape, cropWindow))->setGeometry(QRect(QPoint(0, 0), window));

  auto* hint = new QLabel(QStringLiteral("拖动调整位置，滚轮或下方按钮缩放"), this);
  hint->setAlignment(Qt::AlignCenter);
  QFont hintFont = hint->font();
  hintFont.setPixelSize(12);
  hint->setFont(hintFont);
  hint_ = hint;

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(16);
  buttons->addStretch();
  auto addButton = [&](AppGlyph glyph, const char* name, std::function<void()> action) {
    auto* button = new RoundCropButton(glyph, std::move(action), this);
    button->setObjectName(QString::fromLatin1(name));
    buttons->addWidget(button);
  };
  addButton(AppGlyph::remove, "avatar-crop-zoom-out", [this] { viewer_->zoomOut(); });
  addButton(AppGlyph::refresh, "avatar-crop-rotate", [this] { viewer_->rotate(); });
  addButton(AppGlyph::add, "avatar-crop-zoom-in", [this] { viewer_->zoomIn(); });
  buttons->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(stage, 0, Qt::AlignHCenter);
  layout->addSpacing(12);
  layout->addWidget(hint);
  layout->addSpacing(10);
  layout->addLayout(buttons);
  layout->addStretch();

  saveButton_ = new CropSaveButton(params_.confirmLabel, [this] { save(); });
  applyTheme();
}

void EditAvatarDialog::applyTheme() {
  QPalette palette = hint_->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(colorsOf(this).text.hint));
  hint_->setPalette(palette);
}

bool EditAvatarDialog::event(QEvent* event) {
  if (event->type() == ViewEnvironment::changedEventType() || event->type() == QEvent::ParentChange) applyTheme();
  return QWidget::event(event);
}

AppDialog* EditAvatarDialog::inFrame(EditAvatarDialog* editor) {
  AppDialogParams frame;
  frame.title = editor->params_.title;
  frame.width = editor->params_.dialogWidth;
  frame.height = editor->params_.dialogHeight;
  frame.padding = 24;
  frame.showCloseButton = true;
  frame.scrollable = true;
  frame.showHeaderDivider = true;
  frame.headerGap = 12;
  return new AppDialog(frame, editor, editor->saveButton_);
}

void EditAvatarDialog::setSaving(bool saving) {
  saving_ = saving;
  static_cast<CropSaveButton*>(saveButton_)->setSaving(saving);
}

void EditAvatarDialog::fail(const QString& reason) {
  qDebug().noquote() << QStringLiteral("头像裁剪失败: ") + reason;
  setSaving(false);
  AppFeedbackShowOptions options;
  options.tone = AppFeedbackTone::error;
  AppFeedback::of(this).show(QStringLiteral("头像裁剪失败，请重试"), options);
}

void EditAvatarDialog::save() {
  if (saving_) return;
  setSaving(true);
  if (!viewer_->isVisible() || viewer_->size().isEmpty()) return fail(QStringLiteral("裁剪区域尚未就绪"));
  const double pixelRatio = params_.outputWidth / params_.cropWidth;
  if (!std::isfinite(pixelRatio) || std::lround(params_.cropHeight() * pixelRatio) != params_.outputHeight)
    return fail(QStringLiteral("裁剪输出尺寸配置不一致"));
  QImage crop = viewer_->renderCrop(pixelRatio);
  // Encoding is the slow part; the dialog stays responsive (and deaf to saving again) meanwhile.
  QtConcurrent::run([crop = std::move(crop)]() mutable {
    QByteArray png;
    QBuffer buffer(&png);
    if (!crop.isNull() && buffer.open(QIODevice::WriteOnly)) crop.save(&buffer, "PNG");
    return png;
  }).then(this, [this](const QByteArray& png) {
    if (png.isEmpty()) return fail(QStringLiteral("无法生成头像图片"));
    AppModalRoute::closeWith(this, QVariant::fromValue(png));
  });
}

QFuture<std::optional<QByteArray>> showEditAvatarDialog(QWidget* context, EditAvatarDialogParams params,
                                                        std::function<void(AppModalOptions&)> adjust) {
  auto* editor = new EditAvatarDialog(std::move(params));
  return showAppDialog<QByteArray>(context, EditAvatarDialog::inFrame(editor), std::move(adjust));
}

}  // namespace app
