#pragma once

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "app/shared/widgets/animated_app_icon.h"
#include "app/shared/widgets/app_icon.h"

class QWidget;

namespace app {

// One entry of a header's action bar: a separator, a short text or an icon button.
struct ToolWindowActionItem {
  bool separator = false;
  std::optional<QString> text;
  QString id;
  AppIcon icon;
  QString iconName;  // names the icon in the visual key, as the icon itself cannot be compared
  QString label;
  std::optional<QString> tooltip;
  std::function<void()> onPressed;
  std::optional<QColor> color;
  bool selected = false;
  bool enabled = true;
  AppIconMotion motion = AppIconMotion::none;

  // Everything that changes how the entry looks, joined by ":"; the action and motion are not part of it.
  QString visualKey() const;
};

// The entries one tab shows in the header, in order.
struct ToolWindowActionModel {
  std::vector<ToolWindowActionItem> items;
  QString visualKey() const;
};

// The action models the tabs of one window publish, by tab id.
class ToolWindowActionRegistry : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // Keeps the newest model; tells the listeners only when its look differs from the one it replaced.
  void publish(const QString& tabId, ToolWindowActionModel model);
  const ToolWindowActionModel* modelFor(const QString& tabId) const;

 signals:
  void changed();

 private:
  QHash<QString, ToolWindowActionModel> models_;
};

// Where a window's registry is found from the widgets below it.
struct ToolWindowActionRegistryScope {
  static void attach(QWidget* root, ToolWindowActionRegistry* registry);
  static ToolWindowActionRegistry* maybeOf(const QWidget* widget);
};

// Where a tab's page publishes its model: the tab id and the window's registry.
struct ToolWindowTabActionScope {
  static void attach(QWidget* page, const QString& tabId, ToolWindowActionRegistry* registry);
  // False outside a tab.
  static bool publish(const QWidget* widget, ToolWindowActionModel model);
};

}  // namespace app
