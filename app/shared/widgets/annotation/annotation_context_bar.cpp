#include "app/shared/widgets/annotation/annotation_context_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

#include "app/shared/widgets/annotation/annotation_chrome.h"
#include "app/shared/widgets/annotation/annotation_color_module.h"
#include "app/shared/widgets/annotation/annotation_style_dropdown.h"
#include "app/shared/widgets/annotation/annotation_style_module.h"
#include "app/shared/widgets/annotation/sticky_template_grid.h"
#include "app/shared/widgets/annotation/style_preview_controls.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

constexpr double kRowHeight = 25;
constexpr double kRowFont = 11;
constexpr double kPatternRowHeight = 36;
const QString kTemplateModule = QStringLiteral("sticky-template");

QString px(double value) { return QString::number(std::lround(value)) + QStringLiteral("px"); }
QString percent(double value) { return QString::number(std::lround(value * 100)) + QStringLiteral("%"); }

template <class E>
struct Choice {
  E value;
  const char* label;
};

constexpr Choice<TextFont> kFonts[] = {{TextFont::system, "系统"},
                                       {TextFont::yahei, "微软雅黑"},
                                       {TextFont::heiti, "黑体"},
                                       {TextFont::songti, "宋体"},
                                       {TextFont::mono, "等宽"}};
constexpr Choice<TextBackground> kBackgrounds[] = {
    {TextBackground::none, "无"}, {TextBackground::light, "浅色"}, {TextBackground::dark, "深色"}};
constexpr Choice<MosaicPattern> kMosaics[] = {{MosaicPattern::pixel, "像素"},
                                              {MosaicPattern::stripe, "柔和点阵"},
                                              {MosaicPattern::grid, "六边形"},
                                              {MosaicPattern::solid, "安全遮挡"}};
constexpr Choice<BlurPattern> kBlurs[] = {
    {BlurPattern::hard, "高斯模糊"}, {BlurPattern::soft, "羽化模糊"}, {BlurPattern::glass, "磨砂玻璃"}};
constexpr Choice<EffectIntensity> kIntensities[] = {
    {EffectIntensity::low, "弱"}, {EffectIntensity::medium, "中"}, {EffectIntensity::high, "强"}};
constexpr Choice<StickyBackgroundMode> kStickyBackgrounds[] = {{StickyBackgroundMode::image, "图片"},
                                                               {StickyBackgroundMode::tint, "染色"},
                                                               {StickyBackgroundMode::solid, "纯色"}};

template <class E, std::size_t N>
QString labelOf(const Choice<E> (&choices)[N], E value) {
  for (const auto& c : choices)
    if (c.value == value) return QString::fromUtf8(c.label);
  return {};
}

// A preview and a label side by side, 8 apart.
QWidget* previewWithLabel(QWidget* preview, const QString& label, double fontSize) {
  auto* box = new QWidget;
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(preview, 0, Qt::AlignVCenter);
  row->addWidget(new AnnotationText(label, fontSize, {}), 0, Qt::AlignVCenter);
  return box;
}

}  // namespace

AnnotationContextModules annotationContextModules(MarkType type, bool stickyTextSettings) {
  using V = AnnotationColorVariant;
  switch (type) {
    case MarkType::rect:
    case MarkType::ellipse: return {{"width", "line", "fill", "opacity"}, V::mainColor};
    case MarkType::arrow:
    case MarkType::polyline: return {{"width", "line", "arrow-head", "arrow-direction"}, V::mainColor};
    case MarkType::pen: return {{"width"}, V::mainColor};
    case MarkType::text: return {{"font", "size", "background"}, V::mainColor};
    case MarkType::sticky:
      if (stickyTextSettings)
        return {{"sticky-template", "sticky-settings-mode", "font", "sticky-text-size", "sticky-text-opacity"},
                V::stickyText};
      return {{"sticky-template", "sticky-settings-mode", "sticky-background-mode", "width", "line", "corner-radius",
               "sticky-opacity"},
              V::stickyNote};
    case MarkType::mask: return {{"pattern", "mosaicSize", "intensity"}, V::none};
    case MarkType::blur: return {{"pattern", "blurRadius", "intensity"}, V::none};
  }
  return {};
}

