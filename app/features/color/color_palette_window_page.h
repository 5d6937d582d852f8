#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/color/color_picker_controller.h"
#include "app/core/color/palette_history_saver.h"
#include "app/core/foundation/messaging/message_name.h"
#include "app/features/color/color_palette_notice_messages.h"
#include "app/shared/widgets/tool_window/tool_window_action_registry.h"

namespace platform {
class Clipboard;
}

namespace app {

class ColorCardStack;
class Prefs;

struct ColorPaletteWindowPageDependencies {
  ColorPickerController* palette = nullptr;
  Prefs* prefs = nullptr;
  platform::Clipboard* clipboard = nullptr;
  // One "colorPalette.*" notice to the main window.
  std::function<QCoro::Task<void>(ColorPaletteNotice notice)> tellMain;
  // "history.saveRequested" through the history save client.
  PaletteHistorySaver::Save saveHistory;
  // The save dialog: the chosen path, or none when cancelled.
  std::function<QCoro::Task<std::optional<QString>>(QString suggestedName)> chooseExportPath;
};

// The colour palette tab: the palette's cards under its editable name, the tab's action bar
// (sampling, copy, export, clear, save to history) and the history saving of its colours.
class ColorPaletteWindowPage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kSaveToHistoryKey = QStringLiteral("colorPicker.paletteSaveToHistory");

  explicit ColorPaletteWindowPage(ColorPaletteWindowPageDependencies dependencies, QWidget* parent = nullptr);
  ~ColorPaletteWindowPage() override;

  bool initialized() const { return initialized_; }
  bool saveToHistory() const { return saveToHistory_; }
  ColorCardStack* stack() const { return stack_; }
  PaletteHistorySaver& historySaver() const { return *saver_; }
  // The action bar's model as it is published.
  ToolWindowActionModel actionModel() const;

  // The export file name the save dialog suggests for a palette name.
  static QString exportFileName(const QString& paletteName);
  // The export text for a chosen path: CSV, CSS or (anything else) JSON.
  static QString exportText(const QString& path, const QList<ColorSample>& samples);

  // Opens a colour record's palette. A non-empty palette that would be replaced is first saved to
  // the history when saving is on, else the user is asked; false when the palette stays.
  QCoro::Task<bool> openRecord(ColorPickerState record);
  // How the page asks before replacing colours; the default is the confirm dialog.
  void setReplaceConfirmation(std::function<QCoro::Task<bool>(int count)> confirm) { confirmReplace_ = std::move(confirm); }

  void toggleHistory();
  void copyAll();
  void copyValue(const QString& value);
  void clearSamples();
  QCoro::Task<void> exportSamples();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QCoro::Task<void> initializeEmbedded();
  void rebuild();
  void publishActions();
  void tellMain(ColorPaletteNotice::Kind kind);
  QCoro::Task<void> closeEmbedded();
  void showToast(const QString& message, bool error = false);

  ColorPaletteWindowPageDependencies d_;
  std::unique_ptr<PaletteHistorySaver> saver_;
  std::function<QCoro::Task<bool>(int count)> confirmReplace_;
  ColorCardStack* stack_;
  bool saveToHistory_ = false;
  bool initialized_ = false;
  bool publishQueued_ = false;
};

}  // namespace app
