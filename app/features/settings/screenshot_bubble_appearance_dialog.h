#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/tool_windows/bubble/screenshot_bubble_appearance.h"

namespace app {

class AppDialogButton;
class AppSwitch;
class BubbleImageCache;
class ScreenshotBubbleImageStore;

struct BubbleImageServices {
  // The user's bubble images; none: uploading is not offered and nothing is deleted.
  const ScreenshotBubbleImageStore* store = nullptr;
  // The system file dialog for one image; none when the user cancels.
  std::function<QCoro::Task<std::optional<QString>>()> pickImageFile;
};

// What the chooser hands back: the appearance, and the stored images the user removed, which
// may only be deleted once the configuration that stops listing them has been saved.
struct BubbleAppearanceChoice {
  ScreenshotBubbleAppearance appearance;
  QStringList removedStoredImages;
  QStringList uploadedImages;  // written here and listed by the appearance
};

// One image choice: a 70 px box with the bubble image and its label; optional remove badge.
class ScreenshotBubbleChoiceTile : public QWidget {
  Q_OBJECT

 public:
  ScreenshotBubbleChoiceTile(QString label, bool selected, ScreenshotBubbleAppearance shown, BubbleImageCache& images,
                             std::function<void()> onSelect, std::function<void()> onRemove = {},
                             QWidget* parent = nullptr);
  bool isSelected() const { return selected_; }
  const QString& label() const { return label_; }
  QWidget* removeBadge() const { return badge_; }
  QSize sizeHint() const override { return {86, 100}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString label_;
  bool selected_;
  ScreenshotBubbleAppearance shown_;
  BubbleImageCache& images_;
  std::function<void()> onSelect_;
  QWidget* badge_ = nullptr;
};

// Chooses the bubble's image among the built-in ones and up to four uploaded images.
class ScreenshotBubbleAppearanceDialog : public QWidget {
  Q_OBJECT

 public:
  ScreenshotBubbleAppearanceDialog(ScreenshotBubbleAppearance appearance, BubbleImageServices services,
                                   QWidget* parent = nullptr);

  const ScreenshotBubbleAppearance& working() const { return working_; }
  const QStringList& createdPaths() const { return created_; }
  QList<ScreenshotBubbleChoiceTile*> tiles() const;
  QWidget* uploadTile() const { return upload_; }
  bool canUpload() const;
  AppSwitch* borderSwitch() const { return border_; }
  BubbleImageCache* images() const { return images_; }

  void select(const QString& id);
  QCoro::Task<void> uploadImage();
  void removeImage(const QString& path);
  void save();
  void cancel();

  static QWidget* inFrame(ScreenshotBubbleAppearanceDialog* editor);

 private:
  void rebuild();
  void cleanupCreatedPaths(const QStringList& paths);
  void setSaving(bool saving);

  ScreenshotBubbleAppearance opening_;
  ScreenshotBubbleAppearance working_;
  BubbleImageServices services_;
  QStringList created_;
  QStringList removed_;
  bool saving_ = false;
  BubbleImageCache* images_;
  QWidget* builtIn_;
  QWidget* custom_;
  QWidget* upload_ = nullptr;
  AppSwitch* border_;
  QWidget* borderLabel_;
  AppDialogButton* cancelButton_ = nullptr;
  AppDialogButton* saveButton_ = nullptr;
};

// Opens the chooser over `context`; none when it closes without a result.
QCoro::Task<std::optional<BubbleAppearanceChoice>> showScreenshotBubbleAppearanceDialog(
    QWidget* context, ScreenshotBubbleAppearance appearance, BubbleImageServices services);

}  // namespace app
