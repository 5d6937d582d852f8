#pragma once

#include <QList>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/tool_windows/bubble/screenshot_bubble_config.h"
#include "app/features/settings/screenshot_bubble_appearance_dialog.h"
#include "app/shared/widgets/app_icon.h"

namespace app {

class BubbleImageCache;

class AppDialog;
class AppSwitch;
class LongPressReorder;
class SettingsController;
class SettingsPageSelect;

// Opens the bubble image chooser with an appearance; none when it closes without a result.
using BubbleAppearanceEditor =
    std::function<QCoro::Task<std::optional<BubbleAppearanceChoice>>(QWidget* context, ScreenshotBubbleAppearance)>;

// The chooser of the bubble image dialog over the user's image folder.
BubbleAppearanceEditor bubbleAppearanceEditor(BubbleImageServices services);

AppIcon screenshotBubbleActionIcon(ScreenshotBubbleAction action);

// A select over the actions; `selectImage` only when allowed, none of `excluded`.
SettingsPageSelect* screenshotBubbleActionDropdown(ScreenshotBubbleAction action, bool allowSelectImage,
                                                   const QSet<ScreenshotBubbleAction>& excluded,
                                                   std::function<void(ScreenshotBubbleAction)> onChanged);

// The expanded bubble: its image, then the enabled shortcuts, restore and close.
class ScreenshotBubblePreview : public QWidget {
  Q_OBJECT

 public:
  explicit ScreenshotBubblePreview(ScreenshotBubbleConfig config, QWidget* parent = nullptr);
  void setConfig(const ScreenshotBubbleConfig& config);
  // The cells after the image: enabled shortcuts in slot order, then restore and close.
  int cellCount() const { return static_cast<int>(config_.enabledShortcuts().size()) + 2; }
  QSize sizeHint() const override { return {480, 104}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ScreenshotBubbleConfig config_;
  BubbleImageCache* images_;
};

// Edits a copy of the bubble configuration; "保存" returns the whole result.
class ScreenshotBubbleConfigDialog : public QWidget {
  Q_OBJECT

 public:
  ScreenshotBubbleConfigDialog(ScreenshotBubbleConfig config, BubbleAppearanceEditor editAppearance = {},
                               QWidget* parent = nullptr);

  ScreenshotBubbleConfig result() const;
  const QList<ScreenshotBubbleShortcut>& workingShortcuts() const { return shortcuts_; }
  SettingsPageSelect* primaryDropdown() const { return primary_; }
  SettingsPageSelect* slotDropdown(int slot) const { return slotSelects_.value(slot); }
  // The list of slot rows; a long press on a row drags it to another place.
  QWidget* slotList() const { return slots_; }
  ScreenshotBubblePreview* preview() const { return preview_; }

  QSet<ScreenshotBubbleAction> usedByOtherSlots(int slot) const;
  void setPrimaryAction(ScreenshotBubbleAction action);
  void setSlotEnabled(int slot, bool enabled);
  void setSlotAction(int slot, ScreenshotBubbleAction action);
  // `to` counts after the row's removal.
  void reorder(int from, int to);
  QCoro::Task<void> editAppearance();
  // Stored images the user removed in the chooser; deleted once the result has been saved.
  const QStringList& pendingRemovals() const { return pendingRemovals_; }
  // Images uploaded in the chooser that the working appearance lists.
  const QStringList& uploadedImages() const { return uploaded_; }

  static AppDialog* inFrame(ScreenshotBubbleConfigDialog* editor);

 signals:
  void imagesChanged(const QStringList& pendingRemovals, const QStringList& uploaded);

 private:
  void rebuild();

  ScreenshotBubbleConfig opening_;
  BubbleAppearanceEditor editAppearance_;
  ScreenshotBubbleAction primaryAction_;
  ScreenshotBubbleAppearance appearance_;
  QList<ScreenshotBubbleShortcut> shortcuts_;
  ScreenshotBubblePreview* preview_;
  SettingsPageSelect* primary_;
  QWidget* slots_;
  LongPressReorder* slotDrag_;
  QList<SettingsPageSelect*> slotSelects_;
  QStringList pendingRemovals_;
  QStringList uploaded_;
};

// Stores a saved result, then deletes the images it no longer lists; a closing without result
// deletes the images uploaded meanwhile.
QCoro::Task<void> showScreenshotBubbleConfigDialog(QWidget* context, SettingsController& controller,
                                                   BubbleImageServices images = {});

// The appearance page's "截图气泡" row: "自定义" and the on/off switch.
class ScreenshotBubbleSetting : public QWidget {
  Q_OBJECT

 public:
  ScreenshotBubbleSetting(SettingsController& controller, BubbleImageServices images = {},
                          QWidget* parent = nullptr);
  AppSwitch* bubbleSwitch() const { return switch_; }
  QWidget* customizeButton() const { return button_; }

 private:
  AppSwitch* switch_;
  QWidget* button_;
};

}  // namespace app
