#pragma once

#include <QMargins>
#include <QSet>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/foundation/theme/theme_colors.h"
#include "app/shared/widgets/app_icon.h"

namespace app {

struct ThemePrimaryButtonParams {
  std::function<void()> onPressed;  // none: disabled
  QString label;
  AppIcon icon;                     // drawn before the label when given
  double iconSize = 14;
  double iconGap = 8;
  double fontSize = 14;
  int fontWeight = 600;
  double borderRadius = 10;
  QMargins padding;
  std::optional<double> height;
  double minWidth = 0;
};

// The theme's gradient button: ThemeControls.primaryGradient of its interaction states, the knob
// colour for its content, a 2 px accent border while focused.
class ThemePrimaryButton : public QWidget {
  Q_OBJECT

 public:
  explicit ThemePrimaryButton(ThemePrimaryButtonParams params, QWidget* parent = nullptr);

  void setParams(ThemePrimaryButtonParams params);
  const ThemePrimaryButtonParams& params() const { return params_; }
  void setOnPressed(std::function<void()> onPressed);
  bool isEnabledButton() const { return static_cast<bool>(params_.onPressed); }
  const QSet<InteractionState>& states() const { return states_; }
  bool hasFocusBorder() const { return focused_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void setState(InteractionState state, bool on);
  void syncEnabled();

  ThemePrimaryButtonParams params_;
  QSet<InteractionState> states_;
  bool focused_ = false;
};

}  // namespace app
