#pragma once

#include <QWidget>

#include <functional>

#include "app/core/chat/store/ai_chat_state.h"

class QLabel;
class QVBoxLayout;

namespace app {

class AiChatController;

// The two chat modes as tabs with their conversation counts; a tap switches the mode.
class AiModeTabs : public QWidget {
  Q_OBJECT
 public:
  AiModeTabs(AiChatController& controller, QWidget* parent = nullptr);
  void setState(const AiChatState& state);
  // Below 200 wide the tabs show only their labels.
  bool compact() const { return width() < 200; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QRect tabRect(int index) const;

  AiChatController& controller_;
  AiChatMode mode_ = AiChatMode::question;
  int counts_[2] = {0, 0};
};

// The left column of the chat: mode tabs, the section title with "新建", and the conversations of
// the current mode with their rename and delete menu.
class AiConversationRail : public QWidget {
  Q_OBJECT
 public:
  struct Actions {
    std::function<void(const ChatConversation&)> onRename;
    std::function<void(const ChatConversation&)> onDelete;
    std::function<void()> onSelected;  // after a tap selected a conversation (the overlay closes)
  };
  AiConversationRail(AiChatController& controller, Actions actions, QWidget* parent = nullptr);
  void setState(const AiChatState& state);

  QStringList rowTitles() const;
  // A tap on the row of that conversation, as the user makes it.
  void tapConversation(const QString& id);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QWidget* rowFor(const ChatConversation& conversation, bool active);

  AiChatController& controller_;
  Actions actions_;
  AiModeTabs* tabs_ = nullptr;
  QLabel* section_ = nullptr;
  QVBoxLayout* rows_ = nullptr;
  QString renderedKey_;
  QStringList renderedTitles_;
};

}  // namespace app
