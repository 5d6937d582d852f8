#pragma once

#include <QWidget>

#include "app/core/ai_chat/ai_chat_state.h"
#include "app/features/ai_chat/ai_conversation_pane.h"
#include "app/features/ai_chat/ai_conversation_rail.h"

class QVariantAnimation;

namespace app {

// The page's view flags the frame lays out by.
struct AiWorkspaceFlags {
  bool railOverlayOpen = false;
  bool railCollapsed = false;
  QSet<QString> expandedReasoning;
};

// The chat tab's layout, with one breakpoint at 680: wide, the rail is a 210 column beside the
// pane (collapsible to 0); narrow, the pane shows its open-rail button and the rail slides in as a
// 250 overlay over a scrim.
class AiWorkspaceFrame : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kBreakpoint = 680;

  struct Actions {
    std::function<void()> onOpenRail;
    std::function<void()> onCloseRail;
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
  QVariantAnimation* railWidth_ = nullptr;
  AiWorkspaceFlags flags_;
  bool lastWide_ = false;
  int railTarget_ = 210;
};

}  // namespace app
