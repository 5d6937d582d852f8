#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

#include "app/shared/widgets/app_icon.h"

#include "app/features/chat/chat_menu_overlay.h"

namespace app {


// The trigger of the chat's menus: 32 high, side margins of 7, an optional 14 px icon and a gap
// of 5, the label in size 11, a gap of 3 and a 14 px down arrow.
class ChatControlButton : public QWidget {
  Q_OBJECT
 public:
  explicit ChatControlButton(QString label, AppIcon icon = {}, QWidget* parent = nullptr);
  void setLabel(const QString& label);
  const QString& label() const { return label_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString label_;
  AppIcon icon_;
};

struct ChatSelectEntry {
  QString value;
  QString label;
};

// A select menu of the composer: a control button whose tap opens a dark pop-up of entries
// `width` wide above (or below) it, 8 from the window's edges; the current value's row is in the
// accent colour. A choice is reported after the pop-up closed; closing without one changes nothing.
class ChatSelectMenu : public ChatControlButton {
  Q_OBJECT
 public:
  ChatSelectMenu(QString tooltip, int width, bool opensBelow, AppIcon icon = {}, QWidget* parent = nullptr);
  void setEntries(std::vector<ChatSelectEntry> entries, QString value);
  const QString& value() const { return value_; }
  std::function<void(const QString&)> onSelected;

  void showPopup();
  ChatMenuOverlay* popup() const { return popup_; }
  static int estimatedHeight(int entries, int overlayHeight);

 private:
  int width_;
  bool opensBelow_;
  std::vector<ChatSelectEntry> entries_;
  QString value_;
  QPointer<ChatMenuOverlay> popup_;
};

}  // namespace app
