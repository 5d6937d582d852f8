#pragma once

#include <QColor>
#include <QObject>

namespace app {

// How tool windows are drawn: {transparencyEnabled, opacity}, compared by value.
struct ToolWindowAppearance {
  bool transparencyEnabled = false;
  double opacity = 1.0;

  // 1.0 for a value that is not finite, else the value within 0.1 to 1.0.
  static double clampOpacity(double value);
  double effectiveOpacity() const { return transparencyEnabled ? clampOpacity(opacity) : 1.0; }

  bool operator==(const ToolWindowAppearance&) const = default;
};

// The colour with its alpha multiplied by the opacity (clamped to 0 to 1).
QColor toolWindowBackgroundWithOpacity(QColor color, double opacity);

// One engine's current tool-window appearance; starts at the default value.
class ToolWindowAppearanceController : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  const ToolWindowAppearance& value() const { return value_; }
  void apply(const ToolWindowAppearance& appearance);

 signals:
  void changed(const app::ToolWindowAppearance& appearance);

 private:
  ToolWindowAppearance value_;
};

}  // namespace app
