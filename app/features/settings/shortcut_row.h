#pragma once

#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/settings/general/shortcut_bindings.h"
#include "app/shared/widgets/app_icon.h"

namespace app {

class AppIconView;
class KeyCaps;
class TextBlock;

// A 28 x 28 icon button with a tooltip; without an action it is disabled.
class ShortcutIconButton : public QWidget {
  Q_OBJECT

 public:
  ShortcutIconButton(AppIcon icon, QString tooltip, std::function<void()> action, QWidget* parent = nullptr);
  void set(AppIcon icon, QString tooltip, std::function<void()> action);
  bool isEnabledButton() const { return static_cast<bool>(action_); }
  QSize sizeHint() const override { return {28, 28}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  AppIcon icon_;
  std::function<void()> action_;
  bool hovered_ = false;
};

// What one row shows; rebuilt from the page state.
struct ShortcutRowState {
  std::optional<QString> binding;
  std::optional<QString> preview;
  bool isDefault = false;
  bool isRecording = false;
  bool showDivider = true;
};

struct ShortcutRowActions {
  std::function<void()> record, clear, cancel, reset;
};

// The box that shows the binding, or the keys being recorded.
class ShortcutRecorderBox : public QWidget {
  Q_OBJECT

 public:
  explicit ShortcutRecorderBox(const QString& actionId, QWidget* parent = nullptr);
  void set(const ShortcutRowState& state, std::function<void()> onTap);
  // "请按一次快捷键", "未设置", or empty while caps are shown.
  QString placeholderText() const;
  KeyCaps* caps() const { return caps_; }
  // 0 = idle look, 1 = recording look, in between while animating.
  double recordingLook() const { return look_; }
  QSize sizeHint() const override { return {176, 38}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  KeyCaps* caps_;
  TextBlock* placeholder_;
  std::function<void()> onTap_;
  QVariantAnimation animation_;
  double look_ = 0;
  bool recording_ = false;
};

// Label, recorder box and the status icon with the two buttons.
class ShortcutRow : public QWidget {
  Q_OBJECT

 public:
  ShortcutRow(ShortcutDefinition definition, ShortcutRowActions actions, QWidget* parent = nullptr);

  void set(const ShortcutRowState& state);
  const ShortcutDefinition& definition() const { return definition_; }
  const ShortcutRowState& state() const { return state_; }
  ShortcutRecorderBox* recorder() const { return recorder_; }
  ShortcutIconButton* firstButton() const { return first_; }
  ShortcutIconButton* resetButton() const { return reset_; }
  AppIconView* statusIcon() const { return status_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ShortcutDefinition definition_;
  ShortcutRowActions actions_;
  ShortcutRowState state_;
  ShortcutRecorderBox* recorder_;
  AppIconView* status_;
  ShortcutIconButton* first_;
  ShortcutIconButton* reset_;
};

}  // namespace app
