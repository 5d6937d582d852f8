#pragma once

#include <QPointer>
#include <QToolButton>

#include <functional>

#include "app/shared/widgets/app_icon.h"

#include "app/features/chat/chat_menu_overlay.h"

namespace app {


// What the composer's add menu and drop target hand to the page.
struct AiComposerAddActions {
  std::function<void()> onRequestCapture;
  std::function<void()> onPickImage;
  std::function<void()> onPickFile;
  std::function<void()> onOpenCapabilities;
};

// The 32 x 32 "+" of the controls row; a tap opens a dark pop-up 152 wide above it: "截图",
// "传图片", "上传文件", a divider and "能力与提示词". Closing it without a choice does nothing.
class AiComposerAddButton : public QToolButton {
  Q_OBJECT
 public:
  static constexpr int kMenuWidth = 152;
  static constexpr int kMenuHeight = 153;

  explicit AiComposerAddButton(QWidget* parent = nullptr);
  void setActions(AiComposerAddActions actions) { actions_ = std::move(actions); }
  void showMenu();
  ChatMenuOverlay* menu() const { return menu_; }

 private:
  AiComposerAddActions actions_;
  QPointer<ChatMenuOverlay> menu_;
};

}  // namespace app
