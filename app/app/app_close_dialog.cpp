#include "app/app/app_close_dialog.h"

#include <QLabel>

#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

AppDialogParams closeDialogParams() {
  AppDialogParams params;
  params.title = QStringLiteral("关闭应用");
  params.width = 400;
  params.padding = 24;
  params.showCloseButton = true;
  params.scrollable = true;
  params.showHeaderDivider = true;
  params.headerGap = 12;
  return params;
}

class CloseMessage : public QLabel {
 public:
  CloseMessage() : QLabel(QStringLiteral("请选择关闭方式")) {
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setFont(appFont(14));
    applyColor();
  }

 protected:
  bool event(QEvent* event) override {
    // The window's theme is known once the dialog sits in it.
    if (event->type() == ViewEnvironment::changedEventType() || event->type() == QEvent::Show) applyColor();
    return QLabel::event(event);
  }

 private:
  void applyColor() {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QColor::fromRgba(colorsOf(this).text.body));
    setPalette(p);
  }
};

}  // namespace

AppCloseDialog::Actions AppCloseDialog::makeActions(const QColor& danger) {
  auto* quit = new AppDialogButton(QStringLiteral("关闭应用"), {}, AppDialogButtonType::danger, danger);
  auto* minimize = new AppDialogButton(QStringLiteral("最小化到托盘"), {}, AppDialogButtonType::primary);
  quit->setOnPressed([quit] { AppModalRoute::closeWith(quit, QVariant::fromValue(AppCloseAction::close)); });
  minimize->setOnPressed(
      [minimize] { AppModalRoute::closeWith(minimize, QVariant::fromValue(AppCloseAction::minimizeToTray)); });
  return {new AppDialogActions({quit, minimize}), quit, minimize};
}

AppCloseDialog::AppCloseDialog(const QColor& danger, QWidget* parent) : AppCloseDialog(makeActions(danger), parent) {}

AppCloseDialog::AppCloseDialog(Actions actions, QWidget* parent)
    : AppDialog(closeDialogParams(), new CloseMessage, actions.row, parent),
      quit_(actions.quit),
      minimize_(actions.minimize) {}

QFuture<std::optional<AppCloseAction>> showAppCloseDialog(QWidget* context) {
  auto* dialog = new AppCloseDialog(QColor::fromRgba(controlsOf(context).danger));
  return showAppDialog<AppCloseAction>(context, dialog);
}

}  // namespace app
