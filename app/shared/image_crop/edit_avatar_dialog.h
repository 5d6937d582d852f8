#pragma once

#include "app/shared/image_crop/avatar_crop_viewer.h"
#include "app/shared/widgets/app_modal_route.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class AppDialog;

struct EditAvatarDialogParams {
  QByteArray imageBytes;
  QString title;
  QString confirmLabel;
  EditAvatarCropShape cropShape = EditAvatarCropShape::circle;
  double aspectRatio = 1;  // width / height of the crop window
  double cropWidth = 260;
  int outputWidth = 256;
  int outputHeight = 256;  // must be the crop height scaled to the output, rounded
  double dialogWidth = 400;
  double dialogHeight = 581;
  double contentHeight = 480;

  double cropHeight() const { return cropWidth / aspectRatio; }

  static EditAvatarDialogParams accountAvatar(QByteArray imageBytes);
  static EditAvatarDialogParams bubbleImage(QByteArray imageBytes);
  static EditAvatarDialogParams stickyNotePicture(QByteArray imageBytes);
};

// The body and save button of the image crop dialog: the crop stage, the hint and the zoom and
// rotate buttons. Saving renders exactly the crop window at the output size as PNG and closes
// the dialog with those bytes; a failure keeps it open and shows an error notice.
class EditAvatarDialog : public QWidget {
  Q_OBJECT

 public:
  explicit EditAvatarDialog(EditAvatarDialogParams params, QWidget* parent = nullptr);

  const EditAvatarDialogParams& params() const { return params_; }
  AvatarCropViewer* viewer() const { return viewer_; }
  QWidget* saveButton() const { return saveButton_; }
  bool isSaving() const { return saving_; }
  // The dialog frame around an editor, the save button as its action; it owns the editor.
  static AppDialog* inFrame(EditAvatarDialog* editor);

  void save();

 protected:
  bool event(QEvent* event) override;

 private:
  void applyTheme();
  void fail(const QString& reason);
  void setSaving(bool saving);

  EditAvatarDialogParams params_;
  AvatarCropViewer* viewer_ = nullptr;
  QWidget* hint_ = nullptr;
  QWidget* saveButton_ = nullptr;  // parentless until the frame takes it
  bool saving_ = false;
};

// Shows the crop dialog modally over the window of `context`; resolves with the PNG bytes, or
// none when it is closed without saving. `adjust` changes the modal options (barrier and so on).
QFuture<std::optional<QByteArray>> showEditAvatarDialog(QWidget* context, EditAvatarDialogParams params,
                                                        std::function<void(AppModalOptions&)> adjust = {});

}  // namespace app
