#pragma once

#include <QFuture>
#include <QMap>
#include <QMetaType>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/chat/reply/ai_reply_edit_document.h"
#include "app/features/chat/ai_reply_edit_cards.h"
#include "app/shared/widgets/app_dialog.h"

class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QToolButton;

namespace app {

class TextBlock;

// What the reply edit dialog closes with when the edit is to be sent.
struct AiReplyEditResult {
  std::shared_ptr<const AiReplyEditModules> request;
};

struct AiReplyEditDialogInputs {
  QString content;
  std::vector<ToolInput> images;
  // Opens one image in the image editor; none when the user cancelled it. Throws what went wrong.
  std::function<QCoro::Task<std::optional<ToolInput>>(ToolInput)> onEditImage;
  // Makes an image a local file. Throws what went wrong.
  std::function<QCoro::Task<ToolInput>(ToolInput)> prepareImage;
  // Why the reply can no longer be edited and sent; none while it can.
  std::function<std::optional<QString>()> ensureSendable;
  QString messageId;
  QString version;
};

// "编辑回复": one reply as cards of blocks and images to tick, edit in place, annotate with
// numbered notes, remove and restore, plus one instruction. "发送" checks the edit, makes the
// ticked images local files and closes with the request. While an image opens or the edit is being
// finished, every control is off and nothing closes the dialog; failures show under the cards.
class AiReplyEditDialog : public AppDialog, private AiReplyEditCardHost {
  Q_OBJECT
 public:
  // Built inside the window of `context` (which may be none), so that it takes that window's look.
  AiReplyEditDialog(AiReplyEditDialogInputs inputs, QWidget* context);
  ~AiReplyEditDialog() override;

  AiReplyEditDocument& document() override { return document_; }
  bool busy() const override { return busy_; }
  QString error() const;
  QString summary() const;
  std::shared_ptr<AiReplyEditModules> request() const;

  AiReplyEditBlockCard* blockCard(int block) const;
  AiReplyEditImageCard* imageCard(int image) const;
  QToolButton* selectAllButton() const { return selectAll_; }
  QToolButton* undoButton() const { return undo_; }
  QToolButton* previewButton() const { return preview_; }
  AppDialogButton* cancelButton() const { return cancel_; }
  AppDialogButton* sendButton() const { return send_; }
  QPlainTextEdit* instructionField() const { return instruction_; }
  QScrollArea* cardList() const { return list_; }

  // Shows the send preview ("本次发送内容") over the dialog.
  void showSendPreview();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int editRequest(int block) const override { return editRequests_.value(block); }
  std::optional<int> openingImage() const override { return openingImage_; }
  void setBlockTicked(int block, bool ticked) override;
  void setImageTicked(int image, bool ticked) override;
  void requestEdit(int block) override;
  void addNote(const AiReplyEditNotePlace& place) override;
  void deleteNote(int number) override;
  void removeBlock(int block) override;
  void removeImage(int image) override;
  void editImage(int image) override;
  void blockEdited(int block, const QString& text) override;
  void cellEdited(int block, int row, int column, const QString& text) override;

  // The block cards and image cards on show, and whether all of them are ticked.
  struct Shown {
    std::vector<int> blocks;
    std::vector<int> images;
    bool allTicked = false;
    bool any() const { return !blocks.empty() || !images.empty(); }
  };
  Shown shownModules() const;
  void rebuild();
  void buildActions();
  void toggleSelectAll();
  void scrollToNote(int number);
  bool validBlock(int block) const { return block >= 0 && block < int(document_.blocks().size()); }
  bool validImage(int image) const { return image >= 0 && image < int(document_.images().size()); }
  bool shown() const;
  void closeWithout();
  void setBusy(bool busy);
  std::optional<QString> refusal() const;
  QCoro::Task<void> runEditImage(int image);
  QCoro::Task<void> finish();

  AiReplyEditDialogInputs inputs_;
  AiReplyEditDocument document_;
  bool busy_ = false;
  std::optional<QString> error_;
  std::optional<int> openingImage_;
  QMap<int, int> editRequests_;
  QScrollArea* list_ = nullptr;
  QToolButton* selectAll_ = nullptr;
  std::vector<AiReplyEditBlockCard*> blockCards_;
  std::vector<AiReplyEditImageCard*> imageCards_;
  TextBlock* errorLine_ = nullptr;
  QLabel* summary_ = nullptr;
  QPlainTextEdit* instruction_ = nullptr;
  QToolButton* undo_ = nullptr;
  QToolButton* preview_ = nullptr;
  AppDialogButton* cancel_ = nullptr;
  AppDialogButton* send_ = nullptr;
};

// Opens the dialog over the window of `context`; a click outside it never closes it.
QFuture<std::optional<AiReplyEditResult>> showAiReplyEditDialog(QWidget* context, AiReplyEditDialogInputs inputs);

}  // namespace app

Q_DECLARE_METATYPE(app::AiReplyEditResult)
