#include "app/features/settings/capture_selection_style_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

#include <qcoro/qcorofuture.h>

#include "app/shared/widgets/annotation/style_preview_controls.h"
#include "app/core/capture/capture_selection_color_history_store.h"
#include "app/core/settings/general/settings_controller.h"
#include "app/features/settings/capture_selection_preview.h"
#include "app/features/settings/color_dot.h"
#include "app/features/settings/page_tasks.h"
#include "app/features/settings/percentage_input_dialog.h"
#include "app/features/settings/settings_icons.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/settings_action_button.h"
#include "app/shared/widgets/settings_page_select.h"
#include "app/shared/widgets/settings_row.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/view_environment.h"
#include "app/shared/widgets/wrap_layout.h"

namespace app {
namespace {

constexpr int kLabelColumn = 56;
const QList<double> kTransparencyPresets{0.0, 0.25, 0.5, 0.75, 0.9};

TextBlock* label(const QString& text, double size, bool secondary) {
  auto* t = new TextBlock(text, appFont(size), [secondary](const QWidget* w) {
    const AppColorsScheme& c = colorsOf(w);
    return QColor::fromRgba(secondary ? c.text.secondary : c.text.body);
  });
  t->setWrap(false);
  return t;
}

// The label column and a control taking the rest of the row. A wrapping control keeps its label
// level with its first line.
QWidget* labelled(const QString& text, QWidget* control, double size = 14, bool secondary = false,
                  int firstLineHeight = 0) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  auto* l = label(text, size, secondary);
  l->setFixedWidth(kLabelColumn);
  if (firstLineHeight > 0) {
    l->setFixedHeight(firstLineHeight);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(l, 0, Qt::AlignTop);
  } else {
    layout->addWidget(l, 0, Qt::AlignVCenter);
  }
  layout->addWidget(control, 1);
  return row;
}

// Dots are 24 px circles in 32 px boxes: 2 px between boxes leaves 10 px between circles.
QWidget* dotFlow() {
  auto* box = new QWidget;
  new WrapLayout(2, 2, box);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  box->setSizePolicy(policy);
  return box;
}

QWidget* gap(int h) {
  auto* w = new QWidget;
  w->setFixedHeight(h);
  return w;
}

void clearLayout(QWidget* box) {
  QLayout* layout = box->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
}

// The select lays its leading view out by size hint, which the swatch itself does not give.
class SwatchBox : public QWidget {
 public:
  SwatchBox(QRgb color, double opacity, QWidget* parent) : QWidget(parent) {
    setFixedSize(sizeHint());
    new OpacityPreview(color, opacity, this);
  }
  QSize sizeHint() const override { return kOpacityPreviewSize.toSize(); }
};

QList<SettingsPageSelectEntry> transparencyEntries(QRgb color, double transparency) {
  auto entry = [color](QString value, QString text, double opacity) {
    return SettingsPageSelectEntry{std::move(value), std::move(text), true,
                                   [color, opacity](QWidget* parent) { return new SwatchBox(color, opacity, parent); }};
  };
  QList<SettingsPageSelectEntry> entries;
  for (double t : kTransparencyPresets) {
    const QString v = QString::number(std::lround(t * 100));
    entries.append(entry(v, v + QStringLiteral("%"), 1 - t));
  }
  entries.append(entry(QStringLiteral("custom"),
                       QStringLiteral("自定义（") + QString::number(std::lround(transparency * 100)) +
                           QStringLiteral("%）"),
                       1 - transparency));
  return entries;
}

bool stillOpen(const QPointer<CaptureSelectionStyleDialog>& dialog) { return dialog && dialog->isVisible(); }

}  // namespace

CaptureSelectionStyleDialog::CaptureSelectionStyleDialog(CaptureSelectionStyle style, CaptureSelectionServices services,
                                                         QWidget* parent)
    : QWidget(parent), style_(std::move(style)), services_(std::move(services)) {
  preview_ = new CaptureSelectionStylePreview(style_);
  line_ = new SettingsPageSelect(
      {}, {{QStringLiteral("solid"), QStringLiteral("实线")}, {QStringLiteral("dashed"), QStringLiteral("虚线")}},
      [this](const QString& v) {
        setEditedStyle(style_.copyWith({.lineStyle = v == QStringLiteral("solid") ? CaptureSelectionLineStyle::solid
                                                                                   : CaptureSelectionLineStyle::dashed}));
      });
  QList<SettingsPageSelectEntry> widths;
  for (int w = 1; w <= 4; ++w) widths.append({QString::number(w), QString::number(w) + QStringLiteral(" px")});
  width_ = new SettingsPageSelect({}, widths, [this](const QString& v) {
    setEditedStyle(style_.copyWith({.strokeWidth = v.toDouble()}));
  });
  transparency_ = new SettingsPageSelect({}, {}, [this](const QString& v) {
    if (v == QStringLiteral("custom")) selectTransparency();
    else setEditedStyle(style_.copyWith({.transparency = v.toDouble() / 100}));
  });

  presets_ = dotFlow();
  custom_ = dotFlow();

  auto* buttons = new QWidget;
  auto* buttonRow = new QHBoxLayout(buttons);
  buttonRow->setContentsMargins(kLabelColumn + 12, 0, 0, 0);
  buttonRow->setSpacing(8);
  buttonRow->addWidget(new ColorIconButton(QStringLiteral("全屏吸色"), SettingsIcons::eyedropper(), [this] { pickColor(); }));
  buttonRow->addWidget(new ColorIconButton(QStringLiteral("选择 Dock 吸色历史"), SettingsIcons::palette(),
                                           [this] { pickDockHistoryColor(); }));
  buttonRow->addStretch(1);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(preview_);
  column->addWidget(gap(16));
  column->addWidget(labelled(QStringLiteral("线框"), line_));
  column->addWidget(gap(12));
  column->addWidget(labelled(QStringLiteral("粗细"), width_));
  column->addWidget(gap(12));
  column->addWidget(labelled(QStringLiteral("透明度"), transparency_));
  column->addWidget(gap(16));
  column->addWidget(labelled(QStringLiteral("颜色"), presets_, 14, false, ColorDot::kBox));
  column->addWidget(gap(12));
  column->addWidget(labelled(QStringLiteral("自定义色"), custom_, 12, true, ColorDot::kBox));
  column->addWidget(gap(12));
  column->addWidget(buttons);
  column->addStretch(1);
  rebuild();
  loadHistory();
}

