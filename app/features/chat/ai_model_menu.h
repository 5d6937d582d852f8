#pragma once

#include <QPointer>
#include <QTimer>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/core/chat/store/ai_chat_state.h"
#include "app/features/chat/chat_select_menu.h"

#include "app/features/chat/chat_menu_overlay.h"

namespace app {

class AiChatController;

// A provider offered by the model menu with the models it lists.
struct AiModelProviderEntry {
  ConfiguredAiProvider provider;
  std::vector<ConfiguredAiModel> models;
};

// Enabled, credential-ready providers with at least one text-chat model, each with exactly those
// models, in the state's order.
std::vector<AiModelProviderEntry> modelProviderEntries(const AiChatState& state);

// The model button of the composer: a tap reloads the configuration and opens a panel of
// providers above it; pointing at a provider opens its models beside it. Leaving both panels for
// 180 ms, a tap outside them or a choice closes the menu.
class AiModelMenu : public ChatControlButton {
  Q_OBJECT
 public:
  static constexpr int kCloseDelayMs = 180;

  AiModelMenu(AiChatController& controller, QWidget* parent = nullptr);
  ~AiModelMenu() override;
  void setState(const AiChatState& state);

  QCoro::Task<void> toggle();
  void close();
  bool loading() const { return loading_; }
  bool isOpen() const { return overlay_ != nullptr; }
  void hoverProvider(const QString& providerId);
  ChatMenuOverlay* overlay() const { return overlay_; }

 private:
  ChatMenuSurface* addPanel(const QString& key, const QRect& place);
  void buildProviderPanel();
  void buildModelPanel();
  void scheduleClose();
  void cancelClose();
  void select(const QString& providerId, const QString& modelId);

  AiChatController& controller_;
  QPointer<ChatMenuOverlay> overlay_;
  QPointer<ChatMenuSurface> modelPanel_;
  QTimer closeTimer_;
  std::vector<AiModelProviderEntry> entries_;
  std::optional<QString> hoveredProviderId_;
  int menuLeft_ = 0;
  int menuTop_ = 0;
  int menuHeight_ = 0;
  double opacity_ = 1.0;
  bool loading_ = false;
};

}  // namespace app
