#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "app/core/foundation/values/tool_input.h"

class QLabel;
class QToolButton;

namespace app {

struct AiDraftAttachmentActions {
  std::function<void(const ToolInput&)> onPreview;
  std::function<void(const ToolInput&)> onRemove;
  std::function<void(const ToolInput&)> onCrop;
  // Old index and the index the card takes once it has left its old place.
  std::function<void(int, int)> onReorder;
};

// One draft attachment: an image card (148 × 92, number badge, crop and remove on hover) or a
// file card (168 × 92, remove on hover). A tap previews it.
class AiDraftAttachmentCard : public QWidget {
  Q_OBJECT
 public:
  AiDraftAttachmentCard(const ToolInput& attachment, std::optional<int> imageNumber, const AiDraftAttachmentActions& actions,
                        QWidget* parent = nullptr);
  const ToolInput& attachment() const { return attachment_; }
  QString name() const;
  bool hoverActionsShown() const;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void loadThumbnail();

  ToolInput attachment_;
  QImage thumbnail_;
  QWidget* veil_ = nullptr;
};

// The draft's attachments in one row, 8 apart, 104 high; a card pressed and moved is dragged at
// once and dropped at a new place (within the strip, without a nested drag loop).
class AiDraftAttachmentStrip : public QWidget {
  Q_OBJECT
 public:
  explicit AiDraftAttachmentStrip(QWidget* parent = nullptr);
  void setAttachments(const std::vector<ToolInput>& attachments, AiDraftAttachmentActions actions);
  const std::vector<AiDraftAttachmentCard*>& cards() const { return cards_; }
  // The index a card dropped with its left edge at x takes (after leaving index `from`).
  int dropIndex(int from, int x) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layOut();

  std::vector<ToolInput> attachments_;
  AiDraftAttachmentActions actions_;
  std::vector<AiDraftAttachmentCard*> cards_;
  QPointer<AiDraftAttachmentCard> pressed_;
  QPoint pressPoint_;
  QPoint cardOrigin_;
  bool dragging_ = false;
};

}  // namespace app