// Builds one module's button and drop-down from the bar's inputs.
class AnnotationContextBar::Builder {
 public:
  Builder(const AnnotationContextBar& bar, const AnnotationContextBarInputs& in) : bar_(bar), in_(in) {}

  AnnotationStyleModuleConfig build(const QString& id) {
    const MarkStyle& s = in_.style;
    const bool sticky = in_.activeTool == MarkType::sticky;
    const bool open = in_.activeModule == id;
    const QRgb swatch = pick(open);
    if (id == "width") {
      QList<QWidget*> rows;
      const bool border = !sticky || s.stickyImageBorderEnabled;
      if (sticky)
        rows.append(AnnotationStyleOption::text(QStringLiteral("无边框"), !s.stickyImageBorderEnabled,
                                                update({.stickyImageBorderEnabled = false})));
      for (double w : {1.0, 2.0, 4.0, 8.0}) {
        MarkStyleChanges c{.strokeWidth = w};
        if (sticky) c.stickyImageBorderEnabled = true;
        rows.append(previewRow(new StrokePreview(w, pick(border && s.strokeWidth == w), false), border && s.strokeWidth == w,
                               update(c)));
      }
      QWidget* label = border ? static_cast<QWidget*>(new StrokePreview(s.strokeWidth, swatch, false))
                              : text(QStringLiteral("无边框"));
      return module(label, rows, 56, sticky);
    }
    if (id == "line") {
      QList<QWidget*> rows;
      for (MarkLineStyle line : {MarkLineStyle::solid, MarkLineStyle::dashed})
        rows.append(previewRow(new LinePreview(pick(s.lineStyle == line), line == MarkLineStyle::dashed),
                               s.lineStyle == line, update({.lineStyle = line})));
      return module(new LinePreview(swatch, s.lineStyle == MarkLineStyle::dashed), rows, 56, !sticky);
    }
    if (id == "fill") {
      QList<QWidget*> rows{textRow("边框", s.fillMode == MarkFillMode::outline, update({.fillMode = MarkFillMode::outline})),
                           textRow("实心", s.fillMode == MarkFillMode::filled, update({.fillMode = MarkFillMode::filled}))};
      return module(text(s.fillMode == MarkFillMode::filled ? QStringLiteral("实心") : QStringLiteral("边框")), rows, 56,
                    true);
    }
    if (id == "opacity" || id == "sticky-opacity")
      return opacityModule(s.color, s.fillOpacity, [](double v) { return MarkStyleChanges{.fillOpacity = v}; });
    if (id == "sticky-text-opacity")
      return opacityModule(effectiveStickyTextColor(s), s.textOpacity,
                           [](double v) { return MarkStyleChanges{.textOpacity = v}; });
    if (id == "arrow-head") {
      QList<QWidget*> rows;
      for (ArrowHeadStyle head : {ArrowHeadStyle::open, ArrowHeadStyle::filled, ArrowHeadStyle::barbed, ArrowHeadStyle::diamond})
        rows.append(previewRow(new ArrowHeadPreview(head, pick(s.arrowHeadStyle == head)), s.arrowHeadStyle == head,
                               update({.arrowHeadStyle = head})));
      return module(new ArrowHeadPreview(s.arrowHeadStyle, swatch), rows, 56, true);
    }
    if (id == "arrow-direction") {
      QList<ArrowDirection> directions{ArrowDirection::start, ArrowDirection::end, ArrowDirection::both};
      if (in_.activeTool == MarkType::polyline) directions.append(ArrowDirection::none);
      QList<QWidget*> rows;
      for (ArrowDirection d : directions)
        rows.append(previewRow(new ArrowDirectionPreview(d, s.arrowHeadStyle, pick(s.arrowDirection == d)),
                               s.arrowDirection == d, update({.arrowDirection = d})));
      return module(new ArrowDirectionPreview(s.arrowDirection, s.arrowHeadStyle, swatch), rows, 56, false);
    }
    if (id == "font") {
      QList<QWidget*> rows;
      for (const auto& c : kFonts) rows.append(textRow(c.label, s.font == c.value, update({.font = c.value})));
      return module(text(labelOf(kFonts, s.font)), rows, 80, sticky);
    }
    if (id == "size" || id == "sticky-text-size")
      return numberModule({12, 16, 20, 28}, s.fontSize, [](double v) { return MarkStyleChanges{.fontSize = v}; }, 56,
                          id == "size");
    if (id == "background") {
      QList<QWidget*> rows;
      for (const auto& c : kBackgrounds)
        rows.append(textRow(c.label, s.textBackground == c.value, update({.textBackground = c.value})));
      return module(text(labelOf(kBackgrounds, s.textBackground)), rows, 68, true);
    }
    if (id == "pattern" && in_.activeTool == MarkType::mask) {
      QList<QWidget*> rows;
      for (const auto& c : kMosaics)
        rows.append(patternRow(new MosaicPreview(c.value), c.label, s.mosaicPattern == c.value,
                               update({.mosaicPattern = c.value})));
      return module(new MosaicPreview(s.mosaicPattern), rows, 128, false);
    }
    if (id == "pattern") {
      QList<QWidget*> rows;
      for (const auto& c : kBlurs)
        rows.append(patternRow(new BlurPreview(c.value), c.label, s.blurPattern == c.value, update({.blurPattern = c.value})));
      return module(new BlurPreview(s.blurPattern), rows, 128, false);
    }
    if (id == "mosaicSize")
      return numberModule({6, 10, 14, 20}, s.mosaicSize, [](double v) { return MarkStyleChanges{.mosaicSize = v}; }, 56, true);
    if (id == "blurRadius")
      return numberModule({4, 8, 12, 20}, s.blurRadius, [](double v) { return MarkStyleChanges{.blurRadius = v}; }, 56, true);
    if (id == "intensity") {
      const bool mask = in_.activeTool == MarkType::mask;
      const EffectIntensity current = mask ? s.mosaicIntensity : s.blurIntensity;
      QList<QWidget*> rows;
      for (const auto& c : kIntensities) {
        MarkStyleChanges changes;
        if (mask) changes.mosaicIntensity = c.value;
        else changes.blurIntensity = c.value;
        rows.append(textRow(c.label, current == c.value, update(changes)));
      }
      return module(text(labelOf(kIntensities, current)), rows, 56, true);
    }
    if (id == "corner-radius") {
      QList<QWidget*> rows;
      for (double r : {0.0, 4.0, 8.0, 12.0, 16.0, 24.0})
        rows.append(AnnotationStyleOption::text(px(r), s.cornerRadius == r, update({.cornerRadius = r})));
      return module(new RadiusPreview(s.cornerRadius), rows, 80, false);
    }
    if (id == "sticky-settings-mode") {
      const auto set = [this](bool textSettings) {
        return [on = in_.onStickyTextSettingsChanged, close = in_.onActiveModuleChanged, textSettings] {
          if (on) on(textSettings);
          if (close) close(std::nullopt);
        };
      };
      QList<QWidget*> rows{textRow("便签", !in_.stickyTextSettings, set(false)),
                           textRow("文字", in_.stickyTextSettings, set(true))};
      return module(text(in_.stickyTextSettings ? QStringLiteral("文字") : QStringLiteral("便签")), rows, 96, true);
    }
    if (id == "sticky-background-mode") {
      QList<QWidget*> rows;
      for (const auto& c : kStickyBackgrounds) {
        MarkStyleChanges changes{.stickyBackgroundMode = c.value};
        if (c.value == StickyBackgroundMode::tint) changes.stickyTintColor = s.stickyTintColor.value_or(s.color);
        else changes.clearStickyTintColor = true;
        rows.append(textRow(c.label, s.stickyBackgroundMode == c.value, update(changes)));
      }
      return module(text(labelOf(kStickyBackgrounds, s.stickyBackgroundMode)), rows, 96, false);
    }
    if (id == kTemplateModule) return templateModule();
    return {};
  }

