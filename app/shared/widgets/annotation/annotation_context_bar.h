#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/annotation/color_sample.h"
#include "app/core/annotation/mark_style.h"
#include "app/core/annotation/sticky_template_catalog.h"

class QHBoxLayout;
class QScrollArea;

namespace app {

class AnnotationColorModule;
class AnnotationStyleModule;
class StickyTemplateImageCache;

// Which colour module ends the bar.
enum class AnnotationColorVariant { none, mainColor, stickyNote, stickyText };

struct AnnotationContextModules {
  QStringList ids;  // left to right
  AnnotationColorVariant color = AnnotationColorVariant::none;
  bool operator==(const AnnotationContextModules&) const = default;
};
// The modules a kind of mark shows; for sticky notes they follow the settings mode.
AnnotationContextModules annotationContextModules(MarkType type, bool stickyTextSettings);

// Everything the bar shows, given by its owner on every rebuild; the bar keeps nothing.
struct AnnotationContextBarInputs {
  MarkType activeTool = MarkType::rect;
  MarkStyle style;
  std::optional<QString> activeModule;
  std::function<void(std::optional<QString>)> onActiveModuleChanged;
  std::function<void(const MarkStyle&)> onStyleChanged;
  std::function<void()> onPickColor;
  std::function<void()> onPickStickyImage;
  QList<StickyTemplateOption> stickyTemplateRecents;
  std::function<void(const StickyTemplateOption&)> onStickyTemplateUsed;
  std::function<void(const StickyTemplateOption&)> onDeleteStickyTemplateRecent;
  std::function<void()> onPickTextColor;
  QList<QRgb> customColors;
  std::function<void(QRgb)> onDeleteCustomColor;
  QList<ColorSample> colorHistory;
  std::function<void()> onLoadColorHistory;
  std::function<void(const ColorSample&)> onHistorySelected;
  std::function<void(const ColorSample&)> onTextHistorySelected;
  bool stickyTextSettings = false;
  std::function<void(bool)> onStickyTextSettingsChanged;
  std::optional<double> backgroundOpacity;  // a tool window's opacity
  StickyTemplateImageCache* stickyImages = nullptr;  // the engine's picture cache, for template tiles
};

// The strip of style controls of the active tool or the selected mark: its style modules, then
// (for most kinds) the colour module, centred in a 46-high backdrop and scrolling sideways when
// too wide. Every choice goes to the owner through the inputs' actions.
class AnnotationContextBar : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 60;
  static constexpr int kBackdropHeight = 46;

  explicit AnnotationContextBar(QWidget* parent = nullptr);
  ~AnnotationContextBar() override;

  void setInputs(AnnotationContextBarInputs inputs);
  const AnnotationContextBarInputs& inputs() const { return in_; }

  QStringList moduleIds() const;
  AnnotationStyleModule* module(const QString& id) const;
  AnnotationColorModule* colorModule() const { return colorModule_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  class Builder;
  void rebuild();

  AnnotationContextBarInputs in_;
  QScrollArea* scroll_;
  QWidget* row_;
  QHBoxLayout* rowLayout_;
  QList<AnnotationStyleModule*> modules_;
  AnnotationColorModule* colorModule_ = nullptr;
  QPointer<QWidget> watchedWindow_;
  bool rebuildQueued_ = false;
};

}  // namespace app
