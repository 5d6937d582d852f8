#include "app/features/settings/bubble_image_cache.h"
#include "app/features/settings/bubble_image_painter.h"
#include "app/features/settings/screenshot_bubble_config_dialog.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorofuture.h>

#include "app/core/settings/general/settings_controller.h"
#include "app/core/tool_windows/bubble/screenshot_bubble_image_store.h"
#include "common/log.h"
#include "app/features/settings/long_press_reorder.h"
#include "app/features/settings/page_tasks.h"
#include "app/features/settings/settings_icons.h"
#include "app/shared/widgets/app_dialog.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/app_icons.h"
#include "app/shared/widgets/app_switch.h"
#include "app/shared/widgets/settings_action_button.h"
#include "app/shared/widgets/settings_page_select.h"
#include "app/shared/widgets/settings_row.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/view_environment.h"
#include "app/features/settings/muted_tile.h"

namespace app {
namespace {

constexpr QRgb kPanel = 0xFF1B1D21;
constexpr QRgb kCellIcon = 0xFFF0F3F9;

// A 20 px check box of the slot rows, in the theme's check-box style.
class SlotCheckBox : public QWidget {
 public:
  SlotCheckBox(bool checked, std::function<void(bool)> onChanged)
      : checked_(checked), onChanged_(std::move(onChanged)) {
    setFixedSize(20, 20);
    setCursor(Qt::PointingHandCursor);
  }
  bool isChecked() const { return checked_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppTheme& theme = themeOf(this);
    QSet<InteractionState> states;
    if (checked_) states.insert(InteractionState::selected);
    QPainterPath box;
    box.addRoundedRect(QRectF(1, 1, 18, 18), 4, 4);
    if (checked_) {
      painter.fillPath(box, QColor::fromRgba(theme.controlColor(states)));
      paintGlyph(painter, AppGlyph::check, QRectF(3, 3, 14, 14), QColor::fromRgba(theme.switchThumb()));
    } else if (const std::optional<AppTheme::CheckboxBorder> border = theme.checkboxBorder(states)) {
      painter.setPen(QPen(QColor::fromRgba(border->color), border->width));
      painter.drawPath(box);
    }
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onChanged_(!checked_);
  }

 private:
  bool checked_;
  std::function<void(bool)> onChanged_;
};

TextBlock* sectionLabel(const QString& text, double size, int weight) {
  auto* t = new TextBlock(text, appFont(size, weight),
                          [](const QWidget* w) { return QColor::fromRgba(colorsOf(w).text.primary); });
  t->setWrap(false);
  return t;
}

QWidget* gap(int h) {
  auto* w = new QWidget;
  w->setFixedHeight(h);
  return w;
}

// The actions that capture first and then open a tool carry a dot in the preview.
bool opensAfterCapture(ScreenshotBubbleAction a) {
  using A = ScreenshotBubbleAction;
  return a == A::captureOcr || a == A::captureAiChat || a == A::captureTranslation || a == A::captureAnnotationEditor;
}

}  // namespace

AppIcon screenshotBubbleActionIcon(ScreenshotBubbleAction action) {
  using A = ScreenshotBubbleAction;
  switch (action) {
    case A::capture: return SettingsIcons::cropFrame();
    case A::selectImage: return AppGlyph::image;
    case A::translation:
    case A::captureTranslation: return SettingsIcons::translate();
    case A::aiChat:
    case A::captureAiChat: return SettingsIcons::sparkles();
    case A::annotationEditor:
    case A::captureAnnotationEditor: return SettingsIcons::editNote();
    case A::captureOcr: return SettingsIcons::documentScanner();
    case A::history: return AppGlyph::history;
  }
  return {};
}

SettingsPageSelect* screenshotBubbleActionDropdown(ScreenshotBubbleAction action, bool allowSelectImage,
                                                   const QSet<ScreenshotBubbleAction>& excluded,
                                                   std::function<void(ScreenshotBubbleAction)> onChanged) {
  QList<SettingsPageSelectEntry> entries;
  for (ScreenshotBubbleAction a : ScreenshotBubbleActionDetails::all()) {
    if ((a == ScreenshotBubbleAction::selectImage && !allowSelectImage) || excluded.contains(a)) continue;
    entries.append({ScreenshotBubbleActionDetails::name(a), ScreenshotBubbleActionDetails::label(a)});
  }
  return new SettingsPageSelect(ScreenshotBubbleActionDetails::name(action), entries,
                                [onChanged = std::move(onChanged)](const QString& value) {
                                  if (auto a = ScreenshotBubbleActionDetails::fromName(value)) onChanged(*a);
                                });
}

ScreenshotBubblePreview::ScreenshotBubblePreview(ScreenshotBubbleConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), images_(new BubbleImageCache(this)) {
  setFixedHeight(104);
  connect(images_, &BubbleImageCache::loaded, this, [this] { update(); });
}

void ScreenshotBubblePreview::setConfig(const ScreenshotBubbleConfig& config) {
  if (config == config_) return;
  config_ = config;
  update();
}

void ScreenshotBubblePreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const AppColorsScheme& colors = colorsOf(this);
  const ThemeChrome& chrome = chromeOf(this);
  paintMutedTile(painter, rect(), colors);