QString CaptureSelectionStyleDialog::transparencyValue(double transparency) {
  for (double t : kTransparencyPresets)
    if (std::abs(transparency - t) < 0.001) return QString::number(std::lround(t * 100));
  return QStringLiteral("custom");
}

QRgb CaptureSelectionStyleDialog::themeSelectionColor() const { return chromeOf(this).selection; }

void CaptureSelectionStyleDialog::setEditedStyle(const CaptureSelectionStyle& style) {
  style_ = style;
  rebuild();
}

void CaptureSelectionStyleDialog::choosePreset(QRgb color) {
  setEditedStyle(style_.copyWith({.color = color, .useThemeColor = color == themeSelectionColor()}));
}

void CaptureSelectionStyleDialog::rebuild() {
  preview_->setStyle(style_);
  line_->setValue(style_.lineStyle == CaptureSelectionLineStyle::solid ? QStringLiteral("solid")
                                                                       : QStringLiteral("dashed"));
  width_->setValue(QString::number(std::lround(style_.strokeWidth)));
  transparency_->setEntries(transparencyEntries(style_.resolvedColor(themeSelectionColor()), style_.transparency));
  transparency_->setValue(transparencyValue(style_.transparency));
  rebuildDots();
}

void CaptureSelectionStyleDialog::rebuildDots() {
  const QRgb effective = style_.resolvedColor(themeSelectionColor());
  clearLayout(presets_);
  for (QRgb c : CaptureSelectionColorHistoryStore::defaultPaletteColors())
    presets_->layout()->addWidget(new ColorDot(c, c == effective, [this, c] { choosePreset(c); }));
  clearLayout(custom_);
  if (history_.isEmpty()) {
    auto* none = label(QStringLiteral("暂无自定义颜色"), 12, true);
    none->setFixedHeight(ColorDot::kBox);  // level with the row's label, as a line of dots would be
    none->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    custom_->layout()->addWidget(none);
  } else {
    for (QRgb c : history_) {
      const bool selected = !style_.followsThemeColor() && style_.color == c;
      custom_->layout()->addWidget(
          new ColorDot(c, selected, [this, c] { setEditedStyle(style_.copyWith({.color = c})); }));
    }
  }
}

QCoro::Task<void> CaptureSelectionStyleDialog::loadHistory() {
  if (!services_.prefs) co_return;
  QPointer<CaptureSelectionStyleDialog> self(this);
  QList<QRgb> loaded;
  try {
    loaded = co_await CaptureSelectionColorHistoryStore::load(*services_.prefs);
  } catch (...) {
    logSettingFailure(QStringLiteral("colour history not loaded"), std::current_exception());
  }
  if (!self) co_return;
  history_ = loaded;
  rebuildDots();
}

void CaptureSelectionStyleDialog::adoptPicked(QRgb color) {
  history_ = CaptureSelectionColorHistoryStore::add(history_, color);
  setEditedStyle(style_.copyWith({.color = color}));
  if (services_.prefs) runReportingFailure(this, CaptureSelectionColorHistoryStore::save(*services_.prefs, history_));
}

QCoro::Task<void> CaptureSelectionStyleDialog::selectTransparency() {
  QPointer<CaptureSelectionStyleDialog> self(this);
  const std::optional<double> percent = co_await showCaptureSelectionOpacityDialog(this, style_.transparency);
  if (!stillOpen(self)) co_return;
  if (percent) setEditedStyle(style_.copyWith({.transparency = *percent / 100}));
  else rebuild();  // the select shows the style's value again
}

QCoro::Task<void> CaptureSelectionStyleDialog::pickColor() {
  if (!services_.pickColor) co_return;
  QPointer<CaptureSelectionStyleDialog> self(this);
  std::optional<QRgb> color;
  try {
    color = co_await services_.pickColor();
  } catch (...) {
    logSettingFailure(QStringLiteral("colour pick failed"), std::current_exception());
  }
  if (!color || !self) co_return;
  adoptPicked(*color);
}

