#include "app/features/settings/screenshot_bubble_appearance_dialog.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include "app/core/foundation/storage/app_errors.h"
#include "app/core/foundation/storage/user_file.h"
#include "app/core/foundation/theme/theme_registry.h"
#include "app/core/tool_windows/bubble/screenshot_bubble_image_store.h"
#include "app/features/settings/bubble_image_cache.h"
#include "app/features/settings/bubble_image_painter.h"
#include "app/features/settings/page_tasks.h"
#include "app/features/settings/settings_icons.h"
#include "app/shared/image_crop/edit_avatar_dialog.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_feedback.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_switch.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/view_environment.h"
#include "app/shared/widgets/wrap_layout.h"
#include "app/features/settings/muted_tile.h"
#include "common/log.h"

namespace app {
namespace {

constexpr QRectF kBox(8, 8, 70, 70);

void clearLayout(QWidget* box) {
  while (QLayoutItem* item = box->layout()->takeAt(0)) {
    delete item->widget();
    delete item;
  }
}

// 8 px between tiles, 12 px between lines.
QWidget* wrapRow() {
  auto* row = new QWidget;
  new WrapLayout(8, 12, row);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  row->setSizePolicy(policy);
  return row;
}

class RemoveBadge : public QWidget {
 public:
  RemoveBadge(std::function<void()> onRemove, QWidget* parent) : QWidget(parent), onRemove_(std::move(onRemove)) {
    setFixedSize(20, 20);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("移除"));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorsScheme& colors = colorsOf(this);
    painter.setBrush(QColor::fromRgba(colors.bg.card));
    painter.setPen(QPen(QColor::fromRgba(colors.divider.normal), 1));
    painter.drawEllipse(QRectF(0.5, 0.5, 19, 19));
    paintGlyph(painter, AppGlyph::close, QRectF(3.5, 3.5, 13, 13), QColor::fromRgba(colors.text.secondary));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      auto remove = onRemove_;
      remove();
    }
  }

 private:
  std::function<void()> onRemove_;
};

class UploadTile : public QWidget {
 public:
  UploadTile(std::function<void()> onUpload) : onUpload_(std::move(onUpload)) {
    setObjectName(QStringLiteral("screenshot-bubble-upload"));
    setFixedSize(86, 100);
    setCursor(onUpload_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
  }
  bool isEnabledTile() const { return static_cast<bool>(onUpload_); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppColorsScheme& colors = colorsOf(this);
    paintMutedTile(painter, kBox, colors);
    QColor ink = QColor::fromRgba(colors.text.secondary);
    if (!onUpload_) ink.setAlphaF(ink.alphaF() * 0.55);
    paintGlyph(painter, AppGlyph::add, QRectF(kBox.center() - QPointF(12, 12), QSizeF(24, 24)), ink);
    painter.setPen(ink);
    painter.setFont(appFont(11, 500));
    painter.drawText(QRectF(0, kBox.bottom() + 4, width(), 16), Qt::AlignHCenter | Qt::TextSingleLine,
                     QStringLiteral("上传图片"));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (onUpload_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onUpload_();
  }

 private:
  std::function<void()> onUpload_;
};

class Divider : public QWidget {
 public:
  Divider() { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), QColor::fromRgba(colorsOf(this).divider.normal));
  }
};

bool mounted(const QPointer<ScreenshotBubbleAppearanceDialog>& d) { return d && d->isVisible(); }

// The whole file, read on a worker thread within the limits for chosen files.
QFuture<UserFileBytes> readImageFile(const QString& path) {
  return QtConcurrent::run([path] { return readUserFile(path); });
}

}  // namespace

ScreenshotBubbleChoiceTile::ScreenshotBubbleChoiceTile(QString label, bool selected, ScreenshotBubbleAppearance shown,
                                                       BubbleImageCache& images, std::function<void()> onSelect,
                                                       std::function<void()> onRemove, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), selected_(selected), shown_(std::move(shown)), images_(images),
      onSelect_(std::move(onSelect)) {
  setFixedSize(sizeHint());
  setCursor(Qt::PointingHandCursor);
  setAccessibleName(label_);
  if (onRemove) {
    badge_ = new RemoveBadge(std::move(onRemove), this);
    badge_->move(int(kBox.right()) - 1 - 20 + 10, int(kBox.top()) - 7);
  }
}

void ScreenshotBubbleChoiceTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppColorsScheme& colors = colorsOf(this);
  const double border = selected_ ? 2 : 1;
  QPainterPath box;
  box.addRoundedRect(kBox.adjusted(border / 2, border / 2, -border / 2, -border / 2), 8, 8);
  painter.fillPath(box, QColor::fromRgba(colors.bg.muted));
  const QRectF disc(kBox.center() - QPointF(26, 26), QSizeF(52, 52));
  paintBubbleImage(painter, disc, shown_, QStringLiteral("deep_space_blue"), images_);
  painter.setPen(QPen(QColor::fromRgba(selected_ ? colors.brand.primary : colors.divider.normal), border));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(box);
  painter.setFont(appFont(11, selected_ ? 600 : 500));
  painter.setPen(QColor::fromRgba(selected_ ? colors.brand.primary : colors.text.secondary));
  const QRectF text(0, kBox.bottom() + 4, width(), 16);
  painter.drawText(text, Qt::AlignHCenter | Qt::TextSingleLine,
                   painter.fontMetrics().elidedText(label_, Qt::ElideRight, width()));
}