 private:
  QRgb accent() const { return chromeOf(&bar_).accent; }
  QRgb pick(bool selected) const { return selected ? accent() : AnnotationChrome::of(&bar_).text; }

  std::function<void()> update(MarkStyleChanges changes) const {
    return [style = in_.style, changes, onStyle = in_.onStyleChanged, close = in_.onActiveModuleChanged] {
      if (onStyle) onStyle(style.copyWith(changes));
      if (close) close(std::nullopt);
    };
  }

  static QWidget* text(const QString& label) { return new AnnotationText(label, 11, {}, nullptr, 96); }
  static QWidget* textRow(const char* label, bool selected, std::function<void()> action) {
    return AnnotationStyleOption::text(QString::fromUtf8(label), selected, std::move(action), kRowHeight, kRowFont);
  }
  static QWidget* previewRow(QWidget* preview, bool selected, std::function<void()> action) {
    return new AnnotationStyleOption(std::move(action), preview, selected, kRowHeight, AnnotationOptionAlignment::center);
  }
  static QWidget* patternRow(QWidget* preview, const char* label, bool selected, std::function<void()> action) {
    return new AnnotationStyleOption(std::move(action), previewWithLabel(preview, QString::fromUtf8(label), kRowFont),
                                     selected, kPatternRowHeight, AnnotationOptionAlignment::left);
  }

