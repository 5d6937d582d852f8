#pragma once

#include <QFuture>

#include <optional>

#include "app/shared/widgets/app_dialog.h"

namespace app {

// The close dialog's choices; a dialog closed without a choice gives none.
enum class AppCloseAction { close, minimizeToTray };

// "关闭应用": quit, or go back to the tray.
class AppCloseDialog : public AppDialog {
  Q_OBJECT
 public:
  // `danger` is the theme's danger colour (ThemeControls.danger) of the window it opens over.
  explicit AppCloseDialog(const QColor& danger, QWidget* parent = nullptr);

  AppDialogButton* quitButton() const { return quit_; }
  AppDialogButton* minimizeButton() const { return minimize_; }

 private:
  struct Actions {
    AppDialogActions* row;
    AppDialogButton* quit;
    AppDialogButton* minimize;
  };
  static Actions makeActions(const QColor& danger);
  AppCloseDialog(Actions actions, QWidget* parent);

  AppDialogButton* quit_ = nullptr;
  AppDialogButton* minimize_ = nullptr;
};

// Opens the dialog modally over the window of `context`.
QFuture<std::optional<AppCloseAction>> showAppCloseDialog(QWidget* context);

}  // namespace app

Q_DECLARE_METATYPE(app::AppCloseAction)
