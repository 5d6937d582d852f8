#include "app/features/capture/capture_overlay_page.h"

#include <QCoreApplication>

#include <cmath>

#include "app/shared/widgets/annotation/annotation_context_bar.h"
#include "app/shared/widgets/annotation/annotation_style_dropdown.h"
#include "app/core/annotation/dock_color_history_store.h"
#include "app/core/annotation/sticky_template_image_cache.h"
#include "app/core/foundation/storage/prefs.h"
#include "app/features/capture/dock/capture_overlay_dock.h"
#include "app/features/capture/pin/pinned_snapshot_card.h"
#include "platform/plugins/preferences/preference_store.h"

// The overlay page's context bar: shown for the current tool or mark, under the dock.
namespace app {
namespace {

constexpr int kContextCardGap = 8;
constexpr int kContextCardSideRoom = 24;

}  // namespace

AnnotationParameterCard* CaptureOverlayPage::contextCard() const {
  return contextCard_ && contextCard_->isVisible() ? contextCard_ : nullptr;
}

void CaptureOverlayPage::onAnnotationsChanged() {
  pushLayer();
  syncContextBar();
}

bool CaptureOverlayPage::contextBarWanted() const {
  return selection_ && annotations_->contextBarOpen() && annotations_->annotationType() &&
         annotations_->currentAnnotationStyle();
}

bool CaptureOverlayPage::contextBarVisible() const { return contextBarWanted() && !(dock_ && dock_->configuring()); }

StickyTemplateImageCache* CaptureOverlayPage::stickyTemplateImages() {
  if (!stickyImages_)
    stickyImages_ = new StickyTemplateImageCache(QCoreApplication::applicationDirPath() + QStringLiteral("/data"), this);
  return stickyImages_;
}

void CaptureOverlayPage::syncContextBar() {
  if (!contextBarVisible()) {
    if (contextCard_) contextCard_->hide();
    return;
  }
  CaptureOverlayAnnotations& a = *annotations_;
  if (!contextCard_) {
    contextBar_ = new AnnotationContextBar;
    contextCard_ = new AnnotationParameterCard(contextBar_, std::nullopt, this);
  }
  AnnotationContextBarInputs in;
  in.activeTool = *a.annotationType();
  in.style = *a.currentAnnotationStyle();
  in.activeModule = a.openStyleModuleId();
  in.stickyTemplateRecents = a.recentStickyTemplates();
  in.customColors = a.customColors();
  in.colorHistory = a.colorHistory();
  in.stickyTextSettings = a.stickyTextSettings();
  in.stickyImages = stickyTemplateImages();
  const AnnotationContextBarInputs& shown = contextBar_->inputs();
  const bool same = contextCard_->isVisible() && shown.activeTool == in.activeTool && shown.style == in.style &&
                    shown.activeModule == in.activeModule && shown.stickyTemplateRecents == in.stickyTemplateRecents &&
                    shown.customColors == in.customColors && shown.colorHistory == in.colorHistory &&
                    shown.stickyTextSettings == in.stickyTextSettings;
  if (!same) {
    in.onActiveModuleChanged = [&a](std::optional<QString> id) { a.setOpenStyleModule(std::move(id)); };
    in.onStyleChanged = [&a](const MarkStyle& style) { a.updateAnnotationStyle(style); };
    in.onPickColor = [&a] { a.startColorPicking(false); };
    in.onPickTextColor = [&a] { a.startColorPicking(true); };
    in.onPickStickyImage = [&a] { a.pickStickyImage(); };
    in.onStickyTemplateUsed = [&a](const StickyTemplateOption& option) { a.rememberStickyTemplate(option); };
    in.onDeleteStickyTemplateRecent = [&a](const StickyTemplateOption& option) { a.deleteStickyTemplateRecent(option); };
    in.onDeleteCustomColor = [&a](QRgb color) { a.deleteCustomColor(color); };
    in.onLoadColorHistory = [&a] { a.loadColorHistory(); };
    in.onHistorySelected = [&a](const ColorSample& sample) { a.applyHistoryColor(sample, false); };
    in.onTextHistorySelected = [&a](const ColorSample& sample) { a.applyHistoryColor(sample, true); };
    in.onStickyTextSettingsChanged = [&a](bool text) { a.setStickyTextSettings(text); };
    contextBar_->setInputs(std::move(in));
  }
  contextCard_->show();
  layoutContextCard();
}

void CaptureOverlayPage::layoutContextCard() {
  if (!contextCard_ || !contextCard_->isVisible() || !selection_) return;
  const int natural = contextBar_->sizeHint().width() + 2 * AnnotationParameterCard::kInset;
  const QRect display = focusedDisplayArea().toAlignedRect();
  const int width = std::max(0, std::min(natural, display.width() - kContextCardSideRoom));
  const int height = contextCard_->height();
  // Under the dock, whose block keeps room for it; a page without a dock puts it under the
  // selection.
  const std::optional<CaptureDockPlacement> dock = dock_ ? dock_->placement() : std::nullopt;
  const int top = int(std::lround(dock ? dock->rect.bottom() : selection_->bottom())) + kContextCardGap;
  contextCard_->setGeometry(display.left() + (display.width() - width) / 2, top, width, height);
  contextCard_->raise();
  if (pinCard_) pinCard_->raise();
}

QCoro::Task<QList<ColorSample>> CaptureOverlayPage::paletteSamples() {
  // No palette window runs in this build: the palette's stored samples.
  if (!prefs_) co_return QList<ColorSample>{};
  platform::PreferenceStore& store = prefs_->store();
  store.reload();
  co_return DockColorHistoryStore::load(store);
}

}  // namespace app
