#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "app/core/chat/store/chat_date_time.h"
#include "app/core/foundation/values/tool_input.h"

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace app {

class LocalFileChecks;

// What a message's action row offers.
struct AiMessageActionsParams {
  std::optional<ChatDateTime> createdAt;
  QString copyText;
  QString copyTooltip;
  std::function<void()> onEdit;       // none: no edit button
  QString editTooltip;
  std::function<void()> onPopupEdit;  // none: no pop-up edit button
  bool timeFirst = false;
  bool alignEnd = false;
  int bottomMargin = 18;
};

// A message with its row of actions under it: the time, copy (the rich clipboard) and edit, and
// for replies pop-up edit. The row keeps its 32 px also when it holds nothing.
class AiMessageActions : public QWidget {
  Q_OBJECT
 public:
  AiMessageActions(QWidget* child, AiMessageActionsParams params, QWidget* parent = nullptr);
  QWidget* child() const { return child_; }
  // The text the copy button copies; the button shows while the trimmed text is not empty (a
  // streamed reply changes it in place).
  void setCopyText(const QString& text);
  // Whether the edit buttons show (a reply that is still arriving is not edited).
  void setEditable(bool editable);
  // The buttons in row order, by their tooltips (the time reads as its text).
  QStringList itemNames() const;

 private:
  void copy();

  QWidget* child_;
  AiMessageActionsParams params_;
  QWidget* strip_ = nullptr;
  QToolButton* copy_ = nullptr;
  QToolButton* edit_ = nullptr;
  QToolButton* popup_ = nullptr;
  bool hasTime_ = false;
  bool fixedItems_ = false;  // time or edit: the row takes the pointer whatever the copy button does
};

// The images of a message as numbered 128 x 76 cards in a scrolling row: a tap previews, a
// right press opens the file menu, a drag carries the image's input (for the composer).
class AiMessageAttachmentStrip : public QWidget {
  Q_OBJECT
 public:
  using Preview = std::function<void(const std::vector<ToolInput>& images, int index)>;
  AiMessageAttachmentStrip(const std::vector<ToolInput>& attachments, LocalFileChecks& files, Preview preview,
                           QWidget* parent = nullptr);
  int imageCount() const { return int(images_.size()); }

  static inline const QString kToolInputMimeType = QStringLiteral("application/x-tolvane-tool-input");

 private:
  std::vector<ToolInput> images_;
};

}  // namespace app
