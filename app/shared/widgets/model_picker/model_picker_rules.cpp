#include "app/shared/widgets/model_picker/model_picker_rules.h"

#include <algorithm>
#include <cmath>

namespace app {

using State = UnifiedModelActionState;

QString scopeName(ModelPickerScope scope) {
  return scope == ModelPickerScope::ocr ? QStringLiteral("ocr") : QStringLiteral("translation");
}

ModelCardState modelCardState(const UnifiedModelCardData& card, bool requestRunning) {
  ModelCardState state;
  state.installed = card.installed.value_or(card.actionState == State::installed || card.actionState == State::uninstalling);
  state.uninstalling = card.actionState == State::uninstalling || (requestRunning && state.installed);
  state.downloading = card.actionState == State::downloading;
  state.failed = card.actionState == State::failed;
  return state;
}

ModelCardAction modelCardTapAction(const UnifiedModelCardData& card, bool requestRunning) {
  const auto state = modelCardState(card, requestRunning);
  if (state.uninstalling) return ModelCardAction::none;
  if (state.installed || card.selectableWhenNotInstalled) return ModelCardAction::select;
  if (requestRunning || !card.installable) return ModelCardAction::none;
  if (state.failed) return ModelCardAction::retry;
  if (state.downloading) return ModelCardAction::none;
  return ModelCardAction::download;
}

ModelCardBadge modelCardBadge(const UnifiedModelCardData& card, bool requestRunning) {
  const auto state = modelCardState(card, requestRunning);
  if (state.uninstalling) return {QStringLiteral("卸载中"), SettingsStatusKind::downloading};
  if (!state.installed && !card.installable) return {QStringLiteral("不可安装"), SettingsStatusKind::neutral, true};
  if (state.failed)
    return {state.installed ? QStringLiteral("操作失败") : QStringLiteral("下载失败"), SettingsStatusKind::failed};
  // A cloud model is configured, never installed: nothing of it lies on this machine.
  if (card.cloud)
    return card.selected ? ModelCardBadge{QStringLiteral("当前"), SettingsStatusKind::current, true}
                         : ModelCardBadge{QStringLiteral("已配置"), SettingsStatusKind::ready};
  if (state.installed)
    return card.selected ? ModelCardBadge{QStringLiteral("当前"), SettingsStatusKind::current, true}
                         : ModelCardBadge{QStringLiteral("已安装"), SettingsStatusKind::ready};
  if (state.downloading) return {QStringLiteral("下载中"), SettingsStatusKind::downloading};
  return {QStringLiteral("未安装"), SettingsStatusKind::neutral};
}

ModelCardButton modelCardButton(const UnifiedModelCardData& card, bool requestRunning) {
  const auto state = modelCardState(card, requestRunning);
  using V = SettingsActionVariant;
  using A = ModelCardAction;
  using I = ModelCardButtonIcon;
  ModelCardButton button = [&]() -> ModelCardButton {
    if (state.uninstalling) return {QStringLiteral("卸载中"), V::danger, A::none};
    if (state.failed && state.installed) return {QStringLiteral("重试卸载"), V::danger, A::uninstall, I::remove};
    if (!state.installed && !card.installable && !card.cloud) return {QStringLiteral("不可安装"), V::primary, A::none};
    if (state.failed) return {QStringLiteral("重试"), V::primary, A::retry};
    // Nothing to remove: the card has no button (its provider is edited in the settings).
    if (card.cloud) return {QString(), V::secondary, A::none};
    if (state.installed) return {QStringLiteral("卸载"), V::danger, A::uninstall, I::remove};
    if (state.downloading) return {QStringLiteral("取消"), V::primary, A::cancel};
    return {QStringLiteral("下载"), V::primary, A::download, I::download};
  }();
  if (requestRunning) button.action = A::none;
  return button;
}

QString modelCardProgressLine(double progress, int remainingSeconds) {
  const int percent = std::clamp(static_cast<int>(std::lround(progress * 100)), 0, 100);
  QString line = QString::number(percent) + QLatin1Char('%');
  if (remainingSeconds >= 1) line += QStringLiteral(" · 约 ") + QString::number(remainingSeconds) + QStringLiteral(" 秒");
  return line;
}

QString modelProfileLabel(const UnifiedModelCardData& card) {
  if (card.groupLabel) return *card.groupLabel;
  switch (card.category) {
    case UnifiedModelCategory::cloud: return QStringLiteral("云端");
    case UnifiedModelCategory::professional: return QStringLiteral("专业");
    case UnifiedModelCategory::ocr: return card.cloud ? QStringLiteral("云端") : QStringLiteral("常规");
    case UnifiedModelCategory::regular: break;
  }
  return QStringLiteral("常规");
}

QString modelProfileSubject(const UnifiedModelCardData& card) {
  return card.cloud ? QStringLiteral("支持能力") : QStringLiteral("支持语言");
}

bool isRecognitionView(ModelPickerScope scope, ModelPickerSection section) {
  return scope == ModelPickerScope::ocr || section == ModelPickerSection::recognition;
}

std::vector<UnifiedModelCardData> visibleModelCards(ModelPickerScope scope, ModelPickerSection section,
                                                    const std::vector<UnifiedModelCardData>& cards,
                                                    const std::vector<UnifiedModelCardData>& recognitionCards) {
  const bool recognition = isRecognitionView(scope, section);
  const auto& source = recognition && !recognitionCards.empty() ? recognitionCards : cards;
  std::vector<UnifiedModelCardData> kept;
  for (const auto& card : source) {
    if (card.cloud && !card.cloudAvailable) continue;
    if ((card.category == UnifiedModelCategory::ocr) == recognition) kept.push_back(card);
  }
  // Groups keep the source order; a stable sort by group rank gives exactly that.
  const auto rank = [&](const UnifiedModelCardData& card) {
    if (recognition) return card.cloud ? 1 : 0;
    switch (card.category) {
      case UnifiedModelCategory::regular: return 0;
      case UnifiedModelCategory::professional: return 1;
      default: return 2;
    }
  };
  std::stable_sort(kept.begin(), kept.end(), [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
  return kept;
}

QStringList modelDetailLines(const UnifiedModelCapabilityDetails& details) {
  const QString separator = QStringLiteral("、");
  QStringList lines{QStringLiteral("实际厂商：") + details.vendor,
                    QStringLiteral("地域：") + details.region,
                    QStringLiteral("支持能力：") + details.capabilities.join(separator),
                    QStringLiteral("适合场景：") + details.scenarios.join(separator),
                    QStringLiteral("数据上传：") + details.dataUpload,
                    QStringLiteral("计费方式：") + details.billing};
  if (!details.cloudModels.isEmpty()) lines << QStringLiteral("支持的实际云端模型：") + details.cloudModels.join(separator);
  return lines;
}

double modelPickerDialogWidth(double screenWidth, double wide) {
  return screenWidth > wide + 48 ? wide : screenWidth - 48;
}

}  // namespace app