  const QList<ScreenshotBubbleShortcut> shortcuts = config_.enabledShortcuts();
  const int cells = static_cast<int>(shortcuts.size()) + 2;
  const double panelWidth = 16 * 2 + cells * 24 + (cells - 1) * 8;
  const double rowWidth = 48 + 12 + panelWidth;
  const double x0 = (width() - rowWidth) / 2;
  const double cy = height() / 2.0;
  const QRectF bubble(x0, cy - 24, 48, 48);
  paintBubbleImage(painter, bubble, config_.appearance(), config_.themeId(), *images_);

  const QRectF panel(bubble.right() + 12, cy - 23, panelWidth, 46);
  QPainterPath panelPath;
  panelPath.addRoundedRect(panel, 12, 12);
  painter.fillPath(panelPath, QColor::fromRgba(kPanel));
  double x = panel.left() + 16;
  const QColor iconColor = QColor::fromRgba(kCellIcon);
  auto cell = [&](const std::function<void(const QRectF&)>& paintIcon, bool marked) {
    const QRectF c(x, cy - 15, 24, 30);
    paintIcon(QRectF(c.center() - QPointF(8, 8), QSizeF(16, 16)));
    if (marked) {
      const QRectF dot(c.right() - 1 - 6, c.top() + 3, 6, 6);
      painter.setBrush(QColor::fromRgba(chrome.accent));
      painter.setPen(QPen(QColor::fromRgba(chrome.bubbleBorder), 1));
      painter.drawEllipse(dot);
    }
    x += 24 + 8;
  };
  for (const ScreenshotBubbleShortcut& s : shortcuts) {
    cell([&](const QRectF& r) { screenshotBubbleActionIcon(s.action).paint(painter, r, iconColor); },
         opensAfterCapture(s.action));
  }
  cell([&](const QRectF& r) { AppIcons::residentRestore().paint(painter, r, iconColor); }, false);
  cell([&](const QRectF& r) { paintGlyph(painter, AppGlyph::close, r, iconColor); }, false);
}

ScreenshotBubbleConfigDialog::ScreenshotBubbleConfigDialog(ScreenshotBubbleConfig config,
                                                           BubbleAppearanceEditor editAppearance, QWidget* parent)
    : QWidget(parent),
      opening_(std::move(config)),
      editAppearance_(std::move(editAppearance)),
      primaryAction_(opening_.primaryAction()),
      appearance_(opening_.appearance()),
      shortcuts_(opening_.shortcuts()) {
  preview_ = new ScreenshotBubblePreview(result());
  auto* appearanceRow = new QWidget;
  auto* appearanceLayout = new QHBoxLayout(appearanceRow);
  appearanceLayout->setContentsMargins(0, 0, 0, 0);
  appearanceLayout->addWidget(sectionLabel(QStringLiteral("气泡图标"), 12, 600), 1);
  appearanceLayout->addWidget(new SettingsActionButton(
      {QStringLiteral("更换图标"), [this] { this->editAppearance(); }, SettingsActionVariant::secondary, {}, 36}));
  primary_ = screenshotBubbleActionDropdown(primaryAction_, false, {},
                                            [this](ScreenshotBubbleAction a) { setPrimaryAction(a); });
  slots_ = new QWidget;
  auto* slotColumn = new QVBoxLayout(slots_);
  slotColumn->setContentsMargins(0, 0, 0, 0);
  slotColumn->setSpacing(8);
  slotDrag_ = new LongPressReorder(slots_, [this](int from, int to) { reorder(from, to); }, this);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(preview_);
  column->addWidget(gap(16));
  column->addWidget(appearanceRow);
  column->addWidget(gap(16));
  column->addWidget(sectionLabel(QStringLiteral("点击气泡对应功能"), 14, 500));
  column->addWidget(gap(8));
  column->addWidget(primary_);
  column->addWidget(gap(16));
  column->addWidget(sectionLabel(QStringLiteral("展开快捷功能"), 14, 500));
  column->addWidget(gap(8));
  column->addWidget(slots_);
  column->addStretch(1);
  rebuild();
}

