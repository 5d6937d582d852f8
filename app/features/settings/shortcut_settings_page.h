#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/settings/general/hotkey_descriptor.h"
#include "app/core/settings/general/shortcut_bindings.h"

namespace app {

class SettingsController;
class ShortcutRow;
struct SettingsState;

struct ShortcutGroup {
  QString title;
  QList<ShortcutDefinition> definitions;
};

// Lists the shortcut actions and records a new combination from the keys pressed on the page.
class ShortcutSettingsPage : public QWidget {
  Q_OBJECT

 public:
  explicit ShortcutSettingsPage(SettingsController& controller, QWidget* parent = nullptr);

  static QList<ShortcutGroup> groupDefinitions();

  const std::optional<QString>& recordingAction() const { return recording_; }
  const QStringList& recordedTokens() const { return recorded_; }
  const QSet<QString>& heldTokens() const { return held_; }
  std::optional<QString> recordingPreview() const;
  ShortcutRow* row(const QString& actionId) const;

  void beginRecording(const QString& actionId);
  // True when the event was taken by the recording.
  bool onRecordingKey(const HotkeyKeyEvent& event);
  QCoro::Task<void> commitRecording(QString actionId, QString text);
  void cancelRecording();
  QCoro::Task<void> clearShortcut(QString actionId);
  QCoro::Task<void> resetShortcut(QString actionId);

  // A Qt key event in the grammar's terms.
  static HotkeyKeyEvent keyEventFrom(const QKeyEvent& event);

 protected:
  bool event(QEvent* event) override;

 private:
  void endRecording();
  void rebuild();
  void rebuildFrom(const SettingsState& state);

  SettingsController& controller_;
  std::optional<QString> recording_;
  QStringList recorded_;
  QSet<QString> held_;
  // The key and time stamp of the last key release, to tell a repeat the window system split.
  std::optional<std::pair<int, quint64>> lastRelease_;
  QList<ShortcutRow*> rows_;
};

}  // namespace app
