#include "app/shared/widgets/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace app {
namespace {

constexpr const char* kRole = "tolvane.accessibleRole";
constexpr const char* kToggled = "tolvane.accessibleToggled";

class PaintedAccessible : public QAccessibleWidget {
 public:
  PaintedAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    const QVariant toggled = widget()->property(kToggled);
    if (toggled.isValid()) {
      s.checkable = true;
      s.checked = toggled.toBool();
    }
    return s;
  }
  QStringList actionNames() const override {
    return role() == QAccessible::Button ? QStringList{pressAction()} : QStringList{};
  }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  const QVariant role = widget->property(kRole);
  if (!role.isValid()) return nullptr;
  return new PaintedAccessible(widget, static_cast<QAccessible::Role>(role.toInt()));
}

void ensureFactory() {
  static const bool installed = [] {
    QAccessible::installFactory(&factory);
    return true;
  }();
  (void)installed;
}

}  // namespace

void markAccessibleButton(QWidget* widget, std::optional<bool> toggled) {
  ensureFactory();
  widget->setProperty(kRole, int(QAccessible::Button));
  if (toggled) widget->setProperty(kToggled, *toggled);
}

void setAccessibleToggled(QWidget* widget, bool toggled) {
  if (widget->property(kToggled).toBool() == toggled && widget->property(kToggled).isValid()) return;
  widget->setProperty(kToggled, toggled);
  QAccessible::State changed;
  changed.checked = true;
  QAccessibleStateChangeEvent event(widget, changed);
  QAccessible::updateAccessibility(&event);
}

void markAccessibleImage(QWidget* widget) {
  ensureFactory();
  widget->setProperty(kRole, int(QAccessible::Graphic));
}

}  // namespace app