  AnnotationStyleModuleConfig module(QWidget* label, QList<QWidget*> rows, double width, bool divider) const {
    AnnotationStyleModuleConfig c;
    c.label = label;
    c.dropdown = new AnnotationStyleDropdown(width, std::move(rows), in_.backgroundOpacity);
    c.showDivider = divider;
    c.fontSize = 11;
    c.height = 30;
    return c;
  }

  AnnotationStyleModuleConfig opacityModule(QRgb color, double current, MarkStyleChanges (*change)(double)) const {
    QList<QWidget*> rows;
    for (double v : {0.25, 0.5, 0.75, 1.0})
      rows.append(new AnnotationStyleOption(update(change(v)), previewWithLabel(new OpacityPreview(color, v), percent(v), kRowFont),
                                            current == v, kRowHeight, AnnotationOptionAlignment::left));
    return module(new OpacityPreview(color, current), rows, 88, true);
  }

  AnnotationStyleModuleConfig numberModule(std::initializer_list<double> values, double current,
                                           MarkStyleChanges (*change)(double), double width, bool divider) const {
    QList<QWidget*> rows;
    for (double v : values) rows.append(AnnotationStyleOption::text(px(v), current == v, update(change(v))));
    return module(text(px(current)), rows, width, divider);
  }

  AnnotationStyleModuleConfig templateModule() const {
    const MarkStyle& s = in_.style;
    const QWidget* root = bar_.window();
    const StickyTemplateGridMetrics metrics = stickyTemplateGridMetrics(QSizeF(root ? root->size() : bar_.size()));
    StickyTemplateGridInputs grid;
    grid.style = s;
    grid.recents = in_.stickyTemplateRecents;
    grid.images = in_.stickyImages;
    grid.onPickStickyImage = in_.onPickStickyImage;
    grid.onDeleteRecent = in_.onDeleteStickyTemplateRecent;
    grid.onChoose = [style = s, onStyle = in_.onStyleChanged, close = in_.onActiveModuleChanged,
                     used = in_.onStickyTemplateUsed](const StickyTemplateOption& option) {
      MarkStyleChanges changes{.stickyAssetId = option.id};
      if (option.imagePath) changes.stickyImagePath = *option.imagePath;
      else changes.clearStickyImagePath = true;
      if (onStyle) onStyle(style.copyWith(changes));
      if (close) close(std::nullopt);
      if (used) used(option);
    };

    StickyTemplatePreviewInputs preview;
    preview.stickyTemplate = s.stickyTemplate;
    for (const StickyTemplateOption& option : stickyTemplatePictures())
      if (s.stickyAssetId == option.id) preview.assetPath = option.assetPath;
    preview.imagePath = s.stickyImagePath;
    preview.uploadPlaceholder = s.stickyAssetId == QString::fromUtf8(kStickyUploadOptionId) && !s.stickyImagePath;
    auto* label = new QWidget;
    auto* row = new QHBoxLayout(label);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new StickyTemplatePreview(preview, QSize(48, 27), in_.stickyImages));
    row->addWidget(new AnnotationText(stickyTemplateLabel(s), 11, {}, nullptr, 96));