QCoro::Task<void> CaptureSelectionStyleDialog::pickDockHistoryColor() {
  QPointer<CaptureSelectionStyleDialog> self(this);
  QList<QRgb> colors;
  if (services_.dockHistory) {
    try {
      colors = co_await services_.dockHistory();
    } catch (...) {
      logSettingFailure(QStringLiteral("dock colour history not loaded"), std::current_exception());
    }
  }
  if (!stillOpen(self)) co_return;
  const std::optional<QRgb> color = co_await showDockHistoryColorDialog(this, colors);
  if (!color || !stillOpen(self)) co_return;
  adoptPicked(*color);
}

bool CaptureSelectionStyleDialog::event(QEvent* event) {
  // The theme selection colour decides which dot is selected and how the preview draws. A theme
  // change is being sent to every widget of the window: the dots are replaced after it.
  if (event->type() == ViewEnvironment::changedEventType())
    QMetaObject::invokeMethod(this, [this] { rebuild(); }, Qt::QueuedConnection);
  else if (event->type() == QEvent::Show) rebuild();
  return QWidget::event(event);
}

AppDialog* CaptureSelectionStyleDialog::inFrame(CaptureSelectionStyleDialog* editor) {
  const AppDialogParams params{.title = QStringLiteral("截图样式"),
                               .width = 560,
                               .height = 650,
                               .showCloseButton = true,
                               .scrollable = true,
                               .showHeaderDivider = true};
  auto* cancel = new AppDialogButton(QStringLiteral("取消"), [editor] { AppModalRoute::closeWith(editor); });
  auto* save = new AppDialogButton(
      QStringLiteral("保存"),
      [editor] { AppModalRoute::closeWith(editor, QVariant::fromValue(editor->editedStyle())); },
      AppDialogButtonType::primary);
  return new AppDialog(params, editor, new AppDialogActions({cancel, save}));
}

DockHistoryColorDialog::DockHistoryColorDialog(const QList<QRgb>& colors, QWidget* parent) : QWidget(parent) {
  for (QRgb c : colors)
    if (!colors_.contains(c)) colors_.append(c);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (colors_.isEmpty()) {
    auto* empty = label(QStringLiteral("暂无 Dock 吸色历史"), 14, true);
    empty->setAlignment(Qt::AlignCenter);
    empty->setFixedHeight(72);
    layout->addWidget(empty);
    return;
  }
  // The 32 px boxes leave 12 px between the circles with 4 px spacing.
  auto* dots = new QWidget;
  auto* flow = new WrapLayout(4, 4, dots);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  dots->setSizePolicy(policy);
  for (QRgb c : colors_)
    flow->addWidget(new ColorDot(c, false, [this, c] { AppModalRoute::closeWith(this, QVariant::fromValue(c)); }));
  layout->addWidget(dots);
}

AppDialog* DockHistoryColorDialog::inFrame(DockHistoryColorDialog* body) {
  const AppDialogParams params{
      .title = QStringLiteral("Dock 吸色历史"), .width = 360, .showCloseButton = true, .showHeaderDivider = true};
  auto* cancel = new AppDialogButton(QStringLiteral("取消"), [body] { AppModalRoute::closeWith(body); });
  return new AppDialog(params, body, new AppDialogActions({cancel}));
}

QFuture<std::optional<QRgb>> showDockHistoryColorDialog(QWidget* context, const QList<QRgb>& colors) {
  return showAppDialog<QRgb>(context, DockHistoryColorDialog::inFrame(new DockHistoryColorDialog(colors)));
}

QCoro::Task<void> showCaptureSelectionStyleDialog(QWidget* context, SettingsController& controller,
                                                  CaptureSelectionServices services) {
  QPointer<QWidget> page(context);
  auto* editor = new CaptureSelectionStyleDialog(controller.state().captureSelectionStyle, std::move(services));
  const std::optional<CaptureSelectionStyle> style =
      co_await showAppDialog<CaptureSelectionStyle>(context, CaptureSelectionStyleDialog::inFrame(editor));
  if (!style || !page || !page->isVisible()) co_return;
  // Named before it is awaited: GCC 12 destroys temporaries of a co_await twice.
  QCoro::Task<void> saving = runReportingFailure(page.data(), controller.setCaptureSelectionStyle(*style));
  co_await std::move(saving);
}

CaptureSelectionStyleSetting::CaptureSelectionStyleSetting(SettingsController& controller,
                                                           CaptureSelectionServices services, QWidget* parent)
    : QWidget(parent) {
  button_ = new SettingsActionButton({QStringLiteral("自定义"),
                                      [this, &controller, services] {
                                        showCaptureSelectionStyleDialog(this, controller, services);
                                      },
                                      SettingsActionVariant::secondary, {}, 36});
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(
      new SettingsRow({QStringLiteral("截图样式"), {}, SettingsIcons::cropFrame(), AppIconMotion::pop}, button_));
}

}  // namespace app
