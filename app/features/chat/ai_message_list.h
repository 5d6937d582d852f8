#pragma once

#include <QAbstractScrollArea>
#include <QPointer>

#include <vector>

#include "app/features/chat/ai_message_views.h"

class QTimer;
class QVariantAnimation;

namespace app {

class AiResponseContent;
class EmptyStateView;

// The messages of the active conversation, oldest at the top, built lazily: only the rows in view
// (and a little around them) have widgets; the others are known by their measured or estimated
// heights. A change of the messages rebuilds only the rows whose message changed, and a growing
// reply is updated in place. The views of the few longest replies stay built, hidden, while they
// are out of view: built again, such a reply would be read and drawn again whole, and a row that
// keeps its view keeps its measured height while its content stays.
class AiMessageList : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit AiMessageList(AiMessageViewActions actions, QWidget* parent = nullptr);

  void setItems(std::vector<AiMessageItem> items);
  int count() const { return int(rows_.size()); }
  // The widget of a row while it is built (in or near view), else none.
  AiMessageView* viewAt(int index) const;
  int builtViews() const;
  // Animates to the end of the list over 180 ms (at once when animations are off).
  void scrollToLatest();
  // The height a row is assumed to have before it has been measured.
  static int estimatedHeight(const ChatMessage& message, int viewportWidth, int viewportHeight);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool viewportEvent(QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  struct Row {
    AiMessageItem item;
    int height = 0;
    bool measured = false;
    int measuredWidth = 0;
    QPointer<AiMessageView> view;
    QPointer<AiResponseContent> drawn;  // the content of the row's last view, for its next one
    bool kept = false;  // its view stays built, hidden, out of view
  };

  void relayout();
  int totalHeight() const;
  // Where the part in view begins for a scroll to `wanted`: the end while the list follows it.
  int topFor(int wanted) const;
  // Builds and measures the rows near the part in view from `top` (from the end while the list
  // follows it), building views for a budget per turn; whether a height changed.
  bool measureRowsNear(int top, int width);
  // Places the built rows near the part in view from `top`; the others lose their views, but
  // for the views of the longest replies, which are hidden and kept.
  void placeRows(int top, int width);
  // Removes a view that has left the list; a reply's drawn text goes over several turns.
  static void dropView(AiMessageView* view);
  int contentWidth() const;

  AiMessageViewActions actions_;
  std::vector<Row> rows_;
  EmptyStateView* empty_ = nullptr;
  QVariantAnimation* scroll_ = nullptr;
  QTimer* buildingRest_ = nullptr;  // rows in view still without a view, built in a later turn
  bool laying_ = false;
  bool followEnd_ = false;  // the end stays in view as rows are measured and grow
};

}  // namespace app
