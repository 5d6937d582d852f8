#include "app/features/capture/capture_overlay_annotations.h"

#include <QDateTime>

#include "app/core/annotation/annotation_color_store.h"
#include "app/core/annotation/dock_color_history_store.h"
#include "app/core/annotation/sticky_template_recent_store.h"
#include "common/log.h"
#include "platform/plugins/preferences/preference_store.h"

namespace app {
namespace {

const QString kEditTool = QStringLiteral("edit");

}  // namespace

CaptureOverlayAnnotations::CaptureOverlayAnnotations(CaptureOverlayAnnotationsDependencies dependencies,
                                                     QObject* parent)
    : QObject(parent), d_(std::move(dependencies)) {
  for (std::size_t i = 0; i < enumCount<MarkType>(); ++i) {
    const auto type = static_cast<MarkType>(i);
    toolStyles_[type] = defaultMarkStyle(type);
  }
  if (!d_.nowMicros) d_.nowMicros = [] { return QDateTime::currentMSecsSinceEpoch() * 1000; };
}

const Mark* CaptureOverlayAnnotations::selectedMark() const { return document_.selected(); }

std::optional<MarkType> CaptureOverlayAnnotations::annotationType() const {
  if (markSelectionMode_ || activeToolId_ == kEditTool) {
    const Mark* mark = selectedMark();
    return mark ? std::optional<MarkType>(mark->type) : std::nullopt;
  }
  if (!activeToolId_) return std::nullopt;
  return enumByName<MarkType>(activeToolId_->toStdString());
}

std::optional<MarkStyle> CaptureOverlayAnnotations::currentAnnotationStyle() const {
  const std::optional<MarkType> type = annotationType();
  if (!type) return std::nullopt;
  const Mark* mark = selectedMark();
  if (mark && mark->type == *type) return mark->style;
  return toolStyles_.at(*type);
}

void CaptureOverlayAnnotations::toggleTool(const QString& toolId) {
  const bool wasActive = activeToolId_ == toolId;
  activeToolId_ = wasActive ? std::nullopt : std::optional<QString>(toolId);
  markSelectionMode_ = wasActive;
  document_.select(std::nullopt);
  openStyleModuleId_.reset();
  contextBarOpen_ = !wasActive;
  emit changed();
}

void CaptureOverlayAnnotations::leaveTools() {
  activeToolId_.reset();
  markSelectionMode_ = false;
  emit changed();
}

void CaptureOverlayAnnotations::addMark(const Mark& mark) {
  document_.add(mark);
  markSelectionMode_ = false;
  emit changed();
}

void CaptureOverlayAnnotations::selectMark(const std::optional<Mark>& mark) {
  document_.select(mark ? std::optional<QString>(mark->id) : std::nullopt);
  openStyleModuleId_.reset();
  contextBarOpen_ = mark.has_value();
  emit changed();
}

void CaptureOverlayAnnotations::deleteSelectedMark() {
  if (!document_.selectedId()) return;
  document_.remove(*document_.selectedId());
  document_.select(std::nullopt);
  openStyleModuleId_.reset();
  contextBarOpen_ = false;
  emit changed();
}

void CaptureOverlayAnnotations::updateMarkText(const QString& id, const QString& text) {
  if (document_.change(id, {.text = text})) emit changed();
}

void CaptureOverlayAnnotations::updateAnnotationStyle(const MarkStyle& style) {
  const std::optional<MarkType> type = annotationType();
  if (!type) return;
  const Mark* mark = selectedMark();
  if (!mark || mark->type != *type) {
    // Only the style of new marks: no undo step.
    toolStyles_[*type] = style;
    emit changed();
    return;
  }
  if (activeToolId_)
    if (const auto toolType = enumByName<MarkType>(activeToolId_->toStdString())) toolStyles_[*toolType] = style;
  document_.change(mark->id, {.style = style});
  emit changed();
}

void CaptureOverlayAnnotations::undo() {
  if (!document_.undo()) {
    if (d_.notify) d_.notify(QStringLiteral("没有可撤销的标注。"));
    return;
  }
  emit changed();
}

void CaptureOverlayAnnotations::redo() {
  if (!document_.redo()) {
    if (d_.notify) d_.notify(QStringLiteral("没有可重做的标注。"));
    return;
  }
  emit changed();
}

void CaptureOverlayAnnotations::setOpenStyleModule(std::optional<QString> id) {
  if (openStyleModuleId_ == id) return;
  openStyleModuleId_ = std::move(id);
  emit changed();
}

void CaptureOverlayAnnotations::setStickyTextSettings(bool text) {
  if (stickyTextSettings_ == text) return;
  stickyTextSettings_ = text;
  emit changed();
}

void CaptureOverlayAnnotations::startColorPicking(bool textColor) {
  openStyleModuleId_.reset();
  emit changed();
  if (!d_.pickColor) return;
  QPointer<CaptureOverlayAnnotations> self(this);
  d_.pickColor({[self, textColor](const ColorSample& sample) {
    if (self) self->applyPickedColor(sample.argb, textColor);
  }});
}

void CaptureOverlayAnnotations::applyPickedColor(QRgb color, bool textColor) {
  rememberCustomColor(color);
  applyColorToStyle(color, textColor);
}

void CaptureOverlayAnnotations::applyColorToStyle(QRgb color, bool textColor) {
  const std::optional<MarkStyle> style = currentAnnotationStyle();
  if (!style) return;
  MarkStyleChanges changes;
  if (textColor) {
    changes.textColor = color;
  } else {
    changes.color = color;
    if (style->stickyBackgroundMode == StickyBackgroundMode::tint) changes.stickyTintColor = color;
    else changes.clearStickyTintColor = true;
  }
  updateAnnotationStyle(style->copyWith(changes));
}

void CaptureOverlayAnnotations::rememberCustomColor(QRgb color) {
  if (AnnotationColorPalette::isDefault(color) || AnnotationColorStore::contains(customColors_, color)) return;
  if (customColors_.size() >= AnnotationColorStore::kMaximum) {
    if (d_.notify) d_.notify(QStringLiteral("自定义颜色最多保存 20 个。"));
    return;
  }
  customColors_ = AnnotationColorStore::add(customColors_, color);
  if (d_.prefs) {
    // Merged with what other windows stored meanwhile; the list shows the merge.
    AnnotationColorStore::save(*d_.prefs, customColors_, customColorsKnown_);
    customColors_ = customColorsKnown_ = AnnotationColorStore::load(*d_.prefs);
  }
  emit changed();
}

void CaptureOverlayAnnotations::deleteCustomColor(QRgb color) {
  const QList<QRgb> next = AnnotationColorStore::remove(customColors_, color);
  if (next.size() >= customColors_.size()) return;
  customColors_ = next;
  if (d_.prefs) {
    AnnotationColorStore::save(*d_.prefs, customColors_, customColorsKnown_);
    customColors_ = customColorsKnown_ = AnnotationColorStore::load(*d_.prefs);
  }
  emit changed();
}

void CaptureOverlayAnnotations::loadCustomColors() {
  if (!d_.prefs) return;
  customColors_ = customColorsKnown_ = AnnotationColorStore::load(*d_.prefs);
  emit changed();
}

QCoro::Task<void> CaptureOverlayAnnotations::loadColorHistory() {
  if (colorHistoryLoading_ || !d_.paletteSamples) co_return;
  colorHistoryLoading_ = true;
  emit changed();
  QPointer<CaptureOverlayAnnotations> self(this);
  QList<ColorSample> samples;
  try {
    samples = co_await d_.paletteSamples();
  } catch (const std::exception& e) {
    common::debugLog("capture", QStringLiteral("colour history could not be read: ") + QString::fromUtf8(e.what()));
  }
  if (!self) co_return;
  colorHistory_ = DockColorHistoryStore::newestFirst(samples);
  colorHistoryLoading_ = false;
  emit changed();
}

void CaptureOverlayAnnotations::applyHistoryColor(const ColorSample& sample, bool textColor) {
  applyColorToStyle(sample.argb, textColor);
}

void CaptureOverlayAnnotations::loadRecentStickyTemplates() {
  if (!d_.prefs) return;
  recentStickyTemplates_ = StickyTemplateRecentStore::load(*d_.prefs);
  emit changed();
}

void CaptureOverlayAnnotations::rememberStickyTemplate(const StickyTemplateOption& option) {
  recentStickyTemplates_ = StickyTemplateRecentStore::remember(recentStickyTemplates_, option);
  if (d_.prefs) StickyTemplateRecentStore::save(*d_.prefs, recentStickyTemplates_);
  emit changed();
}

void CaptureOverlayAnnotations::deleteStickyTemplateRecent(const StickyTemplateOption& option) {
  const QList<StickyTemplateOption> next = StickyTemplateRecentStore::remove(recentStickyTemplates_, option.id);
  if (next.size() >= recentStickyTemplates_.size()) return;
  recentStickyTemplates_ = next;
  if (d_.prefs) StickyTemplateRecentStore::save(*d_.prefs, recentStickyTemplates_);
  emit changed();
}

QCoro::Task<void> CaptureOverlayAnnotations::pickStickyImage() {
  if (!d_.chooseStickyImage) co_return;
  QPointer<CaptureOverlayAnnotations> self(this);
  std::optional<QString> path;
  try {
    path = co_await d_.chooseStickyImage();
  } catch (const std::exception& e) {
    // Nothing has changed yet: the picture is simply not used.
    common::debugLog("capture", QStringLiteral("sticky image not stored: ") + QString::fromUtf8(e.what()));
    co_return;
  }
  if (!self || !path) co_return;
  const StickyTemplateOption option{QStringLiteral("custom-") + QString::number(d_.nowMicros()),
                                    QStringLiteral("自定义图片"), std::nullopt, *path};
  const std::optional<MarkStyle> style = currentAnnotationStyle();
  if (!style) co_return;
  updateAnnotationStyle(style->copyWith({.stickyAssetId = QString::fromUtf8(kStickyUploadOptionId), .stickyImagePath = *path}));
  rememberStickyTemplate(option);
  setOpenStyleModule(std::nullopt);
}

}  // namespace app
