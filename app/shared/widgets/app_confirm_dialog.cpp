#include "app/shared/widgets/app_confirm_dialog.h"

#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

QWidget* messageBody(const QString& message) {
  auto* body = new TextBlock(message, appFont(14),
                             [](const QWidget* self) { return QColor::fromRgba(colorsOf(self).text.body); });
  body->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  return body;
}

}  // namespace

AppConfirmDialog::AppConfirmDialog(const QString& title, const QString& message, const QString& confirmLabel,
                                   bool destructive, QWidget* parent)
    : AppDialog({.title = title,
                 .width = 440,
                 .padding = 24,
                 .showCloseButton = true,
                 .scrollable = true,
                 .showHeaderDivider = true,
                 .headerGap = 12},
                messageBody(message), nullptr, parent) {
  cancel_ = new AppDialogButton(QString::fromUtf8(kCancelLabel), [this] { AppModalRoute::closeWith(this, false); },
                                AppDialogButtonType::secondary);
  confirm_ = new AppDialogButton(confirmLabel, [this] { AppModalRoute::closeWith(this, true); },
                                 destructive ? AppDialogButtonType::danger : AppDialogButtonType::primary);
  auto* actions = new AppDialogActions({cancel_, confirm_}, this);
  setActions(actions);
}

QFuture<bool> showAppConfirmDialog(QWidget* context, const QString& confirmLabel, const QString& message,
                                   const QString& title, AppConfirmOptions options) {
  auto* dialog = new AppConfirmDialog(title, message, confirmLabel, options.destructive);
  return showAppDialog<bool>(context, dialog).then([](std::optional<bool> result) { return result.value_or(false); });
}

}  // namespace app
