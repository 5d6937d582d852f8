#pragma once

#include <QColor>
#include <QFuture>
#include <QImage>
#include <QMargins>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/shared/widgets/app_modal_route.h"

class QLabel;

namespace app {

class TextBlock;

struct AppDialogParams {
  QString title;
  double width = 440;
  std::optional<double> height;     // fixed card height, held within the window
  double padding = 24;              // left, right and bottom; the top is padding - 8
  bool showCloseButton = false;
  std::function<void()> onClose;    // none: the close button closes without a result
  bool scrollable = false;
  QMargins insetPadding{24, 24, 24, 24};
  bool showHeaderDivider = false;
  std::optional<int> titleMaxLines;
  double headerGap = 12;
};

// The card every modal dialog is drawn in: centred title, optional close button and divider, a
// body that may scroll and an optional row of actions.
class AppDialog : public QWidget {
  Q_OBJECT

 public:
  static constexpr double kCornerRadius = 16;

  AppDialog(AppDialogParams params, QWidget* content, QWidget* actions = nullptr, QWidget* parent = nullptr);

  const AppDialogParams& params() const { return params_; }
  QWidget* content() const { return content_; }
  QWidget* actions() const { return actions_; }
  // Puts `actions` under the body (after a 16 px gap), replacing any earlier ones.
  void setActions(QWidget* actions);
  QWidget* closeButton() const { return closeButton_; }
  QLabel* titleLabel() const { return title_; }
  // A dialog that pages through items names the shown one.
  void setTitle(QString title);
  // The rectangle of the body inside the card.
  QRect bodyGeometry() const;

  QSize sizeHint() const override;
  // The window may narrow the card below its width.
  QSize minimumSizeHint() const override { return {0, 0}; }
  bool hasHeightForWidth() const override { return !params_.height; }
  int heightForWidth(int width) const override;

  // The modal options this dialog is shown with: its insets and the card's shadow.
  AppModalOptions modalOptions() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void applyTheme();
  void elideTitle();

  AppDialogParams params_;
  QWidget* content_;
  QWidget* actions_;
  QLabel* title_ = nullptr;
  QWidget* closeButton_ = nullptr;
  QWidget* divider_ = nullptr;
  QWidget* body_ = nullptr;
  QWidget* actionsSlot_ = nullptr;
  // The card drawn once for its size and colour: a dialog repaints over and over while what lies
  // under its barrier changes, and an image is the cheapest thing to draw again.
  QImage card_;
  QRgb cardColor_ = 0;
};

// Shows an AppDialog modally. Closing with AppModalRoute::closeWith(widgetInside, value) gives that
// value; the barrier, Escape and the default close button give none.
template <class T>
QFuture<std::optional<T>> showAppDialog(QWidget* context, AppDialog* dialog,
                                        std::function<void(AppModalOptions&)> adjust = {}) {
  AppModalOptions options = dialog->modalOptions();
  if (adjust) adjust(options);
  return showAppModal<T>(context, dialog, std::move(options));
}

enum class AppDialogButtonType { secondary, primary, danger };

// One action of a dialog: 44 px tall, radius 10, a 14 px semibold label.
class AppDialogButton : public QWidget {
  Q_OBJECT

 public:
  AppDialogButton(QString label, std::function<void()> onPressed,
                  AppDialogButtonType type = AppDialogButtonType::secondary, std::optional<QColor> color = std::nullopt,
                  QWidget* parent = nullptr);

  AppDialogButtonType type() const { return type_; }
  const QString& label() const { return label_; }
  void setLabel(QString label);
  void setOnPressed(std::function<void()> onPressed);
  bool isEnabledButton() const { return static_cast<bool>(onPressed_); }
  // Opacity of a secondary or danger button: 1 enabled, 0.55 disabled (faded over 120 ms).
  double contentOpacity() const { return opacity_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QString label_;
  std::function<void()> onPressed_;
  AppDialogButtonType type_;
  std::optional<QColor> color_;
  QWidget* primary_ = nullptr;  // the gradient button of the primary type
  QVariantAnimation fade_;
  double opacity_ = 1;
};

// The action row: children of equal width, 12 px apart.
class AppDialogActions : public QWidget {
  Q_OBJECT

 public:
  explicit AppDialogActions(const QList<QWidget*>& children, QWidget* parent = nullptr);
};

// A red strip with a centred message, shown inside dialogs.
class AppDialogErrorBanner : public QWidget {
  Q_OBJECT

 public:
  explicit AppDialogErrorBanner(QString message, QWidget* parent = nullptr);
  void setMessage(const QString& message);
  QString message() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TextBlock* text_;
};

}  // namespace app