void ScreenshotBubbleChoiceTile::mouseReleaseEvent(QMouseEvent* event) {
  if (onSelect_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    auto select = onSelect_;
    select();
  }
}

ScreenshotBubbleAppearanceDialog::ScreenshotBubbleAppearanceDialog(ScreenshotBubbleAppearance appearance,
                                                                   BubbleImageServices services, QWidget* parent)
    : QWidget(parent), opening_(appearance), working_(std::move(appearance)), services_(std::move(services)) {
  images_ = new BubbleImageCache(this);
  connect(images_, &BubbleImageCache::loaded, this, [this] {
    for (ScreenshotBubbleChoiceTile* tile : tiles()) tile->update();
  });
  builtIn_ = wrapRow();
  custom_ = wrapRow();
  auto* divider = new Divider;
  border_ = new AppSwitch(false);
  auto* borderRow = new QWidget;
  auto* borderLayout = new QHBoxLayout(borderRow);
  borderLayout->setContentsMargins(0, 0, 0, 0);
  auto* label = new TextBlock(QStringLiteral("显示白色边缘圈"), appFont(14), [this](const QWidget* w) {
    const AppColorsScheme& c = colorsOf(w);
    return QColor::fromRgba(working_.isPetSelected() ? c.text.secondary : c.text.primary);
  });
  label->setWrap(false);
  borderLabel_ = label;
  borderLayout->addWidget(label, 1);
  borderLayout->addWidget(border_);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(builtIn_);
  column->addSpacing(16);
  column->addWidget(divider);
  column->addSpacing(16);
  column->addWidget(custom_);
  column->addSpacing(16);
  column->addWidget(borderRow);
  column->addStretch(1);
  rebuild();
}

QList<ScreenshotBubbleChoiceTile*> ScreenshotBubbleAppearanceDialog::tiles() const {
  return findChildren<ScreenshotBubbleChoiceTile*>();
}

bool ScreenshotBubbleAppearanceDialog::canUpload() const {
  return services_.store && services_.pickImageFile &&
         working_.customImagePaths().size() < ScreenshotBubbleAppearance::kMaxCustomImages;
}

void ScreenshotBubbleAppearanceDialog::select(const QString& id) {
  working_ = working_.copyWith({.selectedId = id});
  rebuild();
}

void ScreenshotBubbleAppearanceDialog::rebuild() {
  // Tiles are replaced after the current event: the tile that reported the click is one of them.
  auto build = [this] {
    clearLayout(builtIn_);
    for (const ScreenshotBubbleChoice& choice : ScreenshotBubbleAppearance::builtInChoices()) {
      const QString id = choice.id;
      builtIn_->layout()->addWidget(new ScreenshotBubbleChoiceTile(choice.label, working_.selectedId() == id,
                                                                   working_.copyWith({.selectedId = id}), *images_,
                                                                   [this, id] { select(id); }));
    }
    clearLayout(custom_);
    upload_ = new UploadTile(canUpload() ? std::function<void()>([this] { uploadImage(); }) : std::function<void()>());
    custom_->layout()->addWidget(upload_);
    const QStringList paths = working_.customImagePaths();
    for (int i = 0; i < paths.size(); ++i) {
      const QString path = paths[i];
      const QString id = ScreenshotBubbleAppearance::customId(path);
      custom_->layout()->addWidget(new ScreenshotBubbleChoiceTile(
          QStringLiteral("自定义 ") + QString::number(i + 1), working_.selectedId() == id,
          working_.copyWith({.selectedId = id}), *images_, [this, id] { select(id); },
          [this, path] { removeImage(path); }));
    }
    const bool pet = working_.isPetSelected();
    border_->setValue(pet ? false : working_.showBorder());
    border_->setOnChanged(pet ? std::function<void(bool)>() : [this](bool v) {
      working_ = working_.copyWith({.showBorder = v});
      rebuild();
    });
    borderLabel_->update();
  };
  if (upload_) QMetaObject::invokeMethod(this, build, Qt::QueuedConnection);
  else build();
}

