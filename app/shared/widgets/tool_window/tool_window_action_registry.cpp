#include "app/shared/widgets/tool_window/tool_window_action_registry.h"

#include <QStringList>
#include <QVariant>
#include <QWidget>

namespace app {
namespace {

constexpr char kRegistryProperty[] = "tolvaneToolWindowActionRegistry";
constexpr char kTabIdProperty[] = "tolvaneToolWindowTabId";

QString keyPart(const std::optional<QString>& value) { return value ? *value : QStringLiteral("null"); }
QString flag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

// The nearest widget (itself included) carrying the property.
const QWidget* carrierOf(const QWidget* widget, const char* property) {
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (w->property(property).isValid()) return w;
  }
  return nullptr;
}

}  // namespace

QString ToolWindowActionItem::visualKey() const {
  const QString colour = color ? QString::number(color->rgba()) : QStringLiteral("null");
  return QStringList{id, iconName.isEmpty() ? QStringLiteral("null") : iconName, keyPart(text), label, keyPart(tooltip),
                     colour, flag(selected), flag(enabled), flag(separator)}
      .join(QLatin1Char(':'));
}

QString ToolWindowActionModel::visualKey() const {
  QStringList keys;
  for (const ToolWindowActionItem& item : items) keys << item.visualKey();
  return keys.join(QLatin1Char('|'));
}

void ToolWindowActionRegistry::publish(const QString& tabId, ToolWindowActionModel model) {
  const auto previous = models_.constFind(tabId);
  const bool lookChanged = previous == models_.constEnd() || previous->visualKey() != model.visualKey();
  models_.insert(tabId, std::move(model));
  if (lookChanged) emit changed();
}

const ToolWindowActionModel* ToolWindowActionRegistry::modelFor(const QString& tabId) const {
  const auto it = models_.constFind(tabId);
  return it == models_.constEnd() ? nullptr : &*it;
}

void ToolWindowActionRegistryScope::attach(QWidget* root, ToolWindowActionRegistry* registry) {
  root->setProperty(kRegistryProperty, QVariant::fromValue(static_cast<QObject*>(registry)));
}

ToolWindowActionRegistry* ToolWindowActionRegistryScope::maybeOf(const QWidget* widget) {
  const QWidget* carrier = carrierOf(widget, kRegistryProperty);
  return carrier ? qobject_cast<ToolWindowActionRegistry*>(carrier->property(kRegistryProperty).value<QObject*>())
                 : nullptr;
}

void ToolWindowTabActionScope::attach(QWidget* page, const QString& tabId, ToolWindowActionRegistry* registry) {
  page->setProperty(kTabIdProperty, tabId);
  ToolWindowActionRegistryScope::attach(page, registry);
}

bool ToolWindowTabActionScope::publish(const QWidget* widget, ToolWindowActionModel model) {
  const QWidget* tab = carrierOf(widget, kTabIdProperty);
  ToolWindowActionRegistry* registry = tab ? ToolWindowActionRegistryScope::maybeOf(tab) : nullptr;
  if (!registry) return false;
  registry->publish(tab->property(kTabIdProperty).toString(), std::move(model));
  return true;
}

}  // namespace app
