#pragma once

#include <QFuture>
#include <QString>

#include "app/shared/widgets/app_dialog.h"

namespace app {

// A yes/no question in the dialog frame: "取消" and the confirm button.
class AppConfirmDialog : public AppDialog {
  Q_OBJECT

 public:
  static constexpr const char* kCancelLabel = "取消";

  AppConfirmDialog(const QString& title, const QString& message, const QString& confirmLabel, bool destructive = false,
                   QWidget* parent = nullptr);

  AppDialogButton* cancelButton() const { return cancel_; }
  AppDialogButton* confirmButton() const { return confirm_; }

 private:
  AppDialogButton* cancel_ = nullptr;
  AppDialogButton* confirm_ = nullptr;
};

struct AppConfirmOptions {
  bool destructive = false;
};

// Asks over the window of `context`; completes with true on confirm and with false on every other
// way of closing (cancel, close button, barrier, Escape, no window).
QFuture<bool> showAppConfirmDialog(QWidget* context, const QString& confirmLabel, const QString& message,
                                   const QString& title, AppConfirmOptions options = {});

}  // namespace app