QCoro::Task<void> ScreenshotBubbleAppearanceDialog::uploadImage() {
  QPointer<ScreenshotBubbleAppearanceDialog> self(this);
  if (working_.customImagePaths().size() >= ScreenshotBubbleAppearance::kMaxCustomImages) {
    AppFeedback::of(this).show(QStringLiteral("最多上传4张自定义图片"));
    co_return;
  }
  if (!services_.store || !services_.pickImageFile) co_return;
  const ScreenshotBubbleImageStore* store = services_.store;
  QString written;
  try {
    const std::optional<QString> file = co_await services_.pickImageFile();
    if (!file || !mounted(self)) co_return;
    // Awaited as a named future: awaiting the call in place had GCC 12 free a captured string twice.
    QFuture<UserFileBytes> reading = readImageFile(*file);
    const UserFileBytes read = co_await reading;
    if (!read.bytes) throw FileSystemError(read.error, *file);
    const QByteArray& bytes = *read.bytes;
    if (!mounted(self)) co_return;
    EditAvatarDialogParams params = EditAvatarDialogParams::bubbleImage(bytes);
    const std::optional<QByteArray> png = co_await showEditAvatarDialog(this, std::move(params));
    if (!png || !mounted(self)) co_return;
    written = store->save(*png);
    if (!mounted(self)) {
      store->remove(written);
      co_return;
    }
  } catch (...) {
    const QString error = failureText(std::current_exception());
    common::debugLog("screenshot-bubble", QStringLiteral("选择截图气泡图片失败: ") + error);
    if (!written.isEmpty()) {
      try {
        store->remove(written);
      } catch (...) {
        logSettingFailure(QStringLiteral("unused bubble image not removed"), std::current_exception());
      }
    }
    if (mounted(self))
      AppFeedback::of(self).show(QStringLiteral("图片上传失败，请重新选择"), {.tone = AppFeedbackTone::error});
    co_return;
  }
  created_.append(written);
  removed_.removeAll(written);
  working_ = working_.addCustomImage(written);
  rebuild();
}

void ScreenshotBubbleAppearanceDialog::removeImage(const QString& path) {
  working_ = working_.removeCustomImage(path);
  if (!removed_.contains(path)) removed_.append(path);
  rebuild();
}

void ScreenshotBubbleAppearanceDialog::cleanupCreatedPaths(const QStringList& paths) {
  if (!services_.store) return;
  for (const QString& path : paths) services_.store->remove(path);
}

void ScreenshotBubbleAppearanceDialog::setSaving(bool saving) {
  saving_ = saving;
  if (cancelButton_) cancelButton_->setOnPressed(saving ? std::function<void()>() : [this] { cancel(); });
  if (saveButton_) saveButton_->setOnPressed(saving ? std::function<void()>() : [this] { save(); });
}

void ScreenshotBubbleAppearanceDialog::save() {
  if (saving_) return;
  setSaving(true);
  const QStringList kept = working_.customImagePaths();
  // Only this dialog's own uploads are deleted now; a stored image that was removed is still
  // listed by the saved configuration until the configuration dialog is saved too.
  QStringList dropped;
  for (const QString& p : created_)
    if (!kept.contains(p)) dropped.append(p);
  try {
    cleanupCreatedPaths(dropped);
  } catch (const std::exception& e) {
    // The dialog stays open with both buttons disabled; the header, barrier or Escape close it.
    common::debugLog("screenshot-bubble", QStringLiteral("删除截图气泡图片失败: ") + QString::fromUtf8(e.what()));
    return;
  }
  BubbleAppearanceChoice choice{working_, {}, {}};
  for (const QString& p : removed_)
    if (!kept.contains(p) && !created_.contains(p) && opening_.customImagePaths().contains(p))
      choice.removedStoredImages.append(p);
  for (const QString& p : created_)
    if (kept.contains(p)) choice.uploadedImages.append(p);
  AppModalRoute::closeWith(this, QVariant::fromValue(choice));
}

void ScreenshotBubbleAppearanceDialog::cancel() {
  try {
    cleanupCreatedPaths(created_);
  } catch (const std::exception& e) {
    common::debugLog("screenshot-bubble", QStringLiteral("删除截图气泡图片失败: ") + QString::fromUtf8(e.what()));
    return;
  }
  AppModalRoute::closeWith(this);
}

QWidget* ScreenshotBubbleAppearanceDialog::inFrame(ScreenshotBubbleAppearanceDialog* editor) {
  const AppDialogParams params{.title = QStringLiteral("选择气泡图标"),
                               .width = 480,
                               .height = 420,
                               .showCloseButton = true,
                               .showHeaderDivider = true};
  editor->cancelButton_ = new AppDialogButton(QStringLiteral("取消"), [editor] { editor->cancel(); });
  editor->saveButton_ =
      new AppDialogButton(QStringLiteral("保存"), [editor] { editor->save(); }, AppDialogButtonType::primary);
  return new AppDialog(params, editor, new AppDialogActions({editor->cancelButton_, editor->saveButton_}));
}

QCoro::Task<std::optional<BubbleAppearanceChoice>> showScreenshotBubbleAppearanceDialog(
    QWidget* context, ScreenshotBubbleAppearance appearance, BubbleImageServices services) {
  auto* editor = new ScreenshotBubbleAppearanceDialog(std::move(appearance), std::move(services));
  const std::optional<BubbleAppearanceChoice> choice = co_await showAppDialog<BubbleAppearanceChoice>(
      context, static_cast<AppDialog*>(ScreenshotBubbleAppearanceDialog::inFrame(editor)));
  co_return choice;
}

}  // namespace app