    AnnotationStyleModuleConfig c = module(label, {new StickyTemplateGrid(metrics, std::move(grid))}, metrics.panelWidth, false);
    c.height = 46;
    c.maxDropdownHeight = metrics.maxDropdownHeight;
    return c;
  }

  const AnnotationContextBar& bar_;
  const AnnotationContextBarInputs& in_;
};

AnnotationContextBar::AnnotationContextBar(QWidget* parent) : QWidget(parent) {
  setFixedHeight(kHeight);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setFocusPolicy(Qt::NoFocus);  // a tap on a module leaves the keyboard where it was
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The row fills the bar and centres its modules between two stretches; when they do not fit
  // it keeps their width and scrolls.
  scroll_->setWidgetResizable(true);
  scroll_->viewport()->installEventFilter(this);
  outer->addWidget(scroll_);
  row_ = new QWidget;
  row_->setAutoFillBackground(false);
  rowLayout_ = new QHBoxLayout(row_);
  rowLayout_->setContentsMargins(8, 0, 8, 0);
  rowLayout_->setSpacing(0);
  scroll_->setWidget(row_);
  // The bar's backdrop shows through the scrolling row.
  row_->setAutoFillBackground(false);
  scroll_->viewport()->setAutoFillBackground(false);
  scroll_->setAutoFillBackground(false);
}

AnnotationContextBar::~AnnotationContextBar() = default;

void AnnotationContextBar::setInputs(AnnotationContextBarInputs inputs) {
  in_ = std::move(inputs);
  rebuild();
}

QStringList AnnotationContextBar::moduleIds() const {
  QStringList ids;
  for (const AnnotationStyleModule* module : modules_) ids.append(module->id());
  return ids;
}

AnnotationStyleModule* AnnotationContextBar::module(const QString& id) const {
  if (id == QString::fromUtf8(AnnotationColorModule::kHistoryModuleId) && colorModule_) return colorModule_->historyModule();
  for (AnnotationStyleModule* module : modules_)
    if (module->id() == id) return module;
  return nullptr;
}

