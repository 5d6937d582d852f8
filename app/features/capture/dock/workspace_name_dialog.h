#pragma once

#include <QFuture>
#include <QString>
#include <QWidget>

#include <optional>

class QLineEdit;

namespace app {

class AppDialog;

// The name field of "另存为新工作区": Enter or "保存" close with the text as typed (the
// controller trims and checks it), "取消" with none.
class WorkspaceNameDialog : public QWidget {
  Q_OBJECT
 public:
  explicit WorkspaceNameDialog(const QString& name, QWidget* parent = nullptr);
  QLineEdit* field() const { return field_; }
  void submit();
  // The frame with "取消" and "保存"; it owns the editor.
  static AppDialog* inFrame(WorkspaceNameDialog* editor);

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void applyTheme();
  QLineEdit* field_;
};

// Asks over the window of `context`; none when the dialog closes without a name.
QFuture<std::optional<QString>> askWorkspaceName(QWidget* context, const QString& name);

}  // namespace app
