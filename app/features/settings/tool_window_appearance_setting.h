#pragma once

#include <QList>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

#include <qcoro/qcorotask.h>

namespace app {

class AppSwitch;
class SettingsController;
struct SettingsState;

// The opacity tool windows are drawn with: not finite counts as 1.0, others held to 0.1 to 1.0.
double clampToolWindowOpacity(double value);

// One opacity choice: a 24 px circle over its label.
class ToolWindowOpacityCircle : public QWidget {
  Q_OBJECT

 public:
  ToolWindowOpacityCircle(QString label, std::function<void()> onTap, double fillOpacity, bool custom,
                          QWidget* parent = nullptr);

  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  bool isCustom() const { return custom_; }
  const QString& label() const { return label_; }
  QSize sizeHint() const override { return {44, 42}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QString label_;
  std::function<void()> onTap_;
  double fillOpacity_;
  bool custom_;
  bool selected_ = false;
  double look_ = 0;  // 0 unselected .. 1 selected, animated
  QVariantAnimation animation_;
};

// The tool-window transparency switch with the opacity presets and a custom value.
class ToolWindowAppearanceSetting : public QWidget {
  Q_OBJECT

 public:
  static const QList<double>& presets();

  explicit ToolWindowAppearanceSetting(SettingsController& controller, QWidget* parent = nullptr);

  AppSwitch* transparencySwitch() const { return switch_; }
  QList<ToolWindowOpacityCircle*> circles() const { return circles_; }
  ToolWindowOpacityCircle* circle(const QString& label) const;

  QCoro::Task<void> chooseCustomOpacity();

 private:
  void apply(const SettingsState& state);

  SettingsController& controller_;
  AppSwitch* switch_;
  QList<ToolWindowOpacityCircle*> circles_;
};

}  // namespace app