void AnnotationContextBar::rebuild() {
  const AnnotationContextModules wanted = annotationContextModules(in_.activeTool, in_.stickyTextSettings);
  // Modules keep their widget (and an open drop-down its panel) across rebuilds, by id.
  QList<AnnotationStyleModule*> next;
  for (const QString& id : wanted.ids) {
    AnnotationStyleModule* existing = nullptr;
    for (AnnotationStyleModule* module : modules_)
      if (module->id() == id) existing = module;
    next.append(existing ? existing : new AnnotationStyleModule(id, row_));
  }
  for (AnnotationStyleModule* module : modules_)
    if (!next.contains(module)) {
      module->hide();
      module->deleteLater();
    }
  modules_ = next;
  while (QLayoutItem* item = rowLayout_->takeAt(0)) delete item;
  rowLayout_->addStretch();

  Builder builder(*this, in_);
  const int gap = in_.activeTool == MarkType::sticky ? 8 : 16;
  for (qsizetype i = 0; i < modules_.size(); ++i) {
    AnnotationStyleModule* module = modules_[i];
    AnnotationStyleModuleConfig config = builder.build(module->id());
    config.isOpen = in_.activeModule == module->id();
    const QString id = module->id();
    config.onTap = [id, active = in_.activeModule, change = in_.onActiveModuleChanged] {
      if (change) change(active == id ? std::nullopt : std::optional<QString>(id));
    };
    if (i > 0 && !config.showDivider) rowLayout_->addSpacing(gap);
    module->setConfig(std::move(config));
    rowLayout_->addWidget(module, 0, Qt::AlignVCenter);
    module->show();
  }

  if (wanted.color == AnnotationColorVariant::none) {
    if (colorModule_) {
      colorModule_->hide();
      colorModule_->deleteLater();
      colorModule_ = nullptr;
    }
  } else {
    if (!colorModule_) colorModule_ = new AnnotationColorModule(row_);
    const MarkStyle& s = in_.style;
    AnnotationColorModuleInputs c;
    c.customColors = in_.customColors;
    c.colorHistory = in_.colorHistory;
    c.historyOpen = in_.activeModule == QString::fromUtf8(AnnotationColorModule::kHistoryModuleId);
    c.backgroundOpacity = in_.backgroundOpacity;
    c.onDeleteCustomColor = in_.onDeleteCustomColor;
    c.onActiveModuleChanged = in_.onActiveModuleChanged;
    c.onLoadColorHistory = in_.onLoadColorHistory;
    c.selectedColor = s.color;
    c.onPick = in_.onPickColor;
    c.onHistorySelected = in_.onHistorySelected;
    MarkStyleChanges (*colour)(const MarkStyle&, QRgb) = [](const MarkStyle&, QRgb v) {
      return MarkStyleChanges{.color = v};
    };
    if (wanted.color == AnnotationColorVariant::stickyNote) {
      const bool tint = s.stickyBackgroundMode == StickyBackgroundMode::tint;
      c.enabled = !(s.stickyBackgroundMode == StickyBackgroundMode::image && !s.stickyImageBorderEnabled);
      c.selectedColorEnabled = c.enabled;
      c.selectedColor = tint && s.stickyTintColor ? *s.stickyTintColor : s.color;
      colour = [](const MarkStyle& style, QRgb v) {
        MarkStyleChanges changes{.color = v};
        if (style.stickyBackgroundMode == StickyBackgroundMode::tint) changes.stickyTintColor = v;
        else changes.clearStickyTintColor = true;
        return changes;
      };
    } else if (wanted.color == AnnotationColorVariant::stickyText) {
      c.selectedColor = effectiveStickyTextColor(s);
      c.onPick = in_.onPickTextColor;
      c.onHistorySelected = in_.onTextHistorySelected;
      colour = [](const MarkStyle&, QRgb v) { return MarkStyleChanges{.textColor = v}; };
    }
    c.onColorSelected = [style = s, colour, onStyle = in_.onStyleChanged, close = in_.onActiveModuleChanged](QRgb v) {
      if (onStyle) onStyle(style.copyWith(colour(style, v)));
      if (close) close(std::nullopt);
    };
    colorModule_->setInputs(std::move(c));
    rowLayout_->addWidget(colorModule_, 0, Qt::AlignVCenter);
    colorModule_->show();
  }
  rowLayout_->addStretch();

  // The template grid follows the window's size.
  QWidget* root = window();
  if (root != watchedWindow_) {
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = root;
    if (root && root != this) root->installEventFilter(this);
  }
}

QSize AnnotationContextBar::sizeHint() const { return {rowLayout_->sizeHint().width(), kHeight}; }

void AnnotationContextBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(0, (height() - kBackdropHeight) / 2.0, width(), kBackdropHeight), 8, 8);
  p.fillPath(path, annotationPanelColor(AnnotationChrome::of(this).bar, in_.backgroundOpacity));
}

bool AnnotationContextBar::event(QEvent* event) {
  // The previews take their colours when built: a new look builds them again, after the change
  // has reached every widget (a rebuild deletes some of them).
  if (event->type() == ViewEnvironment::changedEventType() && !rebuildQueued_) {
    rebuildQueued_ = true;
    QMetaObject::invokeMethod(this, [this] {
      rebuildQueued_ = false;
      rebuild();
    }, Qt::QueuedConnection);
  }
  return QWidget::event(event);
}

bool AnnotationContextBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watchedWindow_ && event->type() == QEvent::Resize && in_.activeTool == MarkType::sticky) {
    rebuild();
  } else if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
    // A wheel turned over the bar scrolls it sideways.
    auto* wheel = static_cast<QWheelEvent*>(event);
    QScrollBar* bar = scroll_->horizontalScrollBar();
    const int delta = wheel->angleDelta().x() != 0 ? wheel->angleDelta().x() : wheel->angleDelta().y();
    bar->setValue(bar->value() - delta / 2);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace app
