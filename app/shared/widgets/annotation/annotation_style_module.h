#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace app {

class AnnotationStyleDropdown;
class AnnotationStyleDivider;

// Where a module's drop-down opens: under or over its button, the vertical offset from it and
// the height it may take.
struct AnnotationDropdownPlacement {
  bool below = false;
  double gap = -8;
  std::optional<double> maxHeight;
  bool operator==(const AnnotationDropdownPlacement&) const = default;
};

// buttonTop is relative to the overlay's top; none when the button or the overlay is not laid out.
AnnotationDropdownPlacement annotationDropdownPlacement(std::optional<double> maxDropdownHeight,
                                                        std::optional<double> buttonTop, double buttonHeight,
                                                        double windowHeight);

// What a bar gives one module on every rebuild. The label and the drop-down become the module's.
struct AnnotationStyleModuleConfig {
  bool isOpen = false;
  std::function<void()> onTap;
  QWidget* label = nullptr;
  AnnotationStyleDropdown* dropdown = nullptr;
  bool showDivider = false;
  std::optional<double> fontSize;  // of a text label; none keeps 10
  double height = 30;
  std::optional<double> maxDropdownHeight;
};

// One button of a style bar with the drop-down that floats from it over the window while the
// owner has it open: centred on the window's middle, under or over the button, following it when
// the window resizes or the bar scrolls. The owner keeps which module is open.
class AnnotationStyleModule : public QWidget {
  Q_OBJECT

 public:
  explicit AnnotationStyleModule(QString id, QWidget* parent = nullptr);
  ~AnnotationStyleModule() override;

  const QString& id() const { return id_; }
  // Rebuilds the button in place; an open drop-down keeps its panel and takes the new content.
  void setConfig(AnnotationStyleModuleConfig config);
  bool isOpen() const { return config_.isOpen; }
  QWidget* button() const { return button_; }
  QWidget* label() const { return config_.label; }
  // The floating panel while shown, else none.
  QWidget* floatingDropdown() const { return floating_; }
  AnnotationStyleDropdown* dropdown() const { return config_.dropdown; }
  AnnotationDropdownPlacement placement() const;
  // Colour of a label's text and icons: the accent while open, else the controls' neutral colour.
  QRgb labelColor() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void syncOverlay();
  void showFloating();
  void removeFloating();
  void placeFloating();
  void watchAncestors();

  QString id_;
  AnnotationStyleModuleConfig config_;
  AnnotationStyleDivider* divider_ = nullptr;
  QWidget* button_;
  QPointer<QWidget> floating_;
  QList<QPointer<QObject>> watched_;
  bool syncQueued_ = false;
};

}  // namespace app
