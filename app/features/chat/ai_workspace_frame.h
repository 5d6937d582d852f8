#pragma once

#include <QWidget>

#include "app/core/chat/store/ai_chat_state.h"
#include "app/features/chat/ai_conversation_pane.h"
#include "app/features/chat/ai_conversation_rail.h"

class QVariantAnimation;

namespace app {

// The page's view flags the frame lays out by.
struct AiWorkspaceFlags {
  bool railOverlayOpen = false;
  bool railCollapsed = false;
  bool taskDockCollapsed = false;
  QSet<QString> expandedReasoning;
};

// The chat tab's layout, with one breakpoint at 680: wide, the rail is a 210 column beside the
// pane (collapsible to 0) and an expanded task dock a 286 column at the right; narrow, the pane
// shows its open-rail button, the rail slides in as a 250 overlay over a scrim, and the task dock
// lies over the messages (as it does everywhere when collapsed). The dock shows only in work mode
// with at least one task step.
class AiWorkspaceFrame : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kBreakpoint = 680;

  struct Actions {
    std::function<void()> onOpenRail;
    std::function<void()> onCloseRail;
    std::function<void()> onToggleTaskDock;
    AiConversationRail::Actions rail;  // onSelected is set here for the overlay
    AiMessageViewActions messages;
  };

  AiWorkspaceFrame(AiChatController& controller, AiDraftField* field, Actions actions, QWidget* parent = nullptr);
  void setState(const AiChatState& state, const AiWorkspaceFlags& flags);

  bool wide() const { return width() >= kBreakpoint; }
  AiConversationPane* pane() const { return pane_; }
  AiConversationRail* railColumn() const { return rail_; }
  AiConversationRail* overlayRail() const { return overlayRail_; }
  QWidget* scrim() const { return scrim_; }
  // The side column's expanded dock while it is shown, else none.
  AiTaskProgressDock* sideTaskDock() const;
  static constexpr int kTaskColumnWidth = 286;
  bool overlayShown() const;
  int railColumnWidth() const;

 signals:
  // The wide flag changed with the width (the page republishes its action bar).
  void layoutChanged(bool wide);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();

  AiChatController& controller_;
  Actions actions_;
  AiConversationRail* rail_ = nullptr;
  AiConversationPane* pane_ = nullptr;
  QWidget* scrim_ = nullptr;
  QWidget* overlay_ = nullptr;
  AiConversationRail* overlayRail_ = nullptr;
  AiTaskProgressDock* sideDock_ = nullptr;
  QVariantAnimation* railWidth_ = nullptr;
  AiWorkspaceFlags flags_;
  bool lastWide_ = false;
  int railTarget_ = 210;
};

}  // namespace app
