#include "app/features/capture/dock/workspace_name_dialog.h"

#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "app/shared/theme/qt_app_theme.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/view_environment.h"

namespace app {

WorkspaceNameDialog::WorkspaceNameDialog(const QString& name, QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  field_ = new QLineEdit(name, this);
  field_->setObjectName(QStringLiteral("workspace-name-field"));
  field_->setPlaceholderText(QStringLiteral("请输入工作区名称"));
  field_->setFont(appFont(14));
  column->addWidget(field_);
  connect(field_, &QLineEdit::returnPressed, this, &WorkspaceNameDialog::submit);
  setFocusProxy(field_);
  QTimer::singleShot(0, field_, [f = field_] { f->setFocus(Qt::OtherFocusReason); });
  applyTheme();
}

void WorkspaceNameDialog::submit() { AppModalRoute::closeWith(this, QVariant(field_->text())); }

AppDialog* WorkspaceNameDialog::inFrame(WorkspaceNameDialog* editor) {
  AppDialogParams params;
  params.title = QStringLiteral("另存为新工作区");
  params.width = 360;
  auto* cancel = new AppDialogButton(
      QStringLiteral("取消"), [editor] { AppModalRoute::closeWith(editor); }, AppDialogButtonType::secondary);
  auto* save = new AppDialogButton(QStringLiteral("保存"), [editor] { editor->submit(); }, AppDialogButtonType::primary);
  return new AppDialog(params, editor, new AppDialogActions({cancel, save}));
}

bool WorkspaceNameDialog::event(QEvent* event) {
  if (event->type() == ViewEnvironment::changedEventType()) applyTheme();
  return QWidget::event(event);
}

void WorkspaceNameDialog::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  applyTheme();  // the window's look is known only once the dialog is in it
}

void WorkspaceNameDialog::applyTheme() { field_->setStyleSheet(textFieldStyleSheet(themeOf(this))); }

QFuture<std::optional<QString>> askWorkspaceName(QWidget* context, const QString& name) {
  return showAppDialog<QString>(context, WorkspaceNameDialog::inFrame(new WorkspaceNameDialog(name)));
}

}  // namespace app
