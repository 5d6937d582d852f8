#include "app/features/settings/models/model_list_row.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/features/settings/models/download_progress_row.h"
#include "app/features/settings/models/translation_profile_badge.h"
#include "app/features/settings/settings_icons.h"
#include "app/shared/widgets/app_fonts.h"
#include "app/shared/widgets/text_block.h"
#include "app/shared/widgets/view_environment.h"

namespace app {
namespace {

AppIcon iconOf(ModelIcon icon) {
  switch (icon) {
    case ModelIcon::documentScanner: return SettingsIcons::documentScanner();
    case ModelIcon::sparkle: return SettingsIcons::sparkles();
    case ModelIcon::translate: return SettingsIcons::translate();
    case ModelIcon::chip: return SettingsIcons::memoryChip();
  }
  return SettingsIcons::memoryChip();
}

// The row's icon in a small tile tinted with the primary colour.
class AssetIcon : public QWidget {
 public:
  AssetIcon(AppIcon icon, QWidget* parent = nullptr) : QWidget(parent), icon_(std::move(icon)) { setFixedSize(36, 36); }

 protected:
  void paintEvent(QPaintEvent*) override {
    const AppColorsScheme& colors = colorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(withAlpha(colors.brand.primary, 0.1)));
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
    icon_.paint(painter, QRectF(8, 8, 20, 20), QColor::fromRgba(colors.brand.primary));
  }

 private:
  AppIcon icon_;
};

SettingsActionButtonParams button(const char* label, SettingsActionVariant variant, std::function<void()> onPressed,
                                  AppIcon icon = {}, std::optional<bool> enabled = std::nullopt) {
  return {.label = QString::fromUtf8(label), .onPressed = std::move(onPressed), .variant = variant, .icon = std::move(icon),
          .height = 36, .enabled = enabled};
}

}  // namespace

std::vector<SettingsActionButtonParams> modelRowButtons(const ModelItem& item, const ModelRowActions& actions) {
  using V = SettingsActionVariant;
  const bool offered = item.installable || item.effectiveInstalled();
  if (!offered && (item.status == ModelStatus::notInstalled || item.status == ModelStatus::failed))
    return {button("不可安装", V::primary, {}, {}, false)};
  switch (item.status) {
    case ModelStatus::uninstalling: return {button("卸载中", V::danger, {}, {}, false)};
    case ModelStatus::downloading: return {button("取消", V::primary, actions.cancel)};
    case ModelStatus::finalizing: return {button("校验中", V::primary, {}, {}, false)};
    case ModelStatus::failed:
      if (item.installed == true) return {button("重试卸载", V::danger, actions.uninstall, AppGlyph::deleteOutline)};
      return {button("重试", V::primary, actions.retry)};
    case ModelStatus::notInstalled:
      return {button("下载", V::primary, actions.download, SettingsIcons::download(), true)};
    case ModelStatus::installed: return {button("卸载", V::danger, actions.uninstall, AppGlyph::deleteOutline)};
    case ModelStatus::builtin: return {};
  }
  return {};
}

ModelListRow::ModelListRow(const ModelItem& item, TranslationProfileBadge* badge, ModelRowActions actions, QWidget* parent)
    : QWidget(parent), id_(item.id), badge_(badge) {
  auto* name = new TextBlock(item.name, appFont(14, 600), [](const QWidget* w) { return QColor::fromRgba(colorsOf(w).text.primary); });
  name->setWrap(false);
  auto* meta = new TextBlock(item.meta, appFont(12), [](const QWidget* w) { return QColor::fromRgba(colorsOf(w).text.secondary); });
  meta->setWrap(false);
  auto* caption = new QHBoxLayout;
  caption->setContentsMargins(0, 0, 0, 0);
  caption->setSpacing(6);
  if (badge) caption->addWidget(badge, 0, Qt::AlignVCenter);
  caption->addWidget(meta, 1);
  auto* info = new QVBoxLayout;
  info->setContentsMargins(0, 0, 0, 0);
  info->setSpacing(4);
  info->addWidget(name);
  info->addLayout(caption);

  auto* line = new QHBoxLayout;
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(12);
  line->addWidget(new AssetIcon(iconOf(item.icon)), 0, Qt::AlignVCenter);
  line->addLayout(info, 1);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->setSpacing(8);
  for (SettingsActionButtonParams& params : modelRowButtons(item, actions)) {
    auto* action = new SettingsActionButton(std::move(params));
    buttons_.push_back(action);
    buttonRow->addWidget(action);
  }
  line->addLayout(buttonRow);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(10);
  column->addLayout(line);
  const ModelStatus status = item.status;
  if (status == ModelStatus::downloading || status == ModelStatus::finalizing || status == ModelStatus::uninstalling ||
      status == ModelStatus::failed) {
    progress_ = new DownloadProgressRow(item);
    column->addWidget(progress_);
  }
}

}  // namespace app
