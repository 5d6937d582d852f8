#pragma once

#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace app {

// A recently used user image in the template picker: its preview with a round remove button
// over the top-right corner (3 px outside both edges). The button shows, and takes clicks, only
// while the pointer is over the tile; it fades in and out over 120 ms.
class RecentStickyTemplatePreview : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kButtonSize = 18;
  static constexpr int kButtonOutset = 3;

  // Takes ownership of `preview`.
  RecentStickyTemplatePreview(QWidget* preview, std::function<void()> onRemove, QWidget* parent = nullptr);

  QWidget* preview() const { return preview_; }
  QWidget* removeButton() const { return button_; }
  bool isHovered() const { return hovered_; }
  // 0 hidden .. 1 shown.
  double buttonOpacity() const { return opacity_; }

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void setHovered(bool hovered);

  QWidget* preview_;
  QWidget* button_;
  std::function<void()> onRemove_;
  QVariantAnimation fade_;
  bool hovered_ = false;
  double opacity_ = 0;
};

}  // namespace app
