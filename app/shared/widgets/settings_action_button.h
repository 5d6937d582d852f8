#pragma once

#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/shared/widgets/app_icon.h"

namespace app {

class ThemePrimaryButton;

enum class SettingsActionVariant { primary, secondary, update, danger };

struct SettingsActionButtonParams {
  QString label;
  std::function<void()> onPressed;
  SettingsActionVariant variant = SettingsActionVariant::secondary;
  AppIcon icon;
  double height = 36;
  std::optional<bool> enabled;  // none: enabled exactly when onPressed is given
};

// The button of the settings pages, in four looks.
class SettingsActionButton : public QWidget {
  Q_OBJECT

 public:
  explicit SettingsActionButton(SettingsActionButtonParams params, QWidget* parent = nullptr);

  void setParams(SettingsActionButtonParams params);
  const SettingsActionButtonParams& params() const { return params_; }
  bool isEnabledButton() const;
  double contentOpacity() const { return opacity_; }
  ThemePrimaryButton* primaryButton() const { return primary_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void apply(bool animate);
  void activate();

  SettingsActionButtonParams params_;
  ThemePrimaryButton* primary_ = nullptr;
  QVariantAnimation fade_;
  double opacity_ = 1;
};

}  // namespace app
