#pragma once

#include <QFrame>
#include <QPointer>
#include <QWidget>

#include "app/core/chat/store/ai_context_usage.h"
#include "app/features/chat/chat_menu_overlay.h"

class QLabel;

namespace app {

// "1.5K / 128K · 估算": used and window tokens and whether the count was measured.
QString contextUsageLine(const AiContextUsage& usage);

// The summary of the context menu's pop-up: title with percent, the counts, a bar and the
// breakdown by kind.
class AiContextSummary : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWidth = 152;
  static constexpr int kHeight = 306;

  explicit AiContextSummary(const AiContextUsage& usage, QWidget* parent = nullptr);
};

// The ring of the composer's controls row; a tap opens the summary above it.
class AiContextUsageIndicator : public QWidget {
  Q_OBJECT
 public:
  explicit AiContextUsageIndicator(QWidget* parent = nullptr);
  void setUsage(const AiContextUsage& usage);
  const AiContextUsage& usage() const { return usage_; }
  // The open summary pop-up, if any.
  ChatMenuOverlay* popup() const { return popup_; }
  void openSummary();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  AiContextUsage usage_;
  QPointer<ChatMenuOverlay> popup_;
};

}  // namespace app
