#include "app/features/translation/translation_long_text_prompt.h"

#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_modal_route.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

QFuture<bool> showLongTextPrompt(QWidget* context, bool canSwitch) {
  const QString message = canSwitch ? QStringLiteral("已等待 20 秒。切换到常规模型后，会保留原文并重新开始翻译。")
                                    : QStringLiteral("已等待 20 秒，当前内容仍在分段翻译。安装常规模型后可切换并继续翻译。");
  auto* body = new TextBlock(message, appFont(14), [](const QWidget* self) { return QColor::fromRgba(colorsOf(self).text.body); });
  body->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  auto* dialog = new AppDialog({.title = QStringLiteral("轻量模型翻译较慢"),
                                .width = 440,
                                .showCloseButton = true,
                                .scrollable = true,
                                .showHeaderDivider = true},
                               body);
  QList<QWidget*> buttons{new AppDialogButton(QStringLiteral("继续等待"), [dialog] { AppModalRoute::closeWith(dialog, false); })};
  if (canSwitch)
    buttons.push_back(new AppDialogButton(QStringLiteral("切换常规模型"), [dialog] { AppModalRoute::closeWith(dialog, true); },
                                          AppDialogButtonType::primary));
  dialog->setActions(new AppDialogActions(buttons, dialog));
  return showAppDialog<bool>(context, dialog).then([](std::optional<bool> result) { return result.value_or(false); });
}

}  // namespace app
