#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/chat/store/ai_history_color.h"

class QScrollArea;
class QVariantAnimation;

namespace app {

// Opens the history on one colour; tool-group windows install one, elsewhere there is none.
using AiHistoryColorPresenter = std::function<QCoro::Task<void>(AiHistoryColor color)>;

// The colours a history search of the agent found, under its reply: a pager row when there are
// two or more, then one card per colour with its value forms and "查看历史".
class AiHistoryColorCards : public QWidget {
  Q_OBJECT
 public:
  AiHistoryColorCards(std::vector<AiHistoryColor> colors, AiHistoryColorPresenter presenter, QWidget* parent = nullptr);

  // The card id of a colour: "ai-", the record id, "-" and the ARGB value in decimal.
  static QString cardId(const AiHistoryColor& color);
  // Scrolls one card back (-1) or forward (+1), within the list.
  void move(int direction);
  int scrollOffset() const;

 private:
  QCoro::Task<void> present(AiHistoryColor color);

  std::vector<AiHistoryColor> colors_;
  AiHistoryColorPresenter presenter_;
  QScrollArea* list_ = nullptr;
  QVariantAnimation* scroll_ = nullptr;
};

}  // namespace app
