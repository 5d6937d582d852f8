#pragma once

#include <QFuture>
#include <QPointer>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "app/core/foundation/values/tool_input.h"
#include "app/shared/widgets/app_dialog.h"

class QLabel;

namespace app {

// "编辑图片": the annotation editor over a reply image; "载入编辑结果" exports the edited image and
// closes with it, "取消" closes without one. While the export runs nothing can close the dialog,
// its buttons are off and the editor ignores the pointer; a failed export shows its message.
class AiReplyImageReturnDialog : public AppDialog {
  Q_OBJECT
 public:
  // Throws a std::exception whose message is shown.
  using Export = std::function<QCoro::Task<ToolInput>()>;

  AiReplyImageReturnDialog(QWidget* editor, Export onExport, int windowHeight);

  bool busy() const { return busy_; }
  QString error() const;
  AppDialogButton* cancelButton() const { return cancel_; }
  AppDialogButton* exportButton() const { return export_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QCoro::Task<void> runExport();
  void setBusy(bool busy);
  void closeWithout();

  QPointer<QWidget> editor_;
  Export onExport_;
  QLabel* error_ = nullptr;
  AppDialogButton* cancel_ = nullptr;
  AppDialogButton* export_ = nullptr;
  bool busy_ = false;
};

// Shows the dialog over the window of `context`; none when it closed without an image.
QFuture<std::optional<ToolInput>> showAiReplyImageReturnDialog(QWidget* context, QWidget* editor,
                                                               AiReplyImageReturnDialog::Export onExport);

}  // namespace app