ScreenshotBubbleConfig ScreenshotBubbleConfigDialog::result() const {
  return opening_.copyWith({.primaryAction = primaryAction_, .shortcuts = shortcuts_, .appearance = appearance_});
}

QSet<ScreenshotBubbleAction> ScreenshotBubbleConfigDialog::usedByOtherSlots(int slot) const {
  QSet<ScreenshotBubbleAction> used;
  for (int i = 0; i < shortcuts_.size(); ++i)
    if (i != slot) used.insert(shortcuts_[i].action);
  return used;
}

void ScreenshotBubbleConfigDialog::setPrimaryAction(ScreenshotBubbleAction action) {
  primaryAction_ = action;
  rebuild();
}

void ScreenshotBubbleConfigDialog::setSlotEnabled(int slot, bool enabled) {
  if (slot < 0 || slot >= shortcuts_.size()) return;
  shortcuts_[slot] = shortcuts_[slot].copyWith(std::nullopt, enabled);
  rebuild();
}

void ScreenshotBubbleConfigDialog::setSlotAction(int slot, ScreenshotBubbleAction action) {
  if (slot < 0 || slot >= shortcuts_.size()) return;
  shortcuts_[slot] = shortcuts_[slot].copyWith(action);
  rebuild();
}

void ScreenshotBubbleConfigDialog::reorder(int from, int to) {
  if (from < 0 || from >= shortcuts_.size()) return;
  const ScreenshotBubbleShortcut moved = shortcuts_.takeAt(from);
  shortcuts_.insert(std::clamp(to, 0, static_cast<int>(shortcuts_.size())), moved);
  rebuild();
}

QCoro::Task<void> ScreenshotBubbleConfigDialog::editAppearance() {
  if (!editAppearance_) co_return;
  QPointer<ScreenshotBubbleConfigDialog> self(this);
  const std::optional<BubbleAppearanceChoice> chosen =
      co_await editAppearance_(this, appearance_.pinBuiltIn(opening_.themeId()));
  if (!self || !chosen) co_return;
  appearance_ = chosen->appearance;
  for (const QString& p : chosen->removedStoredImages)
    if (!pendingRemovals_.contains(p)) pendingRemovals_.append(p);
  for (const QString& p : chosen->uploadedImages)
    if (!uploaded_.contains(p)) uploaded_.append(p);
  emit imagesChanged(pendingRemovals_, uploaded_);
  rebuild();
}

void ScreenshotBubbleConfigDialog::rebuild() {
  // The result's shortcuts are the normalised ones, so the rows always show four distinct slots.
  const ScreenshotBubbleConfig current = result();
  shortcuts_ = current.shortcuts();
  preview_->setConfig(current);
  primary_->setValue(ScreenshotBubbleActionDetails::name(primaryAction_));
  // Rows are replaced after the current event: the select that reported the change is one of them.
  QMetaObject::invokeMethod(
      this,
      [this] {
        QLayout* column = slots_->layout();
        while (QLayoutItem* item = column->takeAt(0)) {
          delete item->widget();
          delete item;
        }
        slotSelects_.clear();
        for (int i = 0; i < shortcuts_.size(); ++i) {
          auto* row = new QWidget;
          auto* layout = new QHBoxLayout(row);
          layout->setContentsMargins(0, 0, 0, 0);
          layout->setSpacing(8);
          layout->addWidget(new SlotCheckBox(shortcuts_[i].enabled, [this, i](bool v) { setSlotEnabled(i, v); }));
          auto* select = screenshotBubbleActionDropdown(shortcuts_[i].action, true, usedByOtherSlots(i),
                                                        [this, i](ScreenshotBubbleAction a) { setSlotAction(i, a); });
          slotSelects_.append(select);
          layout->addWidget(select, 1);
          column->addWidget(row);
          slotDrag_->track(row);
        }
      },
      slotSelects_.isEmpty() ? Qt::DirectConnection : Qt::QueuedConnection);
}

