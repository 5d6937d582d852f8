#pragma once

#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

#include "app/core/foundation/theme/app_theme.h"

namespace app {

// The circular-reveal theme switcher: holds the current theme (the provider's) and, on change,
// captures what its content shows, makes the new theme current at once and reveals the live
// content inside a growing circle over the captured image. A change while a reveal runs is
// ignored.
class ThemeRevealSwitcher : public QWidget {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kDefaultDuration{280};

  ThemeRevealSwitcher(AppTheme theme, QString key, std::chrono::milliseconds duration = kDefaultDuration,
                      QWidget* parent = nullptr);

  // The switching area: fills the switcher; owned by it.
  void setContent(QWidget* content);
  QWidget* content() const { return content_; }

  const AppTheme& theme() const { return theme_; }
  const QString& key() const { return key_; }
  bool isAnimating() const { return animation_.state() == QAbstractAnimation::Running; }
  double progress() const { return progress_; }
  // Where the circle of the running (or last) reveal grows from.
  QPointF centre() const { return centre_.value_or(QPointF(width() / 2.0, height() / 2.0)); }
  std::chrono::milliseconds duration() const { return std::chrono::milliseconds(animation_.duration()); }

  // Does nothing while a reveal runs; `onFinished` runs when the reveal has ended. The circle
  // grows from `from` (in this widget's coordinates), or from the middle without one.
  void change(AppTheme theme, QString key, std::function<void()> onFinished = {},
              std::optional<QPointF> from = std::nullopt);
  // Makes `theme` current without a reveal (a fresh provider), stopping any reveal.
  void reset(AppTheme theme, QString key);

 signals:
  void themeChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Overlay;
  void finish();

  AppTheme theme_;
  QString key_;
  QPointer<QWidget> content_;
  Overlay* overlay_;
  QVariantAnimation animation_;
  double progress_ = 1.0;
  std::optional<QPointF> centre_;
  std::function<void()> onFinished_;
};

}  // namespace app