AppDialog* ScreenshotBubbleConfigDialog::inFrame(ScreenshotBubbleConfigDialog* editor) {
  const AppDialogParams params{.title = QStringLiteral("自定义截图气泡"),
                               .width = 560,
                               .height = 720,
                               .showCloseButton = true,
                               .showHeaderDivider = true};
  auto* cancel = new AppDialogButton(QStringLiteral("取消"), [editor] { AppModalRoute::closeWith(editor); });
  auto* save = new AppDialogButton(
      QStringLiteral("保存"), [editor] { AppModalRoute::closeWith(editor, QVariant::fromValue(editor->result())); },
      AppDialogButtonType::primary);
  return new AppDialog(params, editor, new AppDialogActions({cancel, save}));
}

BubbleAppearanceEditor bubbleAppearanceEditor(BubbleImageServices services) {
  return [services](QWidget* context, ScreenshotBubbleAppearance appearance) {
    return showScreenshotBubbleAppearanceDialog(context, std::move(appearance), services);
  };
}

namespace {

// Deletes the images of `paths` that `kept` does not list; the store refuses anything outside
// the bubble image folder.
void deleteUnlisted(const ScreenshotBubbleImageStore* store, const QStringList& paths,
                    const ScreenshotBubbleAppearance& kept) {
  if (!store) return;
  for (const QString& path : paths) {
    if (kept.customImagePaths().contains(path)) continue;
    try {
      store->remove(path);
    } catch (const std::exception& e) {
      common::debugLog("screenshot-bubble", QStringLiteral("删除截图气泡图片失败: ") + QString::fromUtf8(e.what()));
    }
  }
}

}  // namespace

QCoro::Task<void> showScreenshotBubbleConfigDialog(QWidget* context, SettingsController& controller,
                                                   BubbleImageServices images) {
  QPointer<QWidget> page(context);
  auto* editor = new ScreenshotBubbleConfigDialog(controller.state().screenshotBubbleConfig,
                                                  images.store ? bubbleAppearanceEditor(images) : BubbleAppearanceEditor());
  // The editor is deleted with its dialog: keep its image lists as they change.
  auto images_ = std::make_shared<std::pair<QStringList, QStringList>>();
  QObject::connect(editor, &ScreenshotBubbleConfigDialog::imagesChanged, editor,
                   [images_](const QStringList& pending, const QStringList& uploaded) {
                     *images_ = {pending, uploaded};
                   });
  const std::optional<ScreenshotBubbleConfig> config =
      co_await showAppDialog<ScreenshotBubbleConfig>(context, ScreenshotBubbleConfigDialog::inFrame(editor));
  const auto& [pending, uploaded] = *images_;
  const ScreenshotBubbleAppearance stored = controller.state().screenshotBubbleConfig.appearance();
  if (!config || !page || !page->isVisible()) {
    deleteUnlisted(images.store, uploaded, stored);
    co_return;
  }
  co_await controller.setScreenshotBubbleConfig(*config);
  deleteUnlisted(images.store, pending, config->appearance());
}

ScreenshotBubbleSetting::ScreenshotBubbleSetting(SettingsController& controller, BubbleImageServices images,
                                                 QWidget* parent)
    : QWidget(parent) {
  switch_ = new AppSwitch(controller.state().screenshotBubble,
                          [this, &controller](bool v) { runReportingFailure(this, controller.setScreenshotBubble(v)); });
  button_ = new SettingsActionButton({QStringLiteral("自定义"),
                                      [this, &controller, images] {
                                        runReportingFailure(this, showScreenshotBubbleConfigDialog(this, controller, images));
                                      },
                                      SettingsActionVariant::secondary, {}, 36});
  auto* trailing = new QWidget;
  auto* row = new QHBoxLayout(trailing);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(button_);
  row->addWidget(switch_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new SettingsRow({QStringLiteral("截图气泡"), {}, SettingsIcons::bubble(), AppIconMotion::pop}, trailing));
  connect(&controller, &SettingsController::stateChanged, this,
          [this](const SettingsState& state) { switch_->setValue(state.screenshotBubble); });
}

}  // namespace app
